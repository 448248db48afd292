// Parsing and checking of the command line, on the tools' shared rules: unknown options, missing
// values and repeated options are refused by the shared parser; every value is then read by its
// option's rule here, and the options together are checked against the mode and each other.
#include "options.h"

#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

#include "light_model.h"
#include "matrix.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"

#ifndef FLICKER_SIM_DEFAULT_LIBRARY
// The default library name can be set when building by defining this macro.
#define FLICKER_SIM_DEFAULT_LIBRARY "libdeflicker.so"
#endif

namespace flicker {

namespace {

using tools::UsageError;

// In degrees; parseOptions converts it to radians, as --mains-phase does with its value.
constexpr double kDefaultSupplyPhaseDeg = 30.0;
constexpr uint32_t kMostFrames = 100000;
constexpr uint32_t kMostPixels = 8192;
// Rows are limited here separately, while regions per row use the pixel limit.
constexpr uint32_t kMostGridRows = 512;  // the library's limit of statistics rows

// Which runs an option belongs to.
enum class Mode { Any, Single, Matrix };

// A finite number within [low, high]; with above_low the low end itself is refused.
struct Range {
  double low;
  double high;
  bool above_low = false;

  // With kSupply {0, 1000, true}, 0 is refused and 1000 is accepted. NaN fails both comparisons
  // and is refused too.
  bool holds(double value) const {
    return value >= low && value <= high && !(above_low && value == low);
  }
};

// One option's value, read by the option's rule; every fault throws UsageError naming both.
class Value {
 public:
  // name_ is a string_view, so the name must outlive the Value; callers pass the option table's
  // string literals.
  Value(std::string_view name, const char* rule, std::string text)
      : name_(name), rule_(rule), text_(std::move(text)) {}

  // An empty value is refused here, so options that take a name never receive "".
  const std::string& text() const {
    if (text_.empty()) refuse();
    return text_;
  }

  double real(Range range) const { return realOf(text_, range); }

  template <typename Count>
  Count count(Count low, Count high) const {
    return countOf(text_, low, high);
  }

  // "AxB" into two counts.
  template <typename Count>
  std::pair<Count, Count> pair(Count low, Count high) const {
    // Splits at the first 'x': "384x256" gives 384 and 256. Text without 'x' is refused, and each
    // part is checked against [low, high].
    const size_t x = text_.find('x');
    if (x == std::string::npos) refuse();
    return {countOf(text_.substr(0, x), low, high), countOf(text_.substr(x + 1), low, high)};
  }

  // A comma-separated list, each entry read by `read`.
  template <typename Entry>
  std::vector<Entry> list(const std::function<Entry(const std::string&)>& read) const {
    // Splits at every comma, and each item goes to `read`. For "50,60" the first comma is at 2,
    // giving "50", then start is 3. Since there is no further comma, substr with npos - start
    // takes the rest, "60". An empty item, as in "1,,2", is passed on to `read` as "".
    std::vector<Entry> entries;
    size_t start = 0;
    for (;;) {
      const size_t comma = text_.find(',', start);
      entries.push_back(read(text_.substr(start, comma - start)));
      if (comma == std::string::npos) return entries;
      start = comma + 1;
    }
  }

  std::vector<double> reals(Range range) const {
    return list<double>([&](const std::string& item) { return realOf(item, range); });
  }

  // The message names the option, its text and its rule, for example: --fps "0": must be a frame
  // rate above 0 and at most 1000.
  [[noreturn]] void refuse() const {
    throw UsageError(std::string(name_) + " \"" + text_ + "\": must be " + rule_);
  }

 private:
  // Parses first and then checks the range; both faults end in the same refusal.
  double realOf(const std::string& text, Range range) const {
    const double value = parseOrRefuse([&] { return tools::parseFiniteNumber(text, name_); });
    if (!range.holds(value)) refuse();
    return value;
  }

