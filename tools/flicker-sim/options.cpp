// Parsing and checking of the command line.
#include "options.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <set>
#include <string_view>
#include <vector>

#include "light_model.h"
#include "matrix.h"

#ifndef FLICKER_SIM_DEFAULT_LIBRARY
#define FLICKER_SIM_DEFAULT_LIBRARY "libdeflicker.so"
#endif

namespace flicker {

namespace {

constexpr double kDefaultSupplyPhaseDeg = 30.0;
constexpr uint32_t kMostFrames = 100000;
constexpr int kMostPixels = 8192;
constexpr uint32_t kMostGridRows = 512;  // the library's limit of statistics rows

// Which runs an option belongs to.
enum class Mode { Any, Single, Matrix };

struct ParseState {
  Options* options;
  std::set<std::string_view> given;
};

using Handler = std::function<bool(ParseState&, std::string_view)>;

struct OptionSpec {
  const char* name;
  const char* rule;  // what the value must be; nullptr for an option without a value
  Mode mode;
  Handler handle;
};

// A finite number within [low, high]; with above_low the low end itself is refused.
struct Range {
  double low;
  double high;
  bool above_low = false;
};

bool readReal(std::string_view text, Range range, double* value) {
  double parsed = 0.0;
  const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (code != std::errc() || stop != text.data() + text.size() || !std::isfinite(parsed)) {
    return false;
  }
  if (parsed < range.low || parsed > range.high || (range.above_low && parsed == range.low)) {
    return false;
  }
  *value = parsed;
  return true;
}

bool readFloat(std::string_view text, Range range, std::optional<float>* value) {
  double parsed = 0.0;
  if (!readReal(text, range, &parsed)) return false;
  *value = static_cast<float>(parsed);
  return true;
}

template <typename Count>
bool readCount(std::string_view text, Count low, Count high, Count* value) {
  Count parsed{};
  const auto [stop, code] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (code != std::errc() || stop != text.data() + text.size() || parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

// "AxB" into two counts.
template <typename Count>
bool readPair(std::string_view text, Count low, Count high, Count* first, Count* second) {
  const size_t x = text.find('x');
  return x != std::string_view::npos && readCount(text.substr(0, x), low, high, first) &&
         readCount(text.substr(x + 1), low, high, second);
}

// A comma-separated list, each entry read by `read`.
template <typename Entry>
bool readList(std::string_view text, const std::function<bool(std::string_view, Entry*)>& read,
              std::vector<Entry>* entries) {
  entries->clear();
  while (!text.empty()) {
    const size_t comma = text.find(',');
    Entry entry{};
    if (!read(text.substr(0, comma), &entry)) return false;
    entries->push_back(entry);
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
    if (text.empty()) return false;
  }
  return !entries->empty();
}

bool readRealList(std::string_view text, Range range, std::vector<double>* values) {
  return readList<double>(
      text, [range](std::string_view item, double* value) { return readReal(item, range, value); },
      values);
}

bool readText(std::string_view text, std::string* value) {
  if (text.empty()) return false;
  *value = text;
  return true;
}

Scenario& scenarioOf(ParseState& state) {
  return state.options->scenario;
}

constexpr Range kSupply{0.0, 1000.0, true};
constexpr Range kFrameRate{0.0, 1000.0, true};
constexpr Range kReadoutShare{0.0, 1.0, true};

std::vector<OptionSpec> sceneAndLampSpecs() {
  return {
      {"--scene", "a PNG file", Mode::Any,
       [](ParseState& s, std::string_view v) { return readText(v, &scenarioOf(s).scene_png); }},
      {"--mains", "a frequency above 0 and at most 1000 Hz", Mode::Single,
       [](ParseState& s, std::string_view v) {
         return readReal(v, kSupply, &scenarioOf(s).lamp.supply_hz);
       }},
      {"--depth", "a number from 0 to 1", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readReal(v, {0.0, 1.0}, &scenarioOf(s).lamp.depth);
       }},
      {"--mains-phase", "an angle from -360 to 360 degrees", Mode::Any,
       [](ParseState& s, std::string_view v) {
         double degrees = 0.0;
         if (!readReal(v, {-360.0, 360.0}, &degrees)) return false;
         scenarioOf(s).lamp.phase_rad = degrees * std::numbers::pi / 180.0;
         return true;
       }},
  };
}

std::vector<OptionSpec> sensorSpecs() {
  return {
      {"--size", "WxH with W from 1 and H from 2, each at most 8192 pixels", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readPair(v, 1, kMostPixels, &scenarioOf(s).width, &scenarioOf(s).height) &&
                scenarioOf(s).height >= 2;
       }},
      {"--fps", "a frame rate above 0 and at most 1000", Mode::Single,
       [](ParseState& s, std::string_view v) {
         return readReal(v, kFrameRate, &scenarioOf(s).frame_rate);
       }},
      {"--exposure-us", "a time above 0 and at most 1000000 us", Mode::Single,
       [](ParseState& s, std::string_view v) {
         return readReal(v, {0.0, 1e6, true}, &scenarioOf(s).exposure_us);
       }},
      {"--readout-share", "a share above 0 and at most 1", Mode::Single,
       [](ParseState& s, std::string_view v) {
         return readReal(v, kReadoutShare, &scenarioOf(s).readout_share);
       }},
      {"--line-time-us", "a time above 0 and at most 100000 us", Mode::Single,
       [](ParseState& s, std::string_view v) {
         return readReal(v, {0.0, 1e5, true}, &scenarioOf(s).line_time_us);
       }},
      {"--grid", "RxC with R from 1 to 512 rows and C from 1 regions per row", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readPair(v, 1u, static_cast<uint32_t>(kMostPixels), &scenarioOf(s).grid_rows,
                         &scenarioOf(s).grid_columns) &&
                scenarioOf(s).grid_rows <= kMostGridRows;
       }},
      {"--noise", "a scale from 0 to 100", Mode::Any,
       [](ParseState& s, std::string_view v) {
         double scale = 0.0;
         if (!readReal(v, {0.0, 100.0}, &scale)) return false;
         scenarioOf(s).noise.read_dn = NoiseModel{}.read_dn * scale;
         scenarioOf(s).noise.shot_gain = NoiseModel{}.shot_gain * scale;
         return true;
       }},
      {"--seed", "a whole number from 0", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readCount<uint64_t>(v, 0, UINT64_MAX, &scenarioOf(s).seed);
       }},
      {"--timestamp", "one of readout-start, exposure-start, mid-exposure, readout-end", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return parseTimestampConvention(v, &scenarioOf(s).convention);
       }},
  };
}

