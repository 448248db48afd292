// Parsing of the command line.
#include "options.h"

#include <charconv>
#include <functional>
#include <numbers>
#include <string_view>
#include <vector>

#ifndef FLICKER_SIM_DEFAULT_LIBRARY
#define FLICKER_SIM_DEFAULT_LIBRARY "libdeflicker.so"
#endif

namespace flicker {

namespace {

constexpr uint32_t kMatrixFrameCap = 400;
constexpr uint32_t kMatrixMeasuredFrames = 30;
constexpr double kDefaultSupplyPhaseDeg = 30.0;

template <typename Number>
bool parseNumber(std::string_view text, Number* value) {
  const char* end = text.data() + text.size();
  const auto [stop, code] = std::from_chars(text.data(), end, *value);
  return code == std::errc() && stop == end;
}

bool parseList(std::string_view text, std::vector<double>* values) {
  values->clear();
  while (!text.empty()) {
    const size_t comma = text.find(',');
    double value = 0.0;
    if (!parseNumber(text.substr(0, comma), &value)) return false;
    values->push_back(value);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return !values->empty();
}

// "AxB" into two numbers.
template <typename Number>
bool parsePair(std::string_view text, Number* first, Number* second) {
  const size_t x = text.find('x');
  return x != std::string_view::npos && parseNumber(text.substr(0, x), first) &&
         parseNumber(text.substr(x + 1), second);
}

struct ParseState {
  Options* options;
  bool frames_given = false;
  bool measured_given = false;
};

using Handler = std::function<bool(ParseState&, std::string_view)>;

struct OptionSpec {
  const char* name;
  bool takes_value;
  Handler handle;
};

Scenario& scenarioOf(ParseState& state) {
  return state.options->scenario;
}

const std::vector<OptionSpec>& optionSpecs() {
  static const std::vector<OptionSpec> specs = {
      {"--help", false, [](ParseState& s, std::string_view) { return s.options->help = true; }},
      {"--scene", true,
       [](ParseState& s, std::string_view v) { return !(scenarioOf(s).scene_png = v).empty(); }},
      {"--mains", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).lamp.supply_hz);
       }},
      {"--depth", true,
       [](ParseState& s, std::string_view v) { return parseNumber(v, &scenarioOf(s).lamp.depth); }},
      {"--mains-phase", true,
       [](ParseState& s, std::string_view v) {
         double degrees = 0.0;
         if (!parseNumber(v, &degrees)) return false;
         scenarioOf(s).lamp.phase_rad = degrees * std::numbers::pi / 180.0;
         return true;
       }},
      {"--size", true,
       [](ParseState& s, std::string_view v) {
         return parsePair(v, &scenarioOf(s).width, &scenarioOf(s).height);
       }},
      {"--fps", true,
       [](ParseState& s, std::string_view v) { return parseNumber(v, &scenarioOf(s).frame_rate); }},
      {"--exposure-us", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).exposure_us);
       }},
      {"--readout-share", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).readout_share);
       }},
      {"--line-time-us", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).line_time_us);
       }},
      {"--grid", true,
       [](ParseState& s, std::string_view v) {
         return parsePair(v, &scenarioOf(s).grid_rows, &scenarioOf(s).grid_columns);
       }},
      {"--noise", true,
       [](ParseState& s, std::string_view v) {
         double scale = 0.0;
         if (!parseNumber(v, &scale) || scale < 0.0) return false;
         scenarioOf(s).noise.read_dn = NoiseModel{}.read_dn * scale;
         scenarioOf(s).noise.shot_gain = NoiseModel{}.shot_gain * scale;
         return true;
       }},
      {"--seed", true,
       [](ParseState& s, std::string_view v) { return parseNumber(v, &scenarioOf(s).seed); }},
      {"--timestamp", true,
       [](ParseState& s, std::string_view v) {
         return parseTimestampConvention(v, &scenarioOf(s).convention);
       }},
      {"--library", true,
       [](ParseState& s, std::string_view v) { return !(s.options->library_path = v).empty(); }},
      {"--freq-resolution", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).library.freq_resolution_hz);
       }},
      {"--min-frames", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).library.min_frames);
       }},
      {"--result-param-count", true,
       [](ParseState& s, std::string_view v) {
         return parseNumber(v, &scenarioOf(s).library.result_param_count);
       }},
      {"--band-amplitude", true,
       [](ParseState& s, std::string_view v) {
         float value = 0.0f;
         if (!parseNumber(v, &value)) return false;
         scenarioOf(s).library.band_amplitude = value;
         return true;
       }},
      {"--gain-offset", true,
       [](ParseState& s, std::string_view v) {
         float value = 0.0f;
         if (!parseNumber(v, &value)) return false;
         scenarioOf(s).library.gain_offset = value;
         return true;
       }},
      {"--no-worker-wait", false,
       [](ParseState& s, std::string_view) {
         scenarioOf(s).wait_for_worker = false;
         return true;
       }},
      {"--frames", true,
       [](ParseState& s, std::string_view v) {
         s.frames_given = true;
         return parseNumber(v, &scenarioOf(s).frames);
       }},
      {"--measured-frames", true,
       [](ParseState& s, std::string_view v) {
         s.measured_given = true;
         return parseNumber(v, &scenarioOf(s).measured_frames);
       }},
      {"--out", true,
       [](ParseState& s, std::string_view v) { return !(s.options->out_dir = v).empty(); }},
      {"--no-images", false,
       [](ParseState& s, std::string_view) {
         s.options->images = false;
         return true;
       }},
      {"--image-frame", true,
       [](ParseState& s, std::string_view v) {
         uint32_t frame = 0;
         if (!parseNumber(v, &frame)) return false;
         scenarioOf(s).image_frame = frame;
         return true;
       }},
      {"--quiet-library", false,
       [](ParseState& s, std::string_view) {
         s.options->echo_library = false;
         return true;
       }},
      {"--matrix", false, [](ParseState& s, std::string_view) { return s.options->matrix = true; }},
      {"--matrix-csv", true,
       [](ParseState& s, std::string_view v) {
         return !(s.options->matrix_output.csv_path = v).empty();
       }},
      {"--matrix-mains", true,
       [](ParseState& s, std::string_view v) {
         return parseList(v, &s.options->axes.supplies_hz);
       }},
      {"--matrix-fps", true,
       [](ParseState& s, std::string_view v) {
         return parseList(v, &s.options->axes.frame_rates);
       }},
      {"--matrix-exposures-us", true,
       [](ParseState& s, std::string_view v) {
         return parseList(v, &s.options->axes.exposures_us);
       }},
      {"--matrix-readout", true,
       [](ParseState& s, std::string_view v) {
         return parseList(v, &s.options->axes.readout_shares);
       }},
      {"--library-log", false,
       [](ParseState& s, std::string_view) {
         return s.options->matrix_output.library_lines = true;
       }},
  };
  return specs;
}

