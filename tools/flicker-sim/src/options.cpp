// Parsing and checking of the command line: unknown options, missing values and repeated options
// are refused by the shared parser; every default of the option table is applied, then every
// option given is read by its rule; then the options are checked together against the mode and
// each other.
#include "options.h"

#include "matrix_cases.h"
#include "option_table.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"

namespace flicker {

namespace {

using tools::UsageError;

const std::vector<tools::OptionSpec>& commandLineSpecs() {
  static const std::vector<tools::OptionSpec> specs = [] {
    std::vector<tools::OptionSpec> all;
    for (const OptionSection& section : optionSections()) {
      for (const FlickerOption& option : section.options) {
        all.push_back(tools::OptionSpec{option.name, option.rule != nullptr});
      }
    }
    return all;
  }();
  return specs;
}

void applyDefaults(Options& options) {
  for (const OptionSection& section : optionSections()) {
    for (const FlickerOption& option : section.options) {
      if (option.fallback != nullptr) {
        option.apply(options, OptionValue(option.name, option.rule, option.fallback));
      }
    }
  }
}

void checkMode(const tools::CommandLine& line, bool matrix) {
  for (const std::string& name : line.givenOptions()) {
    const FlickerOption* option = findOption(name);
    if (option == nullptr) continue;  // --help, --version
    if (option->mode == Mode::Single && matrix) {
      throw UsageError(name + " applies to a single run; with --matrix use the --matrix-* lists");
    }
    if (option->mode == Mode::Matrix && !matrix) {
      throw UsageError(name + " applies only with --matrix");
    }
  }
}

void checkImageFrame(const Scenario& scenario) {
  if (scenario.image_frame && *scenario.image_frame >= scenario.frames) {
    throw UsageError("--image-frame " + std::to_string(*scenario.image_frame) +
                     ": must be one of the run's frames, 0 to " +
                     std::to_string(scenario.frames - 1) + " (--frames)");
  }
}

void checkScenarios(const Options& options) {
  if (!options.matrix) {
    const std::string problem = checkScenario(options.scenario);
    if (!problem.empty()) throw UsageError(problem);
    return;
  }
  for (const MatrixCase& matrixCase : matrixCases(options.scenario, options.axes)) {
    const std::string problem = checkScenario(matrixCase.scenario);
    if (!problem.empty()) {
      throw UsageError("matrix case " + conditionLabel(matrixCase.scenario) + ": " + problem);
    }
  }
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  const tools::CommandLine line = tools::parseCommandLine(args, commandLineSpecs());
  Options options;
  options.help = line.wantsHelp();
  options.version = line.wantsVersion();
  if (options.help || options.version) return options;
  if (!line.positionals().empty()) {
    throw UsageError("flicker-sim takes no arguments besides options, not \"" +
                     line.positionals().front() + "\"");
  }
  applyDefaults(options);
  for (const std::string& name : line.givenOptions()) {
    const FlickerOption& option = *findOption(name);
    option.apply(options, OptionValue(option.name, option.rule, line.value(name).value_or("")));
  }
  checkMode(line, options.matrix);
  if (options.json) options.echo_library = false;
  if (options.matrix && !line.has("--library-log")) options.echo_library = false;
  checkImageFrame(options.scenario);
  if (line.has("--video-format") && options.video_path.empty() && options.processed_path.empty()) {
    throw UsageError("--video-format applies only with --video or --processed");
  }
  checkScenarios(options);
  return options;
}

void printUsage(FILE* out) {
  std::fprintf(out, R"(usage: flicker-sim [options]
       flicker-sim --matrix [options]

Simulates a scene under a flickering lamp seen by a rolling-shutter sensor, runs every frame's
region statistics through libdeflicker (loaded at run time), applies the gains it returns to the
next frame, and measures the banding before compensation, with the library's gains and with the
ideal 128-band gains. change_db = banding with the gains - banding before: negative means less
banding. Each run measures the frames after the library's first result.

Detection, judged on the spectral peak the library chose (the bin frequency of its trace line):
  locked       every result came from a peak within one bin of the true banding frequency,
               with the right label (100, 120 or 180 Hz)
  wrong        a result came from another peak (any low peak is labelled 100 Hz) or label
  none         the library published no result
  no-flicker   no banding reaches the sensor (depth 0, or an exposure of whole flicker periods):
               only the harm done by the gains is judged

%s  --help                   this text
  --version                the project version
Summary of the matrix: helped = change_db below -1 dB, harmed = above +1 dB, neutral = between
(a condition without flicker is never counted as helped).

%s)",
               optionUsage().c_str(),
               tools::exitStatusHelp(
                   "libdeflicker could not be loaded or lacks an entry point, deflicker_init "
                   "failed, or an output file could not be written",
                   "an unknown option, a value that breaks its rule, options that do not fit "
                   "together, a scene file that cannot be read, or an output name that cannot be "
                   "one (--out through a file, --matrix-csv in a missing directory)")
                   .c_str());
}

}  // namespace flicker
