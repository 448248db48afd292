// The single run of flicker-sim.
#include "single_run.h"

#include "banding.h"
#include "report.h"
#include "run_json.h"
#include "run_pictures.h"
#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"

namespace flicker {

namespace {

using Json = nlohmann::ordered_json;

// Prints three lines: the scene, the lamp and the sensor. A lamp depth d means the light runs from
// (1 - d) of its peak up to the peak, so depth 0.30 prints "light 70%..100%". The readout share is
// the readout duration over the frame period, so a 20 ms readout at 30 fps (a 33.3 ms period)
// prints 60%. An empty scene_png is shown as the built-in test scene.
void printSetup(FILE* out, const Scenario& s, const std::string& libraryPath) {
  const SensorTiming timing = scenarioTiming(s);
  std::fprintf(out, "flicker-sim: %s\n", libraryPath.c_str());
  std::fprintf(out, "Scene: %s, %dx%d\n",
               s.scene_png.empty() ? "built-in test scene" : s.scene_png.c_str(), s.width,
               s.height);
  std::fprintf(out,
               "Lamp: %.6g Hz supply, rectified sine, depth %.2f (light %.0f%%..100%% of peak), "
               "%.6g Hz flicker\n",
               s.lamp.supply_hz, s.lamp.depth, 100.0 * (1.0 - s.lamp.depth), flickerHz(s.lamp));
  std::fprintf(out,
               "Sensor: %.6g fps, exposure %.0f us, line time %.4f us, readout %.3f ms (%.0f%% of "
               "the frame period), read noise %.2f DN, shot noise %.3f DN/DN, seed %llu\n",
               s.frame_rate, s.exposure_us, timing.line_time_s * 1e6, readoutDuration(timing) * 1e3,
               100.0 * readoutDuration(timing) / timing.frame_period_s, s.noise.read_dn,
               s.noise.shot_gain, static_cast<unsigned long long>(s.seed));
}

void printConfig(FILE* out, const Scenario& s) {
  // The configuration is derived from the scenario's sensor timing, frame rate, lamp and library
  // settings. It is only printed here.
  const DeflickerConfig config =
      makeDeflickerConfig(scenarioTiming(s), s.frame_rate, s.lamp, s.library);
  RegionStats grid;
  grid.rows = s.grid_rows;
  grid.columns = s.grid_columns;
  // Integer division, so rows that do not divide evenly are left out of the height. For example,
  // 1080 rows over 16 grid rows gives 67, and 8 rows are left over. grid_rows must be nonzero.
  grid.region_height = static_cast<uint32_t>(s.height) / s.grid_rows;
  // The exposure is rounded to whole microseconds for the unsigned field that is printed, so
  // 8333.4 us prints as 8333.
  printLibraryConfig(out, config, grid, static_cast<uint32_t>(std::lround(s.exposure_us)),
                     s.convention, lightModelNote(s.lamp, s.exposure_us * 1e-6, s.library));
}

// Why the library's gains of the kept frame are all 1.0; empty when they are not.
std::string unitGainsReason(const FrameRecord& record, const FrameSnapshot& snapshot) {
  // The comparison is exact: one gain of 0.9999 already makes the gains non-unit, and the reason
  // comes back empty.
  for (double gain : snapshot.library_row_gains) {
    if (gain != 1.0) return "";
  }
  // record.table tells where the frame's table came from. A library table whose gains all happen
  // to be 1.0 is explained as coming from a published result.
  switch (record.table) {
    case TableSource::Ones:
      return "no result published yet";
    case TableSource::Refused:
      return "the frame before was refused";
    case TableSource::Library:
      break;
  }
  return "from a published result";
}

PictureCaption pictureCaption(const Scenario& scenario, const RunResult& result) {
  // Needs result.snapshot to be non-null, and snapshot.frame must index result.frames. The three
  // amplitudes go into the caption in dB, so a relative amplitude of 0.1 becomes -20 dB.
  const FrameSnapshot& snapshot = *result.snapshot;
  const FrameRecord& record = result.frames[snapshot.frame];
  return PictureCaption{conditionLabel(scenario),         snapshot.frame,
                        flickerHz(scenario.lamp),         amplitudeToDb(record.before),
                        amplitudeToDb(record.library),    amplitudeToDb(record.ideal),
                        unitGainsReason(record, snapshot)};
}

// Writes the pictures of the kept frame.
void writePictures(const Options& options, const RunResult& result,
                   std::vector<std::string>* written) {
  const PictureCaption caption = pictureCaption(options.scenario, result);
  const std::string comparison = options.out_dir + "/comparison.png";
  tools::writeFile(comparison, "picture", comparisonPng(*result.snapshot, caption));
  // Each path is pushed only after its write returns, so `written` lists only the files that were
  // actually written.
  written->push_back(comparison);
  const std::string profile = options.out_dir + "/profile.png";
  tools::writeFile(profile, "picture", profilePng(*result.snapshot, caption));
  written->push_back(profile);
}

// Writes the per-frame CSV and the pictures; returns their paths. Throws tools::Failure.
std::vector<std::string> writeOutputs(const Options& options, const RunResult& result) {
  std::vector<std::string> written;
  const std::string csv = options.out_dir + "/frames.csv";
  tools::writeFile(csv, "per-frame CSV", frameCsv(result));
  written.push_back(csv);
  // The CSV is always written. The pictures are written only when images were asked for and the
  // run kept a snapshot.
  if (options.images && result.snapshot) writePictures(options, result, &written);
  return written;
}

void printWritten(FILE* out, const RunResult& result, const std::vector<std::string>& written) {
  for (const std::string& path : written) {
    // The description is chosen by file-name suffix. Picture paths reach this point only when a
    // snapshot exists, so dereferencing result.snapshot here is covered by writeOutputs.
    if (path.ends_with("comparison.png")) {
      std::fprintf(out, "Wrote %s (frame %u: sensor | library's gains | ideal gains)\n",
                   path.c_str(), result.snapshot->frame);
    } else if (path.ends_with("profile.png")) {
      std::fprintf(out, "Wrote %s (row brightness of frame %u / steady-light scene)\n",
                   path.c_str(), result.snapshot->frame);
    } else {
      std::fprintf(out, "Wrote %s\n", path.c_str());
    }
  }
}

Json detectionsJson(const RunResult& result, double trueBandingHz) {
  Json list = Json::array();
  for (const SeenDetection& seen : result.detections) {
    // Each detection is judged as locked against the true banding frequency that the summary
    // found, not against its own label.
    list.push_back(Json{{"handed_over_with_frame", seen.frame},
                        {"peak_hz", peakHz(seen.result)},
                        {"label_hz", seen.result.flicker_hz},
                        {"bin_spacing_hz", seen.result.df_hz},
                        {"published", published(seen.result)},
                        {"locked", locked(seen.result, trueBandingHz)}});
  }
  return list;
}

}  // namespace

int runSingle(const Options& options, DeflickerLibrary& library, tools::StdoutCapture& capture) {
  // All report output goes to the stream returned by capture.original(), not to stdout.
  FILE* out = capture.original();
  const Scenario& scenario = options.scenario;
  const Scene scene = scenarioScene(scenario);
  // The setup and configuration are printed in text mode only, so that JSON mode writes nothing
  // but the one object.
  if (!options.json) {
    printSetup(out, scenario, library.path());
    printConfig(out, scenario);
  }
  const RunResult result = runScenario(scenario, scene, library, capture,
                                       options.echo_library ? libraryEchoHooks(out) : RunHooks{});
  // A failed init is thrown as tools::Failure rather than returned as a status.
  if (result.init_failed) throw tools::Failure("deflicker_init failed (returned -1)");
  const Summary summary = summarize(scenario, result);
  if (options.json) {
    Json json = runJson(scenario, result, summary);
    json["windows"] = detectionsJson(result, summary.true_banding_hz);
    // In JSON mode the files are written before printing, so their paths become part of the
    // object. In text mode the summary is printed first and the written files after it.
    json["files"] = writeOutputs(options, result);
    std::fprintf(out, "%s\n", json.dump(2).c_str());
    return tools::kExitSuccess;
  }
  printSummary(out, result, summary);
  printWritten(out, result, writeOutputs(options, result));
  return tools::kExitSuccess;
}

}  // namespace flicker
