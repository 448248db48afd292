// Summaries and the per-frame CSV.
#include "report.h"

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "banding.h"

namespace flicker {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Labels for the CSV's table column; the return after the switch covers a value outside the listed
// enumerators.
const char* tableName(TableSource source) {
  switch (source) {
    case TableSource::Ones:
      return "ones";
    case TableSource::Library:
      return "library";
    case TableSource::Refused:
      return "refused";
  }
  return "?";
}

// Mean direction of the summed unit vectors, so errors of +179 and -179 degrees average to 180
// rather than 0; atan2 uses only the ratio of the sums, so they need no dividing by the count.
double circularMeanDeg(double sumCos, double sumSin) {
  return std::atan2(sumSin, sumCos) * 180.0 / std::numbers::pi;
}

void countDetections(const RunResult& result, double trueFlickerHz, Summary* summary) {
  summary->detections = static_cast<int>(result.detections.size());
  for (const SeenDetection& seen : result.detections) {
    // A detection agrees when it lies within 0.5 Hz of the true frequency.
    if (std::fabs(seen.result.flicker_hz - trueFlickerHz) < 0.5) ++summary->detections_agreeing;
  }
  if (result.detections.empty()) return;
  // The reported frequency and peak come from the first detection only; the peak is the bin index
  // times the bin spacing.
  const DetectionResult& first = result.detections.front().result;
  summary->detected_hz = first.flicker_hz;
  summary->peak_hz = first.bin * first.df_hz;
}

void printDetection(FILE* out, const RunResult& result, const Summary& summary) {
  // detected_hz is set only when countDetections saw at least one detection.
  if (!summary.detected_hz) {
    std::fprintf(out, "Detection: none reported by the library in %zu frames\n",
                 result.frames.size());
  } else {
    std::fprintf(out,
                 "Detection: %.0f Hz from a peak at %.2f Hz (%d detections, %d of the true "
                 "frequency)\n",
                 *summary.detected_hz, summary.peak_hz.value_or(0.0), summary.detections,
                 summary.detections_agreeing);
    std::fprintf(out, "  first window handed over with frame %u\n",
                 result.detections.front().frame);
  }
  if (result.plan) {
    std::fprintf(out, "  window: fft_N %d, dt_in_sec %.6f s, require_frames %d, df %.4f Hz\n",
                 result.plan->fft_n, result.plan->dt_s, result.plan->require_frames,
                 result.plan->df_hz);
  }
  // The table returned with frame N's statistics is applied to frame N + 1, which is also the
  // number of frames seen by then; that is why the same value is printed twice.
  if (result.first_result_frame >= 0) {
    std::fprintf(out,
                 "  first table from a result: returned with the statistics of frame %d (after %d "
                 "frames), applied to frame %d\n",
                 result.first_result_frame, result.first_result_frame + 1,
                 result.first_result_frame + 1);
  }
  if (result.refused_frames > 0) {
    std::fprintf(out, "  the library refused %u frames\n", result.refused_frames);
  }
  if (result.worker_timeouts > 0) {
    std::fprintf(out, "  the library's worker stayed busy past the wait on %u frames\n",
                 result.worker_timeouts);
  }
}

void printBanding(FILE* out, const Summary& summary, double trueFlickerHz) {
  if (summary.measured_frames == 0) {
    std::fprintf(out, "Banding: no frame received a table from a detection\n");
    return;
  }
  std::fprintf(out,
               "Banding at %.0f Hz (row-profile amplitude relative to the mean), mean over the "
               "%d frames after the first result:\n",
               trueFlickerHz, summary.measured_frames);
  std::fprintf(out, "  before compensation   %8.2f dB\n", summary.before_db);
  std::fprintf(out, "  library's 128 gains   %8.2f dB   (%+.2f dB)\n", summary.library_db,
               summary.library_db - summary.before_db);
  std::fprintf(out, "  ideal 128 gains       %8.2f dB   (%+.2f dB)\n", summary.ideal_db,
               summary.ideal_db - summary.before_db);
  std::fprintf(out,
               "  phase error of the library's table against the true flicker: mean %.1f deg, "
               "mean magnitude %.1f deg\n",
               summary.phase_error_deg, summary.abs_phase_error_deg);
}

}  // namespace

