// Checks of the options together and of the output places, before a run.
#include "run_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "banding.h"
#include "formatted.h"
#include "lamp.h"
#include "matrix_cases.h"
#include "matrix_output.h"
#include "rolling_shutter.h"
#include "tool_common/checked_files.h"
#include "tool_common/directories.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace flicker {

namespace {

using tools::UsageError;

// Conditions a matrix runs at most: each takes up to a second or so.
constexpr double kMostConditions = 1000;

void checkImageFrame(const Scenario& scenario) {
  if (scenario.image_frame && *scenario.image_frame >= scenario.frames) {
    throw UsageError("--image-frame " + std::to_string(*scenario.image_frame) +
                     ": must be one of the run's frames, 0 to " +
                     std::to_string(scenario.frames - 1) + " (--frames)");
  }
}

// Counted before a condition is made: lists of a few thousand entries each would otherwise
// make billions of them.
void checkMatrixSize(const MatrixAxes& axes) {
  const double conditions = double(axes.supplies_hz.size()) * double(axes.frame_rates.size()) *
                            double(axes.exposures.size()) * double(axes.readout_shares.size());
  if (conditions <= kMostConditions) return;
  throw UsageError(formatted(
      "the matrix would run %.0f conditions (%zu mains x %zu frame rates x %zu exposures x %zu "
      "readout shares: --matrix-mains, --matrix-fps, --matrix-exposures-us, --matrix-readout); "
      "at most %.0f are run",
      conditions, axes.supplies_hz.size(), axes.frame_rates.size(), axes.exposures.size(),
      axes.readout_shares.size(), kMostConditions));
}

std::string windowSize(const DeflickerDetectionWindow& window) {
  if (window.fft_length > DEFLICKER_SIGNAL_NUM_MAX) {
    return formatted("an FFT of %llu samples", static_cast<unsigned long long>(window.fft_length));
  }
  return formatted("%u frames of %u samples (%.0f samples)", window.frames,
                   window.samples_per_frame,
                   static_cast<double>(window.samples_per_frame) * window.frames);
}

// The option behind a stream setting the stream's check names: flicker-sim's own name where it
// has one, else the setting's as an option.
std::string optionOfSetting(const char* setting) {
  struct Named {
    const char* setting;
    const char* option;
  };
  static constexpr Named kOptions[] = {
      {"grid-rows", "--grid"},
      {"grid-columns", "--grid"},
      {"readout-time", "--readout-share"},
      {"exposure-time", "--exposure-us"},
      {"mains-frequency", "--mains"},
      {"lamp-depth", "--depth"},
  };
  for (const Named& named : kOptions) {
    if (std::strcmp(named.setting, setting) == 0) return named.option;
  }
  return std::string("--") + setting;
}

// "--grid: " before the stream's reason, when a setting is to blame.
std::string optionNamed(const DeflickerStreamProblem& problem) {
  return problem.setting != nullptr ? optionOfSetting(problem.setting) + ": " : "";
}

// The stream refuses to start what the library could not serve: the grid against the frame
// and, planned as the library plans it on the first frame, a detection window that does not fit
// its signal (the library would refuse every frame). A run must also last long enough for the
// window, the frame that returns the first result and the frames to measure after it.
std::string checkDetectionWindow(const Scenario& s) {
  const StreamPlan plan = planStream(s);
  if (!plan.starts && plan.problem.setting != nullptr &&
      std::strcmp(plan.problem.setting, "freq-resolution") == 0) {
    const DeflickerDetectionWindow& window = plan.window;
    return formatted(
        "--freq-resolution %g Hz needs an observation of more than %g s; at %g fps with a sample "
        "every %.4g us (%u grid rows on %d sensor rows, --grid and --size) the library's "
        "detection window would take %s, more than the %u samples its signal holds, and the "
        "library would refuse every frame: raise --freq-resolution or use fewer grid rows",
        s.stream.freq_resolution_hz, 1.0 / s.stream.freq_resolution_hz, s.frame_rate,
        static_cast<double>(window.sample_interval_s) * 1e6, s.stream.grid_rows, s.height,
        windowSize(window).c_str(), DEFLICKER_SIGNAL_NUM_MAX);
  }
  if (!plan.starts) return optionNamed(plan.problem) + plan.problem.text;
  const DeflickerDetectionWindow& window = plan.window;
  const uint32_t first = window.first_result_frame;
  const uint64_t needed = uint64_t(first) + 1 + s.measured_frames;
  if (s.frames >= needed) return "";
  return formatted(
      "--frames %u is too few: the first table from a result comes with frame %u at the earliest "
      "(a detection window of %u frames%s), and --measured-frames %u follow it; give --frames "
      "%llu or more, or fewer --measured-frames",
      s.frames, first, std::max(window.frames, s.stream.min_frames),
      s.stream.min_frames > window.frames ? ", --min-frames" : "", s.measured_frames,
      static_cast<unsigned long long>(needed));
}

// The banding is measured by a tone fit over the rows' exposure times. Rows that take fewer than
// three phases of the flicker (too few rows, or rows half a flicker period apart) leave every
// figure of the run undefined, and rows crowded into a sliver of a period (a readout far shorter
// than the flicker period) make them noise: the fit then takes the rows' noise more than this
// many times as strongly as over whole periods (about a twentieth of a period and less).
constexpr double kMostBandingNoiseGain = 100.0;

std::string checkBandingMeasurable(const Scenario& s) {
  const double flicker = flickerHz(s.lamp);
  const double gain = toneNoiseGain(rowMidExposureTimes(scenarioTiming(s)), flicker);
  if (gain <= kMostBandingNoiseGain) return "";
  const std::string rows = formatted(
      "the banding cannot be measured: the exposure times of the %d sensor rows (--size, read out "
      "over --readout-share or --line-time-us)",
      s.height);
  const std::string mend = "; use more rows or a longer readout";
  if (std::isinf(gain)) {
    return rows +
           formatted(" take fewer than three distinct phases of the %.6g Hz flicker", flicker) +
           mend;
  }
  return rows +
         formatted(
             " cover too little of a period of the %.6g Hz flicker: its fit would take the "
             "rows' noise %.3g times as strongly as over whole periods (at most %.0f)",
             flicker, gain, kMostBandingNoiseGain) +
         mend;
}

std::string checkRunnable(const Scenario& scenario) {
  for (const auto check : {checkScenario, checkBandingMeasurable, checkDetectionWindow}) {
    const std::string problem = check(scenario);
    if (!problem.empty()) return problem;
  }
  return "";
}

void checkScenarios(const Options& options) {
  if (!options.matrix) {
    const std::string problem = checkRunnable(options.scenario);
    if (!problem.empty()) throw UsageError(problem);
    return;
  }
  checkMatrixSize(options.axes);
  for (const MatrixCase& matrixCase : matrixCases(options.scenario, options.axes)) {
    const std::string problem = checkRunnable(matrixCase.scenario);
    if (!problem.empty()) {
      throw UsageError("matrix case " + conditionLabel(matrixCase.scenario) + ": " + problem);
    }
  }
}

bool sameFile(const std::string& first, const std::string& second) {
  std::error_code code;
  const auto a = std::filesystem::weakly_canonical(first, code);
  if (code) return false;
  const auto b = std::filesystem::weakly_canonical(second, code);
  return !code && a == b;
}

void checkCsvPlace(const Options& options) {
  const std::string csv = tools::shownPath(options.matrix_csv);
  if (options.json && tools::isStandardOutput(options.matrix_csv)) {
    throw UsageError("--matrix-csv " + csv +
                     " is standard output, which carries the JSON report (--json): the two on "
                     "one stream would make neither readable; write the CSV to a file");
  }
  if (options.images && sameFile(options.matrix_csv, options.out_dir + "/matrix.png")) {
    throw UsageError("--matrix-csv " + csv +
                     " is the heat map the run draws (matrix.png in --out): it would be written "
                     "over; name another file, or give --no-images");
  }
}

// The single run's video: neither on the stream that carries the report, nor over the video it
// reads back (--processed) or a file the run writes into --out.
void checkVideoPlace(const Options& options) {
  if (options.video_path.empty()) return;
  const std::string video = tools::shownPath(options.video_path);
  if (tools::isStandardOutput(options.video_path)) {
    throw UsageError("--video " + video +
                     " is standard output, which carries the report: the two on one stream would "
                     "make neither readable; write the video to a file");
  }
  if (!options.processed_path.empty() && sameFile(options.video_path, options.processed_path)) {
    throw UsageError("--video " + video +
                     " is the video --processed reads: it would be written over while it is "
                     "read; name another file");
  }
  if (!options.writesOutDir()) return;
  for (const char* name : {"frames.csv", "profile.png", "comparison.png", "pipeline.png"}) {
    if (sameFile(options.video_path, options.out_dir + "/" + name)) {
      throw UsageError("--video " + video + " is " + name +
                       ", which the run writes into --out: name another file");
    }
  }
}

}  // namespace

uint32_t earliestRunFrames(const Scenario& scenario) {
  const uint32_t first = planStream(scenario).window.first_result_frame;
  return static_cast<uint32_t>(
      std::min<uint64_t>(scenario.frames, uint64_t(first) + 1 + scenario.measured_frames));
}

void checkOptionRelations(const Options& options) {
  checkImageFrame(options.scenario);
  if (options.video_format_given && options.video_path.empty() && options.processed_path.empty()) {
    throw UsageError("--video-format applies only with --video or --processed");
  }
  checkScenarios(options);
}

std::unique_ptr<tools::OutputFile> prepareOutputs(const Options& options) {
  if (!options.matrix_csv.empty()) checkCsvPlace(options);
  checkVideoPlace(options);
  if (options.writesOutDir()) {
    tools::createDirectory(options.out_dir, "--out");
    tools::requireWritableDirectory(options.out_dir, "--out");
  }
  return openMatrixCsv(options);
}

}  // namespace flicker