std::vector<OptionSpec> librarySpecs() {
  return {
      {"--library", "a file name", Mode::Any,
       [](ParseState& s, std::string_view v) { return readText(v, &s.options->library_path); }},
      {"--freq-resolution", "a frequency above 0 and at most 10000 Hz", Mode::Any,
       [](ParseState& s, std::string_view v) {
         double hz = 0.0;
         if (!readReal(v, {0.0, 10000.0, true}, &hz)) return false;
         scenarioOf(s).library.freq_resolution_hz = static_cast<float>(hz);
         return true;
       }},
      {"--min-frames", "a whole number from 0 to 1000", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readCount(v, 0u, 1000u, &scenarioOf(s).library.min_frames);
       }},
      {"--result-param-count", "2, 3 or 4", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readCount(v, 2u, 4u, &scenarioOf(s).library.result_param_count);
       }},
      {"--amplitude-model", "exposure or lamp", Mode::Any,
       [](ParseState& s, std::string_view v) {
         const std::optional<AmplitudeModel> model = parseAmplitudeModel(v);
         if (model) scenarioOf(s).library.amplitude_model = *model;
         return model.has_value();
       }},
      {"--band-amplitude", "a number from 0 to 10", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readFloat(v, {0.0, 10.0}, &scenarioOf(s).library.band_amplitude);
       }},
      {"--gain-offset", "a number from 0 to 10", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readFloat(v, {0.0, 10.0}, &scenarioOf(s).library.gain_offset);
       }},
      {"--no-worker-wait", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) {
         scenarioOf(s).wait_for_worker = false;
         return true;
       }},
  };
}

std::vector<OptionSpec> runSpecs() {
  return {
      {"--frames", "a whole number from 1 to 100000", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readCount(v, 1u, kMostFrames, &scenarioOf(s).frames);
       }},
      {"--measured-frames", "a whole number from 1 to 100000", Mode::Any,
       [](ParseState& s, std::string_view v) {
         return readCount(v, 1u, kMostFrames, &scenarioOf(s).measured_frames);
       }},
      {"--out", "a directory name", Mode::Any,
       [](ParseState& s, std::string_view v) { return readText(v, &s.options->out_dir); }},
      {"--no-images", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) { return !(s.options->images = false); }},
      {"--image-frame", "a frame number from 0", Mode::Single,
       [](ParseState& s, std::string_view v) {
         uint32_t frame = 0;
         if (!readCount(v, 0u, kMostFrames, &frame)) return false;
         scenarioOf(s).image_frame = frame;
         return true;
       }},
      {"--quiet-library", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) { return !(s.options->echo_library = false); }},
      {"--json", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) { return s.options->json = true; }},
      {"--help", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) { return s.options->help = true; }},
  };
}

std::vector<OptionSpec> matrixSpecs() {
  return {
      {"--matrix", nullptr, Mode::Any,
       [](ParseState& s, std::string_view) { return s.options->matrix = true; }},
      {"--matrix-csv", "a file name", Mode::Matrix,
       [](ParseState& s, std::string_view v) { return readText(v, &s.options->matrix_csv); }},
      {"--matrix-mains", "a list of frequencies above 0 and at most 1000 Hz", Mode::Matrix,
       [](ParseState& s, std::string_view v) {
         return readRealList(v, kSupply, &s.options->axes.supplies_hz);
       }},
      {"--matrix-fps", "a list of frame rates above 0 and at most 1000", Mode::Matrix,
       [](ParseState& s, std::string_view v) {
         return readRealList(v, kFrameRate, &s.options->axes.frame_rates);
       }},
      {"--matrix-exposures-us", "a list of times above 0 us, 'period' or 'Nperiod'", Mode::Matrix,
       [](ParseState& s, std::string_view v) {
         return readList<ExposureEntry>(v, parseExposureEntry, &s.options->axes.exposures);
       }},
      {"--matrix-readout", "a list of shares above 0 and at most 1", Mode::Matrix,
       [](ParseState& s, std::string_view v) {
         return readRealList(v, kReadoutShare, &s.options->axes.readout_shares);
       }},
      {"--library-log", nullptr, Mode::Matrix,
       [](ParseState& s, std::string_view) { return s.options->echo_library = true; }},
  };
}

