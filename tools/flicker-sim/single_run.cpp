// The single run of flicker-sim.
#include "single_run.h"

#include <filesystem>

#include "banding.h"
#include "output_file.h"
#include "report.h"
#include "run_json.h"
#include "run_pictures.h"

namespace flicker {

namespace {

using Json = nlohmann::ordered_json;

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
  const DeflickerConfig config =
      makeDeflickerConfig(scenarioTiming(s), s.frame_rate, s.lamp, s.library);
  RegionStats grid;
  grid.rows = s.grid_rows;
  grid.columns = s.grid_columns;
  grid.region_height = static_cast<uint32_t>(s.height) / s.grid_rows;
  printLibraryConfig(out, config, grid, static_cast<uint32_t>(std::lround(s.exposure_us)),
                     s.convention, lightModelNote(s.lamp, s.exposure_us * 1e-6, s.library));
}

PictureCaption pictureCaption(const Scenario& scenario, const RunResult& result) {
  const uint32_t frame = result.snapshot->frame;
  const FrameRecord& record = result.frames[frame];
  return PictureCaption{conditionLabel(scenario), frame, amplitudeToDb(record.before),
                        amplitudeToDb(record.library), amplitudeToDb(record.ideal)};
}

std::string_view bytesOf(const std::vector<uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Writes the pictures of the kept frame; false with *error on failure.
bool writePictures(const Options& options, const RunResult& result,
                   std::vector<std::string>* written, std::string* error) {
  const PictureCaption caption = pictureCaption(options.scenario, result);
  const std::string comparison = options.out_dir + "/comparison.png";
  const std::string profile = options.out_dir + "/profile.png";
  std::vector<uint8_t> png = comparisonPng(*result.snapshot, caption, error);
  if (png.empty() || !writeOutputFile(comparison, bytesOf(png), error)) return false;
  written->push_back(comparison);
  png = profilePng(*result.snapshot, caption, error);
  if (png.empty() || !writeOutputFile(profile, bytesOf(png), error)) return false;
  written->push_back(profile);
  return true;
}

bool writeOutputs(const Options& options, const RunResult& result,
                  std::vector<std::string>* written, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(options.out_dir, code);
  if (code) {
    *error = "cannot create " + options.out_dir + ": " + code.message();
    return false;
  }
  const std::string csv = options.out_dir + "/frames.csv";
  if (!writeOutputFile(csv, frameCsv(result), error)) return false;
  written->push_back(csv);
  if (!options.images || !result.snapshot) return true;
  return writePictures(options, result, written, error);
}

void printWritten(FILE* out, const RunResult& result, const std::vector<std::string>& written) {
  for (const std::string& path : written) {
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
    list.push_back(Json{{"handed_over_with_frame", seen.frame},
                        {"peak_hz", peakHz(seen.result)},
                        {"label_hz", seen.result.flicker_hz},
                        {"bin_spacing_hz", seen.result.df_hz},
                        {"published", published(seen.result)},
                        {"locked", locked(seen.result, trueBandingHz)}});
  }
  return list;
}

RunHooks singleRunHooks(FILE* out, const Options& options) {
  RunHooks hooks;
  if (options.echo_library) {
    hooks.library_line = [out](const std::string& line) {
      if (!line.empty()) std::fprintf(out, "  [libdeflicker] %s\n", line.c_str());
    };
  }
  return hooks;
}

}  // namespace

int runSingle(const Options& options, DeflickerLibrary& library, StdoutCapture& capture) {
  FILE* out = capture.report();
  const Scenario& scenario = options.scenario;
  std::string error;
  const Scene scene = scenarioScene(scenario, &error);
  if (scene.width == 0) {
    std::fprintf(stderr, "flicker-sim: --scene: %s\n", error.c_str());
    return 2;
  }
  if (!options.json) {
    printSetup(out, scenario, library.path());
    printConfig(out, scenario);
  }
  const RunResult result =
      runScenario(scenario, scene, library, capture, singleRunHooks(out, options));
  if (result.init_failed) {
    std::fprintf(stderr, "flicker-sim: deflicker_init failed\n");
    return 1;
  }
  const Summary summary = summarize(scenario, result);
  std::vector<std::string> written;
  const bool wroteAll = writeOutputs(options, result, &written, &error);
  if (options.json) {
    Json json = runJson(scenario, result, summary);
    json["windows"] = detectionsJson(result, summary.true_banding_hz);
    json["files"] = written;
    std::fprintf(out, "%s\n", json.dump(2).c_str());
  } else {
    printSummary(out, result, summary);
    printWritten(out, result, written);
  }
  if (!wroteAll) std::fprintf(stderr, "flicker-sim: %s\n", error.c_str());
  return wroteAll ? 0 : 1;
}

}  // namespace flicker