  template <typename Count>
  Count countOf(const std::string& text, Count low, Count high) const {
    using Wide = std::conditional_t<(sizeof(Count) > 4), uint64_t, uint32_t>;
    const auto value = parseOrRefuse([&] { return tools::parseWholeNumber<Wide>(text, name_); });
    if (value < static_cast<Wide>(low) || value > static_cast<Wide>(high)) refuse();
    return static_cast<Count>(value);
  }

  // The shared parsers say what the text is not; the refusal here also says what it must be.
  template <typename Parse>
  auto parseOrRefuse(Parse parse) const -> decltype(parse()) {
    try {
      return parse();
    } catch (const UsageError&) {
      refuse();
    }
  }

  std::string_view name_;
  const char* rule_;
  std::string text_;
};

using Apply = std::function<void(Options&, const Value&)>;

// A null rule marks a flag without a value; commandLineSpecs derives from it whether the shared
// parser expects a value.
struct FlickerOption {
  const char* name;
  const char* rule;  // what the value must be; nullptr for an option without a value
  Mode mode;
  Apply apply;
};

// Shared by the single-run options and the matrix lists, so a frequency, rate or share is accepted
// the same way in both modes.
constexpr Range kSupply{0.0, 1000.0, true};
constexpr Range kFrameRate{0.0, 1000.0, true};
constexpr Range kReadoutShare{0.0, 1.0, true};

std::vector<FlickerOption> sceneAndLampOptions() {
  return {
      {"--scene", "a PNG file", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.scene_png = v.text(); }},
      {"--mains", "a frequency above 0 and at most 1000 Hz", Mode::Single,
       [](Options& o, const Value& v) { o.scenario.lamp.supply_hz = v.real(kSupply); }},
      {"--depth", "a number from 0 to 1", Mode::Any,
       [](Options& o, const Value& v) {
         o.scenario.lamp.depth = v.real({0.0, 1.0});
       }},
      {"--mains-phase", "an angle from -360 to 360 degrees", Mode::Any,
       [](Options& o, const Value& v) {
         // Kept in radians; -360 to 360 degrees gives -2π to 2π.
         o.scenario.lamp.phase_rad = v.real({-360.0, 360.0}) * std::numbers::pi / 180.0;
       }},
  };
}

std::vector<FlickerOption> sensorOptions() {
  return {
      {"--size", "WxH with W from 1 and H from 2, each at most 8192 pixels", Mode::Any,
       [](Options& o, const Value& v) {
         // Both dimensions are limited to 1..8192 by pair. Height is then also refused below 2,
         // while width may be 1.
         const auto [width, height] = v.pair(1u, kMostPixels);
         if (height < 2) v.refuse();
         o.scenario.width = static_cast<int>(width);
         o.scenario.height = static_cast<int>(height);
       }},
      {"--fps", "a frame rate above 0 and at most 1000", Mode::Single,
       [](Options& o, const Value& v) { o.scenario.frame_rate = v.real(kFrameRate); }},
      {"--exposure-us", "a time above 0 and at most 1000000 us", Mode::Single,
       [](Options& o, const Value& v) {
         o.scenario.exposure_us = v.real({0.0, 1e6, true});
       }},
      {"--readout-share", "a share above 0 and at most 1", Mode::Single,
       [](Options& o, const Value& v) { o.scenario.readout_share = v.real(kReadoutShare); }},
      {"--line-time-us", "a time above 0 and at most 100000 us", Mode::Single,
       [](Options& o, const Value& v) {
         o.scenario.line_time_us = v.real({0.0, 1e5, true});
       }},
      {"--grid", "RxC with R from 1 to 512 rows and C from 1 regions per row", Mode::Any,
       [](Options& o, const Value& v) {
         // Columns share the pixel limit; rows are checked again against the library's 512.
         const auto [rows, columns] = v.pair(1u, kMostPixels);
         if (rows > kMostGridRows) v.refuse();
         o.scenario.grid_rows = rows;
         o.scenario.grid_columns = columns;
       }},
      {"--noise", "a scale from 0 to 100", Mode::Any,
       [](Options& o, const Value& v) {
         // Scales both default noise terms by the same factor: 2 doubles them and 0 removes all
         // noise.
         const double scale = v.real({0.0, 100.0});
         o.scenario.noise.read_dn = NoiseModel{}.read_dn * scale;
         o.scenario.noise.shot_gain = NoiseModel{}.shot_gain * scale;
       }},
      {"--seed", "a whole number from 0", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.seed = v.count<uint64_t>(0, UINT64_MAX); }},
      {"--timestamp", "one of readout-start, exposure-start, mid-exposure, readout-end", Mode::Any,
       [](Options& o, const Value& v) {
         if (!parseTimestampConvention(v.text(), &o.scenario.convention)) v.refuse();
       }},
  };
}