Summary summarize(const RunResult& result, double trueFlickerHz) {
  Summary summary;
  countDetections(result, trueFlickerHz, &summary);
  double before = 0.0, library = 0.0, ideal = 0.0, sumCos = 0.0, sumSin = 0.0, sumAbs = 0.0;
  int phases = 0;
  for (const FrameRecord& record : result.frames) {
    // Only frames strictly after first_result_frame are counted; when no result ever came, every
    // frame is skipped.
    if (result.first_result_frame < 0 ||
        record.frame <= static_cast<uint32_t>(result.first_result_frame)) {
      continue;
    }
    ++summary.measured_frames;
    before += record.before;
    library += record.library;
    ideal += record.ideal;
    // Frames whose phase error is NaN are left out of both phase figures but still count in the
    // banding means.
    if (!std::isnan(record.phase_error_deg)) {
      const double radians = record.phase_error_deg * std::numbers::pi / 180.0;
      sumCos += std::cos(radians);
      sumSin += std::sin(radians);
      sumAbs += std::fabs(record.phase_error_deg);
      ++phases;
    }
  }
  // With no frames to average, every figure becomes NaN, and printf shows it as nan in the result
  // line.
  if (summary.measured_frames == 0) {
    summary.before_db = summary.library_db = summary.ideal_db = kNaN;
    summary.phase_error_deg = summary.abs_phase_error_deg = kNaN;
    return summary;
  }
  // Amplitudes are averaged linearly and then converted, so each figure is the dB of the mean, not
  // the mean of per-frame dB values.
  const double count = summary.measured_frames;
  summary.before_db = amplitudeToDb(before / count);
  summary.library_db = amplitudeToDb(library / count);
  summary.ideal_db = amplitudeToDb(ideal / count);
  summary.phase_error_deg = phases == 0 ? kNaN : circularMeanDeg(sumCos, sumSin);
  summary.abs_phase_error_deg = phases == 0 ? kNaN : sumAbs / phases;
  return summary;
}

void printSummary(FILE* out, const RunResult& result, const Summary& summary,
                  double trueFlickerHz) {
  printDetection(out, result, summary);
  printBanding(out, summary, trueFlickerHz);
  // One key=value line for scripts to parse; a run without a detection prints detected_hz=0.
  std::fprintf(out,
               "result: detected_hz=%.0f first_result_frame=%d detections=%d measured_frames=%d "
               "before_db=%.2f library_db=%.2f ideal_db=%.2f phase_error_deg=%.1f "
               "abs_phase_error_deg=%.1f\n",
               summary.detected_hz.value_or(0.0), result.first_result_frame, summary.detections,
               summary.measured_frames, summary.before_db, summary.library_db, summary.ideal_db,
               summary.phase_error_deg, summary.abs_phase_error_deg);
}

// Writes every frame, including those before the first result, each in its own per-frame dB. Only
// the fclose result is checked, and it catches buffered write errors that surface when the file is
// flushed at close.
bool writeFrameCsv(const std::string& path, const RunResult& result) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::fprintf(file, "frame,timestamp_us,table,before_db,library_db,ideal_db,phase_error_deg\n");
  for (const FrameRecord& record : result.frames) {
    std::fprintf(file, "%u,%llu,%s,%.3f,%.3f,%.3f,%.2f\n", record.frame,
                 static_cast<unsigned long long>(record.timestamp_us), tableName(record.table),
                 amplitudeToDb(record.before), amplitudeToDb(record.library),
                 amplitudeToDb(record.ideal), record.phase_error_deg);
  }
  return std::fclose(file) == 0;
}

}  // namespace flicker