const std::vector<OptionSpec>& optionSpecs() {
  static const std::vector<OptionSpec> specs = [] {
    std::vector<OptionSpec> all;
    for (auto&& group :
         {sceneAndLampSpecs(), sensorSpecs(), librarySpecs(), runSpecs(), matrixSpecs()}) {
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return specs;
}

const OptionSpec* findSpec(std::string_view name) {
  for (const OptionSpec& spec : optionSpecs()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

std::string modeProblem(const ParseState& state) {
  const bool matrix = state.options->matrix;
  for (std::string_view name : state.given) {
    const Mode mode = findSpec(name)->mode;
    if (mode == Mode::Single && matrix) {
      return std::string(name) + " applies to a single run; with --matrix use the --matrix-* lists";
    }
    if (mode == Mode::Matrix && !matrix) return std::string(name) + " applies only with --matrix";
  }
  return "";
}

std::string frameCountProblem(const Scenario& scenario) {
  if (scenario.image_frame && *scenario.image_frame >= scenario.frames) {
    return "--image-frame must be one of the run's frames, 0 to " +
           std::to_string(scenario.frames - 1) + " (--frames)";
  }
  return "";
}

std::string scenarioProblem(const Options& options) {
  if (!options.matrix) return checkScenario(options.scenario);
  for (const MatrixCase& matrixCase : matrixCases(options.scenario, options.axes)) {
    const std::string problem = checkScenario(matrixCase.scenario);
    if (!problem.empty()) {
      return "matrix case " + conditionLabel(matrixCase.scenario) + ": " + problem;
    }
  }
  return "";
}

// Output places that can never be written: refused before any frame is simulated.
std::string outputProblem(const Options& options) {
  struct stat info {};
  if (stat(options.out_dir.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
    return "--out " + options.out_dir + ": not a directory";
  }
  if (!options.matrix_csv.empty() && stat(options.matrix_csv.c_str(), &info) == 0 &&
      !S_ISREG(info.st_mode)) {
    return "--matrix-csv " + options.matrix_csv + ": not a regular file";
  }
  return "";
}

std::string combinationProblem(const ParseState& state) {
  for (const std::string& problem : {modeProblem(state), frameCountProblem(state.options->scenario),
                                     outputProblem(*state.options)}) {
    if (!problem.empty()) return problem;
  }
  return scenarioProblem(*state.options);
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  options->library_path = FLICKER_SIM_DEFAULT_LIBRARY;
  options->scenario.lamp.phase_rad = kDefaultSupplyPhaseDeg * std::numbers::pi / 180.0;
  ParseState state{options, {}};
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    const OptionSpec* spec = findSpec(name);
    if (spec == nullptr) {
      *error = "unknown option " + std::string(name);
      return false;
    }
    std::string_view value;
    if (spec->rule != nullptr) {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value: " + spec->rule;
        return false;
      }
      value = argv[++i];
    }
    if (!spec->handle(state, value)) {
      *error = std::string(name) + " " + std::string(value) + ": must be " + spec->rule;
      return false;
    }
    state.given.insert(spec->name);
  }
  if (options->help) return true;
  if (options->json) options->echo_library = false;
  if (options->matrix && !state.given.contains("--library-log")) options->echo_library = false;
  *error = combinationProblem(state);
  return error->empty();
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
Matrix mode (mains x frame rates x exposures x readout shares, one condition each; a table with
a summary, matrix.png in --out):
  --matrix                 run the matrix instead of a single run
  --matrix-mains LIST      supply frequencies (default 50,60)
  --matrix-fps LIST        frame rates (default 15,25,30,60)
  --matrix-exposures-us LIST  exposures in us; 'period' is one flicker period of each supply,
                           'Nperiod' N of them (default 1000,6000,period)
  --matrix-readout LIST    readout shares (default 0.25,0.6,0.9)
  --matrix-csv FILE        also write the table as CSV
  --library-log            echo the library's output lines
Summary of the matrix: helped = change_db below -1 dB, harmed = above +1 dB, neutral = between
(a condition without flicker is never counted as helped).

Exit status: 0 done; 1 the library (or the system) failed: it could not be loaded, lacks an
entry point, deflicker_init failed, or a file could not be written; 2 bad input: an unknown
option, a value that breaks its rule, options that do not fit together, an unreadable scene.
)",
               timestampConventionNames(), FLICKER_SIM_DEFAULT_LIBRARY);
}

}  // namespace flicker