std::vector<FlickerOption> libraryOptions() {
  return {
      {"--library", "a file name", Mode::Any,
       [](Options& o, const Value& v) { o.library_path = v.text(); }},
      {"--freq-resolution", "a frequency above 0 and at most 10000 Hz", Mode::Any,
       [](Options& o, const Value& v) {
         // Range-checked as a double, then stored as float.
         o.scenario.library.freq_resolution_hz = static_cast<float>(v.real({0.0, 1e4, true}));
       }},
      {"--min-frames", "a whole number from 0 to 1000", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.library.min_frames = v.count(0u, 1000u); }},
      {"--result-param-count", "2, 3 or 4", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.library.result_param_count = v.count(2u, 4u); }},
      {"--amplitude-model", "exposure or lamp", Mode::Any,
       [](Options& o, const Value& v) {
         const std::optional<AmplitudeModel> model = parseAmplitudeModel(v.text());
         if (!model) v.refuse();
         o.scenario.library.amplitude_model = *model;
       }},
      {"--band-amplitude", "a number from 0 to 10", Mode::Any,
       [](Options& o, const Value& v) {
         o.scenario.library.band_amplitude = static_cast<float>(v.real({0.0, 10.0}));
       }},
      {"--gain-offset", "a number from 0 to 10", Mode::Any,
       [](Options& o, const Value& v) {
         o.scenario.library.gain_offset = static_cast<float>(v.real({0.0, 10.0}));
       }},
      {"--no-worker-wait", nullptr, Mode::Any,
       [](Options& o, const Value&) { o.scenario.wait_for_worker = false; }},
  };
}

std::vector<FlickerOption> runOptions() {
  return {
      {"--frames", "a whole number from 1 to 100000", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.frames = v.count(1u, kMostFrames); }},
      {"--measured-frames", "a whole number from 1 to 100000", Mode::Any,
       [](Options& o, const Value& v) { o.scenario.measured_frames = v.count(1u, kMostFrames); }},
      {"--out", "a directory name", Mode::Any,
       [](Options& o, const Value& v) { o.out_dir = v.text(); }},
      {"--no-images", nullptr, Mode::Any, [](Options& o, const Value&) { o.images = false; }},
      {"--image-frame", "a frame number from 0", Mode::Single,
       [](Options& o, const Value& v) { o.scenario.image_frame = v.count(0u, kMostFrames); }},
      {"--quiet-library", nullptr, Mode::Any,
       [](Options& o, const Value&) { o.echo_library = false; }},
      {"--json", nullptr, Mode::Any, [](Options& o, const Value&) { o.json = true; }},
  };
}

