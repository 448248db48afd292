// The option table of flicker-sim and the usage made from it.
#include "option_table.h"

#include <algorithm>
#include <deque>
#include <numbers>
#include <set>
#include <utility>

#include "light_model.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/library_call.h"
#include "tool_common/shown_text.h"

#ifndef FLICKER_SIM_DEFAULT_LIBRARY
#define FLICKER_SIM_DEFAULT_LIBRARY "libdeflicker.so"
#endif

namespace flicker {

namespace {

using tools::UsageError;

// Upper bounds of --frames, --measured-frames and --image-frame.
constexpr uint32_t kMostFrames = 100000;
// Upper bound of each side in --size and of each part of --grid before the library applies its own
// range.
constexpr uint32_t kMostPixels = 8192;
constexpr double kLeastFrameRate = 1.0;
constexpr double kMostFrameRate = 1000.0;

// Dereferences the library's lookup without a check, so every name passed here must be a setting
// the library knows.
const DeflickerSettingInfo& streamSetting(const char* name) {
  return *deflicker_stream_setting_named(name);
}

// The supplies whose flicker the library labels (100, 120 and 180 Hz), as the stream's
// mains-frequency setting allows them: with any other the detection could never be judged
// locked.
bool isSupply(double hz) {
  return deflicker_stream_setting_accepts(&streamSetting("mains-frequency"), hz) != 0;
}

// Texts made from the settings live as long as the option table that points at them.
const char* kept(std::string text) {
  // A deque is used because push_back on it leaves earlier elements in place, so every pointer
  // handed out earlier stays valid. Being static, the texts last until the program ends, as the
  // static option table in optionSections does.
  static std::deque<std::string> texts;
  texts.push_back(std::move(text));
  return texts.back().c_str();
}

std::string ruleOf(const DeflickerSettingInfo& info) {
  // The first call, with no buffer, gives the rule's length. The second call writes into a string
  // of that length, and the size passed counts a terminating null, which goes into the slot that
  // std::string keeps after its characters.
  const int length = deflicker_stream_setting_rule(&info, nullptr, 0);
  std::string rule(static_cast<size_t>(length), '\0');
  deflicker_stream_setting_rule(&info, rule.data(), rule.size() + 1);
  return rule;
}

std::string valueText(const DeflickerSettingInfo& info, double value) {
  // A choice's value is an index into `choices`, a switch prints as on or off, and any other kind
  // prints with %g, so 4000 gives "4000" and 0.25 gives "0.25".
  if (info.kind == DEFLICKER_SETTING_CHOICE) return info.choices[static_cast<size_t>(value)].name;
  if (info.kind == DEFLICKER_SETTING_SWITCH) return value != 0.0 ? "on" : "off";
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The default of a setting as the usage shows it, or nullptr for one that is derived unless
// given.
const char* fallbackOf(const DeflickerSettingInfo& info) {
  // A setting whose fallback equals its automatic value is derived unless it is given, so the
  // usage shows the derived text instead of a default.
  if (info.fallback == info.automatic) return nullptr;
  return kept(valueText(info, info.fallback));
}

// An option that sets a stream setting: its rule, default and description are the setting's.
FlickerOption settingOption(const char* name, const char* metavar, const char* setting, Mode mode,
                            ApplyOption apply) {
  const DeflickerSettingInfo& info = streamSetting(setting);
  // Only a setting with a non-NaN automatic value gets a derived text, taken from the library's
  // automatic_meaning.
  const char* derived =
      std::isnan(info.automatic) ? nullptr : kept(std::string(info.automatic_meaning));
  // Every text that is built here is passed through kept, because FlickerOption holds plain
  // pointers. The help ends with the setting's own name in brackets, e.g. "(grid-subsample)".
  return FlickerOption{name,
                       metavar,
                       kept(ruleOf(info)),
                       fallbackOf(info),
                       derived,
                       kept(std::string(info.description) + " (" + info.name + ")"),
                       mode,
                       std::move(apply)};
}

// The option sets the stream's own setting.
FlickerOption streamOption(const char* name, const char* metavar, const char* setting) {
  const DeflickerSettingInfo* info = &streamSetting(setting);
  // The lambda captures a pointer into the library's setting table and writes the value straight
  // into the scenario's stream settings. v.setting has already refused any value outside the
  // setting's range or its accepts test.
  return settingOption(name, metavar, setting, Mode::Any, [info](Options& o, const OptionValue& v) {
    deflicker_stream_setting_set(&o.scenario.stream, info, v.setting(*info));
  });
}

// The shared parsers say what the text is not; the refusal here also says what it must be.
template <typename Parse>
auto parsedOrRefused(const OptionValue& value, Parse parse) -> decltype(parse()) {
  // A UsageError from the shared parser is replaced by refuse(), whose message also states the
  // option's rule. refuse() always throws, so control never reaches the end of the function
  // without a return.
  try {
    return parse();
  } catch (const UsageError&) {
    value.refuse();
  }
}

}  // namespace

OptionValue::OptionValue(std::string_view name, const char* rule, std::string text)
    : name_(name), rule_(rule), text_(std::move(text)) {}

const std::string& OptionValue::text() const {
  // An empty value is refused with the rule, so an option that reads text() never receives an
  // empty string.
  if (text_.empty()) refuse();
  return text_;
}

double OptionValue::realOf(const std::string& text, double low, double high, bool above_low) const {
  const double value =
      parsedOrRefused(*this, [&] { return tools::parseFiniteNumber(text, name_); });
  // The test is negated so that NaN is also refused. above_low makes the low end exclusive:
  // --readout-share 0 is refused while 1 is accepted.
  if (!(value >= low && value <= high) || (above_low && value == low)) refuse();
  return value;
}

uint32_t OptionValue::countOf(const std::string& text, uint32_t low, uint32_t high) const {
  const uint32_t value =
      parsedOrRefused(*this, [&] { return tools::parseWholeNumber<uint32_t>(text, name_); });
  // Both ends are inclusive, e.g. --call-timeout accepts 1 and the upper bound itself.
  if (value < low || value > high) refuse();
  return value;
}

double OptionValue::real(double low, double high, bool above_low) const {
  return realOf(text_, low, high, above_low);
}

uint32_t OptionValue::count(uint32_t low, uint32_t high) const {
  return countOf(text_, low, high);
}

uint64_t OptionValue::wideCount() const {
  return parsedOrRefused(*this, [&] { return tools::parseWholeNumber<uint64_t>(text_, name_); });
}

std::pair<uint32_t, uint32_t> OptionValue::pair(uint32_t low, uint32_t high) const {
  // Splits at the first 'x', so "384x256" gives 384 and 256, each checked against the same bounds.
  // A value without any 'x' is refused before parsing.
  const size_t x = text_.find('x');
  if (x == std::string::npos) refuse();
  return {countOf(text_.substr(0, x), low, high), countOf(text_.substr(x + 1), low, high)};
}

// A choice maps to its index and a switch maps to 1 or 0, and each returns or refuses inside its
// case; refuse() throws, so neither case falls through. Counts and reals are first checked against
// the setting's minimum and maximum.
double OptionValue::setting(const DeflickerSettingInfo& info) const {
  double value = 0.0;
  switch (info.kind) {
    case DEFLICKER_SETTING_CHOICE:
      for (uint32_t i = 0; i < info.choice_count; ++i) {
        if (text() == info.choices[i].name) return i;
      }
      refuse();
    case DEFLICKER_SETTING_SWITCH:
      if (text() == "on") return 1.0;
      if (text() == "off") return 0.0;
      refuse();
    case DEFLICKER_SETTING_COUNT:
      value = count(static_cast<uint32_t>(info.minimum), static_cast<uint32_t>(info.maximum));
      break;
    default:
      value = real(info.minimum, info.maximum);
      break;
  }
  // This is the library's own acceptance test, which can be narrower than minimum to maximum; the
  // mains-frequency setting, for example, accepts only some values in its range.
  if (!deflicker_stream_setting_accepts(&info, value)) refuse();
  return value;
}

std::vector<std::string> OptionValue::items() const {
  // Splits at every comma and keeps empty entries. Example for "a,,b": comma at 1 gives "a", start
  // 2; comma at 2 gives "", start 3; no comma is left, so substr(3) gives "b". An empty entry is
  // passed on to the item's parser like any other.
  std::vector<std::string> entries;
  size_t start = 0;
  for (;;) {
    const size_t comma = text_.find(',', start);
    entries.push_back(text_.substr(start, comma - start));
    if (comma == std::string::npos) return entries;
    start = comma + 1;
  }
}

std::vector<double> OptionValue::reals(double low, double high, bool above_low) const {
  std::vector<double> values;
  // Repeats are found among the parsed numbers, not the texts, and refuseRepeated names the item
  // that repeats, since each condition runs once.
  std::set<double> seen;
  for (const std::string& item : items()) {
    const double value = realOf(item, low, high, above_low);
    if (!seen.insert(value).second) refuseRepeated(item);
    values.push_back(value);
  }
  return values;
}

void OptionValue::refuse() const {
  std::string message(name_);
  message.append(" ").append(tools::quotedValue(text_)).append(": must be ").append(rule_);
  throw UsageError(message);
}

void OptionValue::refuseRepeated(const std::string& item) const {
  std::string message(name_);
  message.append(" ").append(tools::quotedValue(text_)).append(": ");
  message.append(tools::quotedValue(item)).append(" repeats an entry; each condition runs once");
  throw UsageError(message);
}

namespace {

OptionSection sceneAndLamp() {
  return {
      "Scene and lamp",
      {{"--scene", "PNG", "a PNG file of 1 to 8192 pixels on each side", nullptr,
        "the built-in test scene", "scene image, made grey and resampled to the sensor", Mode::Any,
        [](Options& o, const OptionValue& v) { o.scenario.scene_png = v.text(); }},
       {"--scene-motion", "M", "still, pan or cut", "still", nullptr,
        "still; pan: the scene moves down one row per frame; cut: it turns upside down in the "
        "middle of the measured frames",
        Mode::Any,
        [](Options& o, const OptionValue& v) {
          // parseSceneMotion gives no value for an unknown name, and refuse() throws before the
          // empty optional could be dereferenced.
          const std::optional<SceneMotion> motion = parseSceneMotion(v.text());
          if (!motion) v.refuse();
          o.scenario.motion = *motion;
        }},
       settingOption("--mains", "HZ", "mains-frequency", Mode::Single,
                     [](Options& o, const OptionValue& v) {
                       // The value is parsed against the stream's mains-frequency setting but
                       // stored as the lamp's supply, so the rule, default and help come from that
                       // setting.
                       o.scenario.lamp.mains_hz = v.setting(streamSetting("mains-frequency"));
                     }),
       settingOption("--depth", "D", "lamp-depth", Mode::Any,
                     [](Options& o, const OptionValue& v) {
                       o.scenario.lamp.depth = v.setting(streamSetting("lamp-depth"));
                     }),
       {"--mains-phase", "DEG", "an angle from -360 to 360 degrees", "30", nullptr,
        "supply phase at the simulation's start", Mode::Any, [](Options& o, const OptionValue& v) {
          // Degrees become radians: the default 30 gives pi/6, about 0.524.
          o.scenario.lamp.phase_rad = v.real(-360.0, 360.0) * std::numbers::pi / 180.0;
        }}}};
}

// "RxC": the stream's grid-rows and grid-columns in one value.
FlickerOption gridOption() {
  // The rule and the default are built from the library's ranges and fallbacks for both settings,
  // so the usage follows the loaded library's header.
  const DeflickerSettingInfo& rows = streamSetting("grid-rows");
  const DeflickerSettingInfo& columns = streamSetting("grid-columns");
  return FlickerOption{
      "--grid",
      "RxC",
      kept("RxC with R from " + valueText(rows, rows.minimum) + " to " +
           valueText(rows, rows.maximum) + " rows and C from " +
           valueText(columns, columns.minimum) + " to " + valueText(columns, columns.maximum) +
           " regions per row"),
      kept(valueText(rows, rows.fallback) + "x" + valueText(columns, columns.fallback)),
      nullptr,
      "statistics grid: rows (dividing the sensor rows) x regions per row (grid-rows, "
      "grid-columns)",
      Mode::Any,
      [](Options& o, const OptionValue& v) {
        // pair() only caps both parts at kMostPixels; each set call then applies the setting's own
        // range, and a non-zero return from either refuses the whole value.
        const auto [rowCount, columnCount] = v.pair(1u, kMostPixels);
        if (deflicker_stream_setting_set(&o.scenario.stream, &streamSetting("grid-rows"),
                                         rowCount) != 0 ||
            deflicker_stream_setting_set(&o.scenario.stream, &streamSetting("grid-columns"),
                                         columnCount) != 0) {
          v.refuse();
        }
      }};
}

OptionSection sensor() {
  return {
      "Sensor",
      {{"--size", "WxH", "WxH with W from 1 and H from 2, each at most 8192 pixels", "384x256",
        nullptr, "pixels", Mode::Any,
        [](Options& o, const OptionValue& v) {
          const auto [width, height] = v.pair(1u, kMostPixels);
          // A width of 1 is allowed, but the height must be at least 2 rows.
          if (height < 2) v.refuse();
          o.scenario.width = static_cast<int>(width);
          o.scenario.height = static_cast<int>(height);
        }},
       {"--fps", "F", "a frame rate from 1 to 1000", "30", nullptr, "frames per second",
        Mode::Single,
        [](Options& o, const OptionValue& v) {
          o.scenario.frame_rate = v.real(kLeastFrameRate, kMostFrameRate);
        }},
       {"--exposure-us", "E", "a time from 1 to 1000000 us", "4000", nullptr,
        "exposure of every row, at most one frame period", Mode::Single,
        [](Options& o, const OptionValue& v) {
          // The lower bound comes from light_model.h; the rule text states it as 1 us.
          o.scenario.exposure_us = v.real(kLeastExposureUs, 1e6);
        }},
       {"--readout-share", "S", "a share above 0 and at most 1", "0.6", nullptr,
        "readout time / frame period", Mode::Single,
        [](Options& o, const OptionValue& v) {
          o.scenario.readout_share = v.real(0.0, 1.0, true);
        }},
       {"--line-time-us", "T", "a time above 0 and at most 100000 us", nullptr,
        "from --readout-share", "line time; overrides --readout-share", Mode::Single,
        [](Options& o, const OptionValue& v) { o.scenario.line_time_us = v.real(0.0, 1e5, true); }},
       gridOption(),
       streamOption("--grid-subsample", "N", "grid-subsample"),
       {"--noise", "K", "a scale from 0 to 100", "1", nullptr,
        "scale of the shot and read noise, 0 for none", Mode::Any,
        [](Options& o, const OptionValue& v) {
          const double scale = v.real(0.0, 100.0);
          // Both noise terms scale linearly from kUnitNoise: --noise 2 doubles the read noise and
          // the shot gain, and 0 removes both.
          o.scenario.noise.read_dn = kUnitNoise.read_dn * scale;
          o.scenario.noise.shot_gain = kUnitNoise.shot_gain * scale;
        }},
       {"--seed", "N", "a whole number from 0", "1", nullptr, "noise seed", Mode::Any,
        [](Options& o, const OptionValue& v) { o.scenario.seed = v.wideCount(); }},
       {"--timestamp", "NAME", timestampConventionRule(), "readout-start", nullptr,
        "what a frame's timestamp stands for", Mode::Any, [](Options& o, const OptionValue& v) {
          if (!parseTimestampConvention(v.text(), &o.scenario.convention)) v.refuse();
        }}}};
}

// flicker-sim plays an ISP, which applies a frame's table to the next frame: its default is the
// stream's other choice.
FlickerOption applyToOption() {
  // Only the default and help text shown in the usage change here; the value itself is still
  // parsed and set through the stream's apply-to setting.
  FlickerOption option = streamOption("--apply-to", "FRAME", "apply-to");
  option.fallback = "next-frame";
  option.help = kept(std::string(option.help) +
                     "; flicker-sim plays an ISP and applies to the next frame by default");
  return option;
}

OptionSection libraryConfiguration() {
  return {
      "Library configuration",
      {{"--library", "PATH", "a file name", FLICKER_SIM_DEFAULT_LIBRARY, nullptr,
        "libdeflicker to load", Mode::Any,
        [](Options& o, const OptionValue& v) { o.library_path = v.text(); }},
       streamOption("--freq-resolution", "HZ", "freq-resolution"),
       streamOption("--min-frames", "N", "min-frames"),
       streamOption("--result-param-count", "N", "result-param-count"),
       streamOption("--amplitude-model", "M", "amplitude-model"),
       streamOption("--band-amplitude", "A", "band-amplitude"),
       streamOption("--gain-offset", "O", "gain-offset"),
       applyToOption(),
       streamOption("--align-phase", "on|off", "align-phase"),
       streamOption("--guard", "on|off", "guard"),
       streamOption("--flatten-scene", "on|off", "flatten-scene"),
       {"--call-timeout", "S", "a whole number of seconds from 1 to 3600", "30", nullptr,
        "longest a call into the library may take, loading included; one that takes longer ends "
        "the run with exit status 1 naming the entry point",
        Mode::Any,
        [](Options& o, const OptionValue& v) {
          // The upper bound is tools::kLongestCallDeadlineSeconds. The parsed count becomes whole
          // seconds.
          o.call_timeout = std::chrono::seconds(v.count(1, tools::kLongestCallDeadlineSeconds));
        }},
       {"--no-worker-wait", nullptr, nullptr, nullptr, nullptr,
        "do not wait for the library's worker after a frame that hands a window over", Mode::Any,
        [](Options& o, const OptionValue&) { o.scenario.wait_for_worker = false; }}}};
}

OptionSection run() {
  return {
      "Run",
      {{"--frames", "N", "a whole number from 1 to 100000", "400", nullptr,
        "most frames to run, enough for the detection window and the measured frames (DETECTION "
        "WINDOW below)",
        Mode::Any,
        [](Options& o, const OptionValue& v) { o.scenario.frames = v.count(1, kMostFrames); }},
       {"--measured-frames", "N", "a whole number from 1 to 100000", "30", nullptr,
        "frames measured after the first result; the run then ends", Mode::Any,
        [](Options& o, const OptionValue& v) {
          o.scenario.measured_frames = v.count(1, kMostFrames);
        }},
       {"--out", "DIR", "a directory name", "flicker-sim-out", nullptr,
        "directory for the pictures and CSV files", Mode::Any,
        [](Options& o, const OptionValue& v) { o.out_dir = v.text(); }},
       {"--no-images", nullptr, nullptr, nullptr, nullptr, "no pictures", Mode::Any,
        [](Options& o, const OptionValue&) { o.images = false; }},
       {"--image-frame", "N", "a frame number from 0", nullptr, "the last",
        "single run: frame shown in the pictures", Mode::Single,
        [](Options& o, const OptionValue& v) { o.scenario.image_frame = v.count(0, kMostFrames); }},
       {"--video", "FILE", "a file name", nullptr, "no video",
        "single run: write the sensor's frames as raw video for GStreamer's rawvideoparse (the "
        "report gives the line that reads it)",
        Mode::Single, [](Options& o, const OptionValue& v) { o.video_path = v.text(); }},
       {"--processed", "FILE", "a regular file of whole frames", nullptr, "none",
        "single run: the frames --video wrote (with the same options) as a pipeline gave them "
        "back, in --video-format: their banding is measured over the run's measured frames and "
        "pipeline.png drawn from them",
        Mode::Single, [](Options& o, const OptionValue& v) { o.processed_path = v.text(); }},
       {"--video-format", "F", "gray16-le, i420 or gray8", "gray16-le", nullptr,
        "single run: format of --video and --processed: gray16-le keeps the 10-bit samples "
        "(scaled to 16 bits), i420 rounds them to 8 bits beside neutral chroma (both linear in "
        "light and stating so), gray8 codes them with the sRGB transfer function and states no "
        "colorimetry, as most 8-bit video comes",
        Mode::Single,
        [](Options& o, const OptionValue& v) {
          const std::optional<VideoFormat> format = parseVideoFormat(v.text());
          if (!format) v.refuse();
          o.video_format = *format;
        }},
       {"--quiet-library", nullptr, nullptr, nullptr, nullptr,
        "do not echo the library's output lines", Mode::Any,
        [](Options& o, const OptionValue&) { o.echo_library = false; }},
       {"--json", nullptr, nullptr, nullptr, nullptr,
        "print one JSON object instead of the report (the library's lines are not echoed)",
        Mode::Any, [](Options& o, const OptionValue&) { o.json = true; }}}};
}

OptionSection matrix() {
  return {
      "Matrix mode (mains x frame rates x exposures x readout shares, one condition each; a "
      "table with a summary, matrix.png in --out)",
      {{"--matrix", nullptr, nullptr, nullptr, nullptr, "run the matrix instead of a single run",
        Mode::Any, [](Options& o, const OptionValue&) { o.matrix = true; }},
       {"--matrix-mains", "LIST", "a list of 50, 60 and 90 Hz", "50,60", nullptr,
        "supply frequencies", Mode::Matrix,
        [](Options& o, const OptionValue& v) {
          // Each entry is parsed as a real above 0 and at most 1000 and then must pass isSupply;
          // one entry that the mains-frequency setting does not accept refuses the whole list.
          o.axes.supplies_hz = v.reals(0.0, 1000.0, true);
          if (!std::all_of(o.axes.supplies_hz.begin(), o.axes.supplies_hz.end(), isSupply)) {
            v.refuse();
          }
        }},
       {"--matrix-fps", "LIST", "a list of frame rates from 1 to 1000", "15,25,30,60", nullptr,
        "frame rates", Mode::Matrix,
        [](Options& o, const OptionValue& v) {
          o.axes.frame_rates = v.reals(kLeastFrameRate, kMostFrameRate);
        }},
       {"--matrix-exposures-us", "LIST", "a list of times from 1 us, 'period' or 'Nperiod'",
        "1000,6000,period", nullptr,
        "exposures in us; 'period' is one flicker period of each supply, 'Nperiod' N of them",
        Mode::Matrix,
        [](Options& o, const OptionValue& v) {
          // The list is cleared first, so a given list replaces what was there instead of adding
          // to it.
          o.axes.exposures.clear();
          // Repeats are judged on the parsed pair of microseconds and flicker periods, so two
          // items that parse to the same entry are refused as a repeat.
          std::set<std::pair<double, int>> seen;
          for (const std::string& item : v.items()) {
            ExposureEntry entry;
            if (!parseExposureEntry(item, &entry)) v.refuse();
            if (!seen.insert({entry.us, entry.flicker_periods}).second) v.refuseRepeated(item);
            o.axes.exposures.push_back(entry);
          }
        }},
       {"--matrix-readout", "LIST", "a list of shares above 0 and at most 1", "0.25,0.6,0.9",
        nullptr, "readout shares", Mode::Matrix,
        [](Options& o, const OptionValue& v) { o.axes.readout_shares = v.reals(0.0, 1.0, true); }},
       {"--matrix-csv", "FILE", "a file name", nullptr, "no CSV",
        "also write the table as CSV (a device such as /dev/stdout will do, but not with --json)",
        Mode::Matrix, [](Options& o, const OptionValue& v) { o.matrix_csv = v.text(); }},
       {"--library-log", nullptr, nullptr, nullptr, nullptr, "echo the library's output lines",
        Mode::Matrix, [](Options& o, const OptionValue&) { o.echo_library = true; }}}};
}

// Lines of the usage are at most 100 characters; descriptions start at column 27.
constexpr size_t kUsageWidth = 100;
constexpr size_t kDescriptionColumn = 27;
// A space the wrapping does not break at, so that "default 384x256" stays on one line.
constexpr char kUnbrokenSpace = '\x01';

// `text` wrapped to the usage's width, on a line that is `used` characters long already, every
// further line indented to `indent`.
std::string wrapped(const std::string& text, size_t indent, size_t used) {
  // This is a greedy wrap that splits at single spaces. Example: with used 27 and column at 95, a
  // word of 10 characters gives 95 + 1 + 10 > 100, so it starts a new line indented to `indent`.
  // The first word is never moved, even when it is too long for the line. The loop runs while
  // start <= size, so the last word is taken at end == size, and start then passes the end.
  std::string out;
  size_t column = used;
  bool first = true;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!first && column + 1 + word.size() > kUsageWidth) {
      out.push_back('\n');
      out.append(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
    start = end + 1;
  }
  // Unbroken spaces are turned into ordinary ones only after wrapping, so the wrap treats "default
  // 384x256" as one word.
  for (char& c : out) {
    if (c == kUnbrokenSpace) c = ' ';
  }
  return out;
}

// What the option does, what its value must be and its default. (Appended piece by piece:
// chains of + on strings trip GCC 12's -Wrestrict at -O3.)
std::string optionText(const FlickerOption& option) {
  std::string text = option.help;
  // A flag without a value has no rule, and its entry shows only the help.
  if (option.rule == nullptr) return text;
  text.append(" (").append(option.rule);
  if (option.fallback != nullptr) {
    text.append("; default").push_back(kUnbrokenSpace);
    text.append(option.fallback);
  }
  if (option.no_default != nullptr) text.append("; default: ").append(option.no_default);
  if (option.mode == Mode::Single) text.append("; single run only");
  text.append(")");
  return text;
}

std::string optionEntry(const FlickerOption& option) {
  std::string head = "  ";
  head.append(option.name);
  if (option.metavar != nullptr) head.append(" ").append(option.metavar);
  // Pads the name to column 27. Example: "  --scene PNG" is 13 characters and gets 14 spaces. A
  // longer head such as "  --matrix-exposures-us LIST", 28 characters, gets 2 spaces, and its
  // description then starts at column 30.
  head.append(head.size() + 1 < kDescriptionColumn ? kDescriptionColumn - head.size() : 2, ' ');
  std::string entry = head;
  entry.append(wrapped(optionText(option), kDescriptionColumn, head.size())).append("\n");
  return entry;
}

}  // namespace

const std::vector<OptionSection>& optionSections() {
  // The sections are built once, on the first call, in usage order. Because the vector is static
  // and never changed, the pointers that findOption returns stay valid.
  static const std::vector<OptionSection> sections = {sceneAndLamp(), sensor(),
                                                      libraryConfiguration(), run(), matrix()};
  return sections;
}

// Looks through every section for an exact match of the whole name, and returns nullptr for an
// unknown one.
const FlickerOption* findOption(std::string_view name) {
  for (const OptionSection& section : optionSections()) {
    for (const FlickerOption& option : section.options) {
      if (name == option.name) return &option;
    }
  }
  return nullptr;
}

std::string optionUsage() {
  std::string usage;
  for (const OptionSection& section : optionSections()) {
    std::string heading = section.heading;
    heading.append(":");
    // Headings are wrapped from column 0 with no indent, so a long heading such as the matrix
    // section's continues at the line's start.
    usage.append(wrapped(heading, 0, 0)).append("\n");
    for (const FlickerOption& option : section.options) usage += optionEntry(option);
  }
  return usage;
}

}  // namespace flicker
