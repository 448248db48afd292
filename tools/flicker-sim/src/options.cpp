// Parsing and checking of the command line: unknown options, missing values and repeated options
// are refused by the shared parser; every default of the option table is applied, then every
// option given is read by its rule; then the options are checked together against the mode and
// each other.
#include "options.h"

#include "option_table.h"
#include "run_checks.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace flicker {

namespace {

using tools::UsageError;

// Built once, on first use, from the table. The shared parser thus knows every name it may accept
// and whether that name takes a value, and any name outside this list is refused as unknown.
const std::vector<tools::OptionSpec>& commandLineSpecs() {
  static const std::vector<tools::OptionSpec> specs = [] {
    std::vector<tools::OptionSpec> all;
    for (const OptionSection& section : optionSections()) {
      for (const FlickerOption& option : section.options) {
        // An option with a rule takes a value. One without a rule is a flag, and the parser treats
        // it as one.
        all.push_back(tools::OptionSpec{option.name, option.rule != nullptr});
      }
    }
    return all;
  }();
  return specs;
}

// Every fallback goes through the option's own apply, so a default is read and checked by the same
// rule as a given value. Options without a fallback keep what Options itself starts with.
void applyDefaults(Options& options) {
  for (const OptionSection& section : optionSections()) {
    for (const FlickerOption& option : section.options) {
      if (option.fallback != nullptr) {
        option.apply(options, OptionValue(option.name, option.rule, option.fallback));
      }
    }
  }
}

// Only options named on the command line are judged, so the defaults just applied to single-run
// options never make a --matrix run fail. A Mode::Any option passes either way.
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

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  const tools::CommandLine line = tools::parseCommandLine(args, commandLineSpecs());
  Options options;
  options.help = line.wantsHelp();
  options.version = line.wantsVersion();
  // With --help or --version nothing else is read: no default is applied and no value is checked,
  // so a value that breaks its rule does not stop them.
  if (options.help || options.version) return options;
  if (!line.positionals().empty()) {
    throw UsageError("flicker-sim takes no arguments besides options, not " +
                     tools::quotedValue(line.positionals().front()));
  }
  // Defaults come first, so a given option's apply then overwrites what its fallback set.
  applyDefaults(options);
  for (const std::string& name : line.givenOptions()) {
    // Every given name is in the table here, since the parser accepts only the table's names and
    // the two names outside it returned above. A flag has no value and gets empty text.
    const FlickerOption& option = *findOption(name);
    option.apply(options, OptionValue(option.name, option.rule, line.value(name).value_or("")));
  }
  // Checked after the values are read, because options.matrix is set by applying --matrix itself.
  checkMode(line, options.matrix);
  // These overrides come after every apply, so they win over whatever a default or a given value
  // set echo_library to. --json never echoes the library, and a matrix echoes it only when
  // --library-log is named.
  if (options.json) options.echo_library = false;
  if (options.matrix && !line.has("--library-log")) options.echo_library = false;
  // After the defaults, the field's value alone cannot tell a given --video-format from its
  // fallback, so whether it was named is kept apart.
  options.video_format_given = line.has("--video-format");
  // Runs last, so the relations are judged on the final values, after the overrides above.
  checkOptionRelations(options);
  return options;
}

// The text is a printf format: the first %s takes the options' usage, the second the exit
// statuses, and a literal percent sign in it must be written %%.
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

%s  --help, -h               this text (it wins over anything else on the command line)
  --version                the project version
Options take their value as "--name value" or "--name=value"; an unknown option is refused by
name wherever it stands, and a value that starts with "-" and a letter is taken for an option
(write --name=VALUE for it). No value may be empty.

Summary of the matrix: helped = change_db below -1 dB, harmed = above +1 dB, neutral = between
(a condition without flicker is never counted as helped). Each list of the matrix names each
entry once, and a matrix runs at most 1000 conditions.

A figure that does not exist is null in --json ("-" or "none" in the text): peak_hz, label_hz and
bin_spacing_hz without a published result; first_result_frame and the banding figures (before_db
to ideal_change_db) when no frame received a table from a result (outcome no-result);
phase_error_deg when no banding reaches the sensor or the table's gains are all equal. The
banding is fitted over the rows' exposure times: a run whose rows take fewer than three phases
of the flicker, or crowd into so little of a period that the fit would take their noise more
than 100 times as strongly as over whole periods, is refused.

DETECTION WINDOW
The library turns the rows of the statistics grid into a signal of one sample per grid row
(a sample every region height x line time) and plans its detection window on the first frame:
whole frame periods long enough for --freq-resolution (about 1 / resolution), an FFT of the
next power of two samples, and the frames that fill it. Its signal holds 65536 samples: a
run whose FFT or window would need more is refused before it starts (the library would refuse
every frame). --frames must hold the window, the frame that returns the first result and the
--measured-frames after it; the refusal says how many that is.

COST
Measured on one x86-64 core (release build, shared with other work): about 22 to 34 ms of
processor time per megapixel per frame (more for larger frames), and about 10 MB of memory per
megapixel of --size; the pictures add about 2 to 3 s per megapixel once and 12 MB per megapixel.
--size 8192x8192 --frames 60 runs 51 frames in 115 s of processor time with 0.66 GB (--no-images),
or 258 s with 1.47 GB with the pictures. On a terminal, standard error shows the frames (or the
matrix's conditions) done and the time left; nothing is shown without one or with --json.

%s)",
               optionUsage().c_str(),
               tools::exitStatusHelp(
                   "libdeflicker could not be loaded (one built for another processor is named "
                   "as such, one cut short is refused before it is loaded) or lacks an entry "
                   "point, deflicker_init failed, a call into the library did not return within "
                   "--call-timeout, an output file or standard output could not be written, or "
                   "standard output was closed",
                   "an unknown option, a value that breaks its rule, options that do not fit "
                   "together (a detection window the library would refuse, too few --frames, "
                   "two outputs on one stream), a scene file that cannot be read or declares too "
                   "many pixels, or an output place that cannot serve (--out through a file or "
                   "not writable, --matrix-csv in a missing directory)")
                   .c_str());
}

}  // namespace flicker