std::vector<FlickerOption> matrixOptions() {
  return {
      {"--matrix", nullptr, Mode::Any, [](Options& o, const Value&) { o.matrix = true; }},
      {"--matrix-csv", "a file name", Mode::Matrix,
       [](Options& o, const Value& v) { o.matrix_csv = v.text(); }},
      {"--matrix-mains", "a list of frequencies above 0 and at most 1000 Hz", Mode::Matrix,
       [](Options& o, const Value& v) { o.axes.supplies_hz = v.reals(kSupply); }},
      {"--matrix-fps", "a list of frame rates above 0 and at most 1000", Mode::Matrix,
       [](Options& o, const Value& v) { o.axes.frame_rates = v.reals(kFrameRate); }},
      {"--matrix-exposures-us", "a list of times above 0 us, 'period' or 'Nperiod'", Mode::Matrix,
       [](Options& o, const Value& v) {
         // The first entry that does not parse refuses the whole value, naming the full list.
         o.axes.exposures = v.list<ExposureEntry>([&](const std::string& item) {
           ExposureEntry entry;
           if (!parseExposureEntry(item, &entry)) v.refuse();
           return entry;
         });
       }},
      {"--matrix-readout", "a list of shares above 0 and at most 1", Mode::Matrix,
       [](Options& o, const Value& v) { o.axes.readout_shares = v.reals(kReadoutShare); }},
      {"--library-log", nullptr, Mode::Matrix,
       [](Options& o, const Value&) { o.echo_library = true; }},
  };
}

