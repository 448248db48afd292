// The single run of flicker-sim.
#include "single_run.h"

#include <filesystem>

#include "png_output.h"
#include "report.h"

namespace flicker {

namespace {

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
  RegionStats grid;
  grid.rows = s.grid_rows;
  grid.columns = s.grid_columns;
  grid.region_height = static_cast<uint32_t>(s.height) / s.grid_rows;
  const DeflickerConfig config =
      makeDeflickerConfig(scenarioTiming(s), s.frame_rate, s.lamp, s.library);
  printLibraryConfig(out, config, grid, static_cast<uint32_t>(std::lround(s.exposure_us)),
                     s.convention);
}

bool writeOutputs(FILE* out, const Options& options, const RunResult& result) {
  std::error_code code;
  std::filesystem::create_directories(options.out_dir, code);
  const std::string csv = options.out_dir + "/frames.csv";
  if (!writeFrameCsv(csv, result)) {
    std::fprintf(stderr, "flicker-sim: cannot write %s\n", csv.c_str());
    return false;
  }
  std::fprintf(out, "Wrote %s\n", csv.c_str());
  if (!options.images || !result.snapshot) return true;
  const std::string comparison = options.out_dir + "/comparison.png";
  const std::string profile = options.out_dir + "/profile.png";
  std::string error;
  if (!writeComparisonPng(comparison, *result.snapshot, &error) ||
      !writeProfilePng(profile, *result.snapshot, &error)) {
    std::fprintf(stderr, "flicker-sim: %s\n", error.c_str());
    return false;
  }
  std::fprintf(out,
               "Wrote %s (frame %u: sensor | library's gains | ideal gains)\n"
               "Wrote %s (row brightness / steady-light scene: red before, green library, "
               "blue ideal, grey 1.0)\n",
               comparison.c_str(), result.snapshot->frame, profile.c_str());
  return true;
}

RunHooks singleRunHooks(FILE* out, const Options& options) {
  RunHooks hooks;
  if (options.echo_library) {
    hooks.library_line = [out](const std::string& line) {
      if (!line.empty()) std::fprintf(out, "  [libdeflicker] %s\n", line.c_str());
    };
  }
  const uint32_t frames = options.scenario.frames;
  if (frames >= 200) {
    hooks.frame_done = [frames](uint32_t frame) {
      if ((frame + 1) % 100 == 0) std::fprintf(stderr, "frame %u of %u\n", frame + 1, frames);
    };
  }
  return hooks;
}

}  // namespace

int runSingle(const Options& options, DeflickerLibrary& library, StdoutCapture& capture) {
  FILE* out = capture.report();
  const Scenario& scenario = options.scenario;
  const std::string problem = checkScenario(scenario);
  if (!problem.empty()) {
    std::fprintf(stderr, "flicker-sim: %s\n", problem.c_str());
    return 1;
  }
  std::string error;
  const Scene scene = scenarioScene(scenario, &error);
  if (scene.width == 0) {
    std::fprintf(stderr, "flicker-sim: %s\n", error.c_str());
    return 1;
  }
  printSetup(out, scenario, library.path());
  printConfig(out, scenario);
  const RunResult result =
      runScenario(scenario, scene, library, capture, singleRunHooks(out, options));
  if (result.init_failed) {
    std::fprintf(stderr, "flicker-sim: deflicker_init failed\n");
    return 3;
  }
  const double trueFlicker = flickerHz(scenario.lamp);
  printSummary(out, result, summarize(result, trueFlicker), trueFlicker);
  return writeOutputs(out, options, result) ? 0 : 1;
}

}  // namespace flicker
