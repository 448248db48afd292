// Summaries and the per-frame CSV.
#include "report.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "banding.h"
#include "formatted.h"
#include "light_model.h"

namespace flicker {

namespace {

// Marks figures with nothing to average; outcomeOf and printBanding test for it with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Names for the CSV's table column; "?" covers a value outside the listed enumerators.
const char* tableName(TableSource source) {
  switch (source) {
    case TableSource::Ones:
      return "ones";
    case TableSource::Library:
      return "library";
    case TableSource::Refused:
      return "refused";
    case TableSource::Guarded:
      return "guarded";
  }
  return "?";
}

double circularMeanDeg(double sumCos, double sumSin) {
  return std::atan2(sumSin, sumCos) * 180.0 / std::numbers::pi;
}

// Keeps published results in the order the run saw them; printWindows still lists the unpublished
// ones.
std::vector<DeflickerTraceResult> publishedResults(const RunResult& result) {
  std::vector<DeflickerTraceResult> results;
  for (const SeenDetection& seen : result.detections) {
    if (published(seen.result)) results.push_back(seen.result);
  }
  return results;
}

// true_banding_hz must already be set, because locked() compares each result against it.
void judgeDetection(const Scenario& scenario, const RunResult& result, Summary* summary) {
  const std::vector<DeflickerTraceResult> results = publishedResults(result);
  summary->detections = static_cast<int>(results.size());
  for (const DeflickerTraceResult& detection : results) {
    if (locked(detection, summary->true_banding_hz)) ++summary->detections_locked;
  }
  if (!results.empty()) summary->first_detection = results.front();
  summary->detection = judgeDetections(results, summary->true_banding_hz,
                                       flickerReachesSensor(scenario.lamp, scenario.exposure_us));
}

// Frames that received a table from a result and fall into the measured span after it.
bool measured(const Scenario& scenario, const RunResult& result, const FrameRecord& record) {
  // Without any result, no frame received a table, so none is measured.
  if (result.first_result_frame < 0) return false;
  const auto first = static_cast<uint32_t>(result.first_result_frame);
  // The span starts strictly after first_result_frame, because that frame's statistics produced
  // the table and the next frame is the first to receive it.
  return record.frame > first && record.frame <= first + scenario.measured_frames;
}

// Linear amplitudes are summed and converted to dB only after averaging, so this is the dB of the
// mean amplitude, not the mean of dB values. guard is overwritten on each measured frame, leaving
// the state after the last one. Frames with a NaN phase error still count toward the banding, but
// not toward the phase means.
void averageBanding(const Scenario& scenario, const RunResult& result, Summary* summary) {
  double before = 0.0, library = 0.0, ideal = 0.0, sumCos = 0.0, sumSin = 0.0, sumAbs = 0.0;
  int phases = 0;
  for (const FrameRecord& record : result.frames) {
    if (!measured(scenario, result, record)) continue;
    ++summary->measured_frames;
    summary->guard = record.guard;
    if (record.table == TableSource::Guarded) ++summary->frames_guarded;
    before += record.before;
    library += record.library;
    ideal += record.ideal;
    if (!std::isnan(record.phase_error_deg)) {
      const double radians = record.phase_error_deg * std::numbers::pi / 180.0;
      sumCos += std::cos(radians);
      sumSin += std::sin(radians);
      sumAbs += std::fabs(record.phase_error_deg);
      ++phases;
    }
  }
  // With no measured frame, every figure is NaN; outcomeOf then gives NoResult and printBanding
  // prints its single line.
  if (summary->measured_frames == 0) {
    summary->before_db = summary->library_db = summary->ideal_db = kNaN;
    summary->change_db = summary->ideal_change_db = kNaN;
    summary->phase_error_deg = summary->abs_phase_error_deg = kNaN;
    return;
  }
  const double count = summary->measured_frames;
  summary->before_db = amplitudeToDb(before / count);
  summary->library_db = amplitudeToDb(library / count);
  summary->ideal_db = amplitudeToDb(ideal / count);
  // A difference of dB values is the dB ratio of the two mean amplitudes.
  summary->change_db = summary->library_db - summary->before_db;
  summary->ideal_change_db = summary->ideal_db - summary->before_db;
  summary->phase_error_deg = phases == 0 ? kNaN : circularMeanDeg(sumCos, sumSin);
  summary->abs_phase_error_deg = phases == 0 ? kNaN : sumAbs / phases;
}

void printDetectionLine(FILE* out, const Summary& summary) {
  // NoFlicker is tested first, so it is reported even when the library did publish results.
  if (summary.detection == Detection::NoFlicker) {
    std::fprintf(out,
                 "Detection: no-flicker: no banding reaches the sensor (%.1f dB after the exposure "
                 "window); only the harm done by the gains is judged\n",
                 summary.sensor_banding_db);
  } else if (!summary.first_detection) {
    std::fprintf(out, "Detection: none: the library published no result\n");
  } else {
    std::fprintf(out,
                 "Detection: %s: %d of %s came from a peak within one bin of the true %.0f Hz "
                 "banding with the right label\n",
                 detectionName(summary.detection), summary.detections_locked,
                 counted(summary.detections, "published result").c_str(), summary.true_banding_hz);
  }
}

// Every window handed over is listed. The published check comes first in the conditional, so an
// unpublished window is never reported as locked.
void printWindows(FILE* out, const RunResult& result, double trueBandingHz) {
  for (const SeenDetection& seen : result.detections) {
    const DeflickerTraceResult& r = seen.result;
    std::fprintf(out,
                 "  window handed over with frame %u: peak %.2f Hz (bin %d x %.4f Hz), label "
                 "%.0f Hz, %s\n",
                 seen.frame, peakHz(r), r.bin, r.df_hz, r.flicker_hz,
                 !published(r)              ? "not published (phase not finite)"
                 : locked(r, trueBandingHz) ? "locked on the banding"
                                            : "not the banding");
  }
  if (result.plan) {
    std::fprintf(out, "  window: fft_N %d, dt_in_sec %.6f s, require_frames %d, df %.4f Hz\n",
                 result.plan->fft_n, result.plan->dt_in_sec, result.plan->require_frames,
                 result.plan->df_hz);
  }
}

void printTableSource(FILE* out, const RunResult& result) {
  // first_result_frame counts from 0, so frame n arrives after n + 1 frames and its table applies
  // to frame n + 1.
  if (result.first_result_frame >= 0) {
    std::fprintf(
        out,
        "  first table from a result: returned with the statistics of frame %d (after %s), "
        "applied to frame %d\n",
        result.first_result_frame, counted(result.first_result_frame + 1, "frame").c_str(),
        result.first_result_frame + 1);
  }
  if (result.refused_frames > 0) {
    std::fprintf(out, "  the library refused %s\n",
                 counted(result.refused_frames, "frame").c_str());
  }
  if (result.worker_timeouts > 0) {
    std::fprintf(out, "  the library's worker stayed busy past the wait on %s\n",
                 counted(result.worker_timeouts, "frame").c_str());
  }
}

void printBanding(FILE* out, const Summary& summary) {
  if (summary.measured_frames == 0) {
    std::fprintf(out, "Banding: no frame received a table from a detection\n");
    return;
  }
  std::fprintf(out,
               "Banding at %.0f Hz (row-profile amplitude relative to the mean), mean over the "
               "%s after the first result;\nchange = with the gains - before, negative "
               "means less banding:\n",
               summary.true_banding_hz, counted(summary.measured_frames, "frame").c_str());
  std::fprintf(out, "  before compensation   %8.2f dB\n", summary.before_db);
  std::fprintf(out, "  the stream's gains    %8.2f dB   change_db %+.2f dB (%s)\n",
               summary.library_db, summary.change_db, outcomeName(outcomeOf(summary)));
  if (summary.has_raw) {
    std::fprintf(out,
                 "  library's table as is %8.2f dB   raw_change_db %+.2f dB (a second instance "
                 "on the frames' own statistics, detection %s)\n",
                 summary.raw_library_db, summary.raw_change_db,
                 detectionName(summary.raw_detection));
  }
  std::fprintf(out, "  ideal 128 gains       %8.2f dB   ideal_change_db %+.2f dB\n",
               summary.ideal_db, summary.ideal_change_db);
  std::fprintf(out, "  guard: %s; it held back the table of %s of the %d measured\n",
               deflicker_guard_state_name(summary.guard),
               counted(summary.frames_guarded, "frame").c_str(), summary.measured_frames);
  // This returns after the guard line, so the guard figures print even when there is no phase to
  // report.
  if (std::isnan(summary.phase_error_deg)) {
    std::fprintf(out,
                 "  phase error of the stream's table: none to measure (no banding reaches the "
                 "sensor, the guard held every table back, or the table's gains are all "
                 "equal)\n");
    return;
  }
  std::fprintf(out,
               "  phase error of the stream's table against the true flicker: mean %.1f deg, "
               "mean magnitude %.1f deg\n",
               summary.phase_error_deg, summary.abs_phase_error_deg);
}

}  // namespace

// true_banding_hz is set before judgeDetection uses it. A raw result is summarized by the same
// function recursively, and only its library_db, change_db and detection are copied, since its
// before figures come from the same scenario.
Summary summarize(const Scenario& scenario, const RunResult& result) {
  Summary summary;
  summary.true_banding_hz = flickerHz(scenario.lamp);
  summary.sensor_banding_db =
      amplitudeToDb(sensorBandingAmplitude(scenario.lamp, scenario.exposure_us));
  judgeDetection(scenario, result, &summary);
  averageBanding(scenario, result, &summary);
  if (result.raw) {
    const Summary raw = summarize(scenario, *result.raw);
    summary.has_raw = true;
    summary.raw_library_db = raw.library_db;
    summary.raw_change_db = raw.change_db;
    summary.raw_detection = raw.detection;
  }
  return summary;
}

// Without raw figures, this returns an unchanged copy; has_raw and the raw fields are carried over
// as they are.
Summary rawSummary(const Summary& summary) {
  Summary raw = summary;
  if (!summary.has_raw) return raw;
  raw.library_db = summary.raw_library_db;
  raw.change_db = summary.raw_change_db;
  raw.detection = summary.raw_detection;
  return raw;
}

// NaN is checked first, since it compares false against both thresholds. Both bounds are strict: a
// change of exactly -1.0 dB is Neutral. Example: -1.5 dB is Helped unless detection is NoFlicker,
// which makes it Neutral; +1.5 dB is Harmed whatever the detection.
Outcome outcomeOf(const Summary& summary) {
  if (std::isnan(summary.change_db)) return Outcome::NoResult;
  if (summary.change_db > kOutcomeThresholdDb) return Outcome::Harmed;
  if (summary.change_db < -kOutcomeThresholdDb && summary.detection != Detection::NoFlicker) {
    return Outcome::Helped;
  }
  return Outcome::Neutral;
}

const char* outcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Helped:
      return "helped";
    case Outcome::Harmed:
      return "harmed";
    case Outcome::Neutral:
      return "neutral";
    case Outcome::NoResult:
      return "no-result";
  }
  return "?";
}

void printSummary(FILE* out, const RunResult& result, const Summary& summary) {
  printDetectionLine(out, summary);
  printWindows(out, result, summary.true_banding_hz);
  printTableSource(out, result);
  printBanding(out, summary);
}

// Every frame is written, not only the measured ones. change_db is the per-frame library dB minus
// before dB, and a NaN phase error is written the way printf renders NaN.
std::string frameCsv(const RunResult& result) {
  std::string csv =
      "frame,timestamp_us,table,before_db,library_db,ideal_db,change_db,phase_error_deg\n";
  for (const FrameRecord& record : result.frames) {
    const double before = amplitudeToDb(record.before);
    const double library = amplitudeToDb(record.library);
    csv += formatted("%u,%llu,%s,%.3f,%.3f,%.3f,%.3f,%.2f\n", record.frame,
                     static_cast<unsigned long long>(record.timestamp_us), tableName(record.table),
                     before, library, amplitudeToDb(record.ideal), library - before,
                     record.phase_error_deg);
  }
  return csv;
}

}  // namespace flicker