const std::vector<FlickerOption>& flickerOptions() {
  // Built once on first use from every group. findOption returns the first match, so names must
  // not repeat across groups.
  static const std::vector<FlickerOption> options = [] {
    std::vector<FlickerOption> all;
    for (auto&& group : {sceneAndLampOptions(), sensorOptions(), libraryOptions(), runOptions(),
                         matrixOptions()}) {
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return options;
}

const std::vector<tools::OptionSpec>& commandLineSpecs() {
  // Built once from the option table, so the shared parser accepts exactly the names listed here.
  static const std::vector<tools::OptionSpec> specs = [] {
    std::vector<tools::OptionSpec> all;
    for (const FlickerOption& option : flickerOptions()) {
      all.push_back(tools::OptionSpec{option.name, option.rule != nullptr});
    }
    return all;
  }();
  return specs;
}

// Linear search; gives nullptr for names not in the table.
const FlickerOption* findOption(std::string_view name) {
  for (const FlickerOption& option : flickerOptions()) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Refuses single-run options alongside --matrix, and matrix-only ones without it. Mode::Any passes
// in both.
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
  // The frame must be one the run reaches: with 400 frames, 0 to 399.
  if (scenario.image_frame && *scenario.image_frame >= scenario.frames) {
    throw UsageError("--image-frame " + std::to_string(*scenario.image_frame) +
                     ": must be one of the run's frames, 0 to " +
                     std::to_string(scenario.frames - 1) + " (--frames)");
  }
}

// In matrix mode every combination of the axes is checked, so a bad case is refused while parsing,
// labelled with its condition.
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

// Defaults are set before the options are applied, so --library and --mains-phase override them.
// Help and version return before any further check. Options are applied in the order givenOptions
// yields, and the mode and cross checks run only once all values are in.
Options parseOptions(const std::vector<std::string>& args) {
  const tools::CommandLine line = tools::parseCommandLine(args, commandLineSpecs());
  Options options;
  options.library_path = FLICKER_SIM_DEFAULT_LIBRARY;
  options.scenario.lamp.phase_rad = kDefaultSupplyPhaseDeg * std::numbers::pi / 180.0;
  options.help = line.wantsHelp();
  options.version = line.wantsVersion();
  if (options.help || options.version) return options;
  if (!line.positionals().empty()) {
    throw UsageError("flicker-sim takes no arguments besides options, not \"" +
                     line.positionals().front() + "\"");
  }
  for (const std::string& name : line.givenOptions()) {
    // Not null: the shared parser admits only names from the table, and --help and --version have
    // already returned above.
    const FlickerOption& option = *findOption(name);
    // A flag gets "" as its value, which its apply never reads.
    option.apply(options, Value(option.name, option.rule, line.value(name).value_or("")));
  }
  checkMode(line, options.matrix);
  // --json turns the echo off even when --library-log is given, because this line runs first and
  // the next one never turns the echo on.
  if (options.json) options.echo_library = false;
  // In matrix mode the library's lines are echoed only with --library-log.
  if (options.matrix && !line.has("--library-log")) options.echo_library = false;
  checkImageFrame(options.scenario);
  checkScenarios(options);
  return options;
}

// The text is a printf format with three %s conversions: the timestamp names, the default library
// and the exit status help. Any other % in the text would be read as a conversion.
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

Scene and lamp:
  --scene PNG              scene image, made grey and resampled to the sensor (default: built-in)
  --mains HZ               supply frequency of the lamp: 50 or 60 (mains; 100/120 Hz flicker),
                           90 (180 Hz flicker) (default 50)
  --depth D                modulation depth 0..1: the light dips to 1-D of its peak (default 0.5)
  --mains-phase DEG        supply phase at the simulation's start, -360..360 (default 30)
Sensor:
  --size WxH               pixels (default 384x256)
  --fps F                  frames per second (default 30)
  --exposure-us E          exposure of every row, at most one frame period (default 4000)
  --readout-share S        readout time / frame period, above 0 and at most 1 (default 0.6)
  --line-time-us T         line time above 0; overrides --readout-share
  --grid RxC               statistics grid: rows (at most 512, dividing the sensor rows) x
                           regions per row (default 64x16)
  --noise K                scale of the shot and read noise, 0 for none (default 1)
  --seed N                 noise seed (default 1)
  --timestamp NAME         what a frame's timestamp stands for: %s
                           (default readout-start: start of readout of the first row)
Library configuration:
  --library PATH           libdeflicker to load (default %s)
  --freq-resolution HZ     freq_resolution_hz (default 2)
  --min-frames N           min_frames (default 2)
  --result-param-count N   result_param_count, 2..4 (default 2)
  --amplitude-model M      where band_amplitude and gain_offset come from (default exposure):
                             exposure  the light model offset + amplitude*|cos| fitted to the
                                       light a row integrates over its exposure
                             lamp      the lamp's own shape, whatever the exposure
  --band-amplitude A       band_amplitude, 0..10 (wins over the model)
  --gain-offset O          gain_offset, 0..10 (wins over the model)
  --no-worker-wait         do not give the library's worker time between frames
Run:
  --frames N               most frames to run (default 400)
  --measured-frames N      frames measured after the first result; the run then ends
                           (default 30)
  --out DIR                directory for the pictures and CSV files (default flicker-sim-out)
  --no-images              no pictures
  --image-frame N          single run: frame shown in the pictures (default: the last)
  --quiet-library          do not echo the library's output lines
  --json                   print one JSON object instead of the report (the library's lines
                           are not echoed)
  --help                   this text
  --version                the project version
Matrix mode (mains x frame rates x exposures x readout shares, one condition each; a table with
a summary, matrix.png in --out):
  --matrix                 run the matrix instead of a single run
  --matrix-mains LIST      supply frequencies (default 50,60)
  --matrix-fps LIST        frame rates (default 15,25,30,60)
  --matrix-exposures-us LIST  exposures in us; 'period' is one flicker period of each supply,
                           'Nperiod' N of them (default 1000,6000,period)
  --matrix-readout LIST    readout shares (default 0.25,0.6,0.9)
  --matrix-csv FILE        also write the table as CSV (a device such as /dev/stdout will do)
  --library-log            echo the library's output lines
Summary of the matrix: helped = change_db below -1 dB, harmed = above +1 dB, neutral = between
(a condition without flicker is never counted as helped).

%s)",
               timestampConventionNames(), FLICKER_SIM_DEFAULT_LIBRARY,
               tools::exitStatusHelp(
                   "libdeflicker could not be loaded or lacks an entry point, deflicker_init "
                   "failed, or an output file could not be written",
                   "an unknown option, a value that breaks its rule, options that do not fit "
                   "together, a scene file that cannot be read, or an output name that cannot be "
                   "one (--out through a file, --matrix-csv in a missing directory)")
                   .c_str());
}

}  // namespace flicker