const OptionSpec* findSpec(std::string_view name) {
  for (const OptionSpec& spec : optionSpecs()) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

void applyModeDefaults(ParseState& state) {
  Options& options = *state.options;
  if (options.matrix) {
    if (!state.frames_given) options.scenario.frames = kMatrixFrameCap;
    if (!state.measured_given) options.scenario.measured_frames = kMatrixMeasuredFrames;
  } else if (!options.scenario.image_frame && options.scenario.frames > 0) {
    options.scenario.image_frame = options.scenario.frames - 1;
  }
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  options->library_path = FLICKER_SIM_DEFAULT_LIBRARY;
  options->scenario.lamp.phase_rad = kDefaultSupplyPhaseDeg * std::numbers::pi / 180.0;
  ParseState state{options};
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    const OptionSpec* spec = findSpec(name);
    if (spec == nullptr) {
      *error = "unknown option " + std::string(name);
      return false;
    }
    std::string_view value;
    if (spec->takes_value) {
      if (i + 1 >= argc) {
        *error = std::string(name) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    if (!spec->handle(state, value)) {
      *error = "bad value for " + std::string(name) + ": " + std::string(value);
      return false;
    }
  }
  applyModeDefaults(state);
  return true;
}

void printUsage(FILE* out) {
  std::fprintf(out, R"(usage: flicker-sim [options]

Simulates a scene under a flickering lamp seen by a rolling-shutter sensor, runs every frame's
region statistics through libdeflicker (loaded at run time) and measures the banding before
compensation, with the library's gains and with the ideal 128-band gains.

Scene and lamp:
  --scene PNG              scene image, made grey and resampled to the sensor (default: built-in)
  --mains HZ               supply frequency of the lamp: 50 or 60 (mains; 100/120 Hz flicker),
                           90 (180 Hz flicker) (default 50)
  --depth D                modulation depth 0..1: the light dips to 1-D of its peak (default 0.5)
  --mains-phase DEG        supply phase at the simulation's start (default 30)
Sensor:
  --size WxH               pixels (default 384x256)
  --fps F                  frames per second (default 30)
  --exposure-us E          exposure of every row (default 4000)
  --readout-share S        readout time / frame period (default 0.6)
  --line-time-us T         line time; overrides --readout-share
  --grid RxC               statistics grid: rows x regions per row (default 64x16)
  --noise K                scale of the shot and read noise, 0 for none (default 1)
  --seed N                 noise seed (default 1)
  --timestamp NAME         what a frame's timestamp stands for: %s
                           (default readout-start: start of readout of the first row)
Library:
  --library PATH           libdeflicker to load (default %s)
  --freq-resolution HZ     freq_resolution_hz (default 2)
  --min-frames N           min_frames (default 2)
  --result-param-count N   result_param_count (default 2)
  --band-amplitude A       band_amplitude (default: from the lamp's depth)
  --gain-offset O          gain_offset (default: from the lamp's depth)
  --no-worker-wait         do not give the library's worker time between frames
Single run:
  --frames N               frames to simulate (default 60)
  --out DIR                directory for the images and the per-frame CSV (default flicker-sim-out)
  --no-images              write only the CSV
  --image-frame N          frame shown in the images (default: the last)
  --quiet-library          do not echo the library's output lines
Matrix mode:
  --matrix                 mains x frame rates x exposures x readout shares, one table row each
  --matrix-mains LIST      supply frequencies (default 50,60)
  --matrix-fps LIST        frame rates (default 15,25,30,60)
  --matrix-exposures-us LIST  exposures (default 1000,6000)
  --matrix-readout LIST    readout shares (default 0.25,0.9)
  --measured-frames N      frames measured after the first result (default 30)
  --frames N               most frames per case (default 400)
  --matrix-csv FILE        also write the table as CSV
  --library-log            echo the library's output lines
)",
               timestampConventionNames(), FLICKER_SIM_DEFAULT_LIBRARY);
}

}  // namespace flicker
