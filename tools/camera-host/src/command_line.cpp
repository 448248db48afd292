// Parsing the command line of camera-host on the tools' shared rules.
#include "command_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tool_common/command_line.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

using tools::UsageError;

// The most gains a sweep may request; checkSweepLength refuses any range that would give more.
constexpr std::size_t kMaxSweepRows = 100000;

// Every option camera-host knows; which command takes which is below.
constexpr tools::OptionSpec kOptions[] = {
    {"--plugin-dir", true},     {"--json", false},        {"--gain", true},
    {"--lines", true},          {"--mode", true},         {"--frame-length", true},
    {"--second-gain", true},    {"--second-lines", true}, {"--third-gain", true},
    {"--third-lines", true},    {"--map", true},          {"--max-analog-gain", true},
    {"--from", true},           {"--to", true},           {"--step", true},
    {"--write-example", false}, {"--call-timeout", true},
};

// name is matched against the first positional argument. When takesModule is set, the next
// positional is the module. options lists what the command accepts beyond kCommonOptions.
struct CommandSyntax {
  const char* name;
  Command command;
  std::size_t positionals;  // besides the module
  bool takesModule;
  std::vector<std::string> options;
};

// The options that expose and sweep share, all read by readExposureOptions.
const std::vector<std::string> kExposureOptions = {
    "--lines",      "--mode",        "--frame-length", "--second-gain",     "--second-lines",
    "--third-gain", "--third-lines", "--map",          "--max-analog-gain",
};

std::vector<std::string> withExposureOptions(std::vector<std::string> extra) {
  extra.insert(extra.end(), kExposureOptions.begin(), kExposureOptions.end());
  return extra;
}

// Built once on first use; findCommand searches it in order.
const std::vector<CommandSyntax>& commandSyntaxes() {
  static const std::vector<CommandSyntax> syntaxes = {
      {"help", Command::Help, 0, false, {}},
      {"list", Command::List, 0, false, {}},
      {"expose", Command::Expose, 0, true, withExposureOptions({"--gain"})},
      {"sweep", Command::Sweep, 0, true, withExposureOptions({"--from", "--to", "--step"})},
      {"stats", Command::Stats, 1, true, {"--write-example"}},
      {"white-balance", Command::WhiteBalance, 3, true, {}},
      {"map", Command::Map, 0, true, {"--map"}},
  };
  return syntaxes;
}

// Options that every command takes (--help and --version end the parse before a command is read).
const std::vector<std::string> kCommonOptions = {"--plugin-dir", "--json", "--call-timeout"};

const CommandSyntax& findCommand(const std::string& name) {
  for (const CommandSyntax& syntax : commandSyntaxes()) {
    if (name == syntax.name) return syntax;
  }
  throw UsageError("unknown command " + tools::quotedValue(name));
}

// Each option given on the line must be either common or in the command's own list. The first one
// that is neither is refused by name, for example "--gain" given with stats.
void checkOptionsAllowed(const tools::CommandLine& line, const CommandSyntax& syntax) {
  auto allowed = [&](const std::string& name) {
    return std::count(kCommonOptions.begin(), kCommonOptions.end(), name) ||
           std::count(syntax.options.begin(), syntax.options.end(), name);
  };
  for (const std::string& name : line.givenOptions()) {
    if (!allowed(name)) throw UsageError("\"" + name + "\" is not an option of " + syntax.name);
  }
}

// A number in a message, as %g writes it.
std::string formatNumber(double value) {
  // Six significant digits, with sign and exponent, fit well within 32 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

uint32_t parseU32(const std::string& text, const std::string& what) {
  return tools::parseWholeNumber<uint32_t>(text, what);
}

// A host never requests a gain of 0 or below, nor sets such a ceiling: every gain option
// refuses one alike. `kind` names the gain in the message.
template <class Gain>
Gain requireAboveZero(Gain gain, const std::string& text, const std::string& what,
                      const char* kind) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // as well.
  if (!(gain > Gain(0))) {
    throw UsageError(what + " " + tools::quotedValue(text) + ": " + kind + " must be above 0");
  }
  return gain;
}

// A requested total gain: a finite number above 0 that single precision holds.
float parseRequestedGain(const std::string& text, const std::string& what) {
  return requireAboveZero(tools::parseFiniteFloat(text, what), text, what,
                          "a requested total gain");
}

// `which` is "second" or "third". The gain and lines options of that exposure come as a pair or
// not at all.
std::optional<RequestedExposure> optionalExposure(const tools::CommandLine& line,
                                                  const std::string& which) {
  const auto gain = line.value("--" + which + "-gain");
  const auto lines = line.value("--" + which + "-lines");
  if (!gain && !lines) return std::nullopt;
  if (!gain || !lines) {
    throw UsageError("--" + which + "-gain and --" + which + "-lines go together");
  }
  return RequestedExposure{parseRequestedGain(*gain, "--" + which + "-gain"),
                           parseU32(*lines, "--" + which + "-lines")};
}

void readExposureOptions(const tools::CommandLine& line, Options& options) {
  ExposureInput& input = options.exposure;
  // These are defaults that the options below may replace; expose also replaces the gain
  // afterwards.
  input.first.gain = 1.0f;
  input.first.lines = 1000;
  if (const auto lines = line.value("--lines")) input.first.lines = parseU32(*lines, "--lines");
  if (const auto mode = line.value("--mode")) input.sensorMode = parseU32(*mode, "--mode");
  // The frame length defaults to the lines plus 16, summed in 64 bits and clamped to the 32-bit
  // maximum. So 1000 lines give 1016, while 4294967290 lines give 4294967295 instead of wrapping.
  const uint64_t defaultFrameLength =
      std::min<uint64_t>(uint64_t(input.first.lines) + 16u, std::numeric_limits<uint32_t>::max());
  input.frameLengthLines = static_cast<uint32_t>(defaultFrameLength);
  // Read after --lines so that the default above already reflects the given lines, and an explicit
  // value still wins.
  if (const auto frame = line.value("--frame-length")) {
    input.frameLengthLines = parseU32(*frame, "--frame-length");
  }
  input.second = optionalExposure(line, "second");
  input.third = optionalExposure(line, "third");
  // A second exposure may stand alone, but a third only follows a second.
  if (input.third && !input.second) throw UsageError("a third exposure needs a second one");
  options.mapFile = line.value("--map");
  if (const auto ceiling = line.value("--max-analog-gain")) {
    options.maxAnalogGain =
        requireAboveZero(tools::parseFiniteNumber(*ceiling, "--max-analog-gain"), *ceiling,
                         "--max-analog-gain", "an analog-gain ceiling");
  }
}

// The gain default of 1 set by readExposureOptions never survives here, because expose requires
// --gain.
void readExposeOptions(const tools::CommandLine& line, Options& options) {
  readExposureOptions(line, options);
  const auto gain = line.value("--gain");
  if (!gain) throw UsageError("expose needs --gain, the total gain to request");
  options.exposure.first.gain = parseRequestedGain(*gain, "--gain");
}

// The gains are counted before the sweep runs, whatever the values: a step that single precision
// cannot add to the gains would request one gain over and over, and a count beyond the limit
// would run for hours.
void checkSweepLength(const SweepRange& sweep) {
  const float top = static_cast<float>(sweep.to);
  // The gap between --to as a float and the next float toward zero is the finest step the top of
  // the range can resolve. For --to 32 it is 2^-19, about 1.90735e-06, so --step 1e-06 is refused.
  const double spacing = double(top) - double(std::nextafter(top, 0.0f));
  if (sweep.step < spacing) {
    throw UsageError("--step " + formatNumber(sweep.step) +
                     " is finer than single precision tells gains apart at --to " +
                     formatNumber(sweep.to) + " (" + formatNumber(spacing) +
                     "): the requested gains would repeat");
  }
  const double count = sweepGainCount(sweep);
  // Negated so that a NaN count is refused too; an infinite count is shown as "endless".
  if (!(count <= double(kMaxSweepRows))) {
    throw UsageError("the sweep from " + formatNumber(sweep.from) + " to " +
                     formatNumber(sweep.to) + " in steps of " + formatNumber(sweep.step) +
                     " would have " + (std::isfinite(count) ? formatNumber(count) : "endless") +
                     " gains; at most " + std::to_string(kMaxSweepRows) + " are run");
  }
}

void readSweepOptions(const tools::CommandLine& line, Options& options) {
  readExposureOptions(line, options);
  SweepRange& sweep = options.sweep;
  // Values not given keep the defaults of Options::sweep, from 1 to 32 in steps of 0.5.
  if (const auto from = line.value("--from")) sweep.from = parseRequestedGain(*from, "--from");
  if (const auto to = line.value("--to")) sweep.to = parseRequestedGain(*to, "--to");
  if (const auto step = line.value("--step"))
    sweep.step = tools::parseFiniteNumber(*step, "--step");
  // These checks run before checkSweepLength. Otherwise its spacing test would meet a step of 0 or
  // below and refuse it with a message about single precision.
  if (sweep.to < sweep.from) throw UsageError("--to must not be below --from");
  if (sweep.step <= 0.0) throw UsageError("--step must be above 0");
  checkSweepLength(sweep);
}

// The caller has made rest hold exactly syntax.positionals values, so rest[0] for stats and
// rest[0] to rest[2] for white-balance are present.
void readCommandArguments(const tools::CommandLine& line, const std::vector<std::string>& rest,
                          Options& options) {
  switch (options.command) {
    case Command::Expose:
      readExposeOptions(line, options);
      break;
    case Command::Sweep:
      readSweepOptions(line, options);
      break;
    case Command::Stats:
      options.statsFile = rest[0];
      options.writeExampleStats = line.has("--write-example");
      break;
    case Command::WhiteBalance:
      for (std::size_t i = 0; i < 3; ++i) {
        // Messages number the gains from 1, so a bad first value is reported as "white-balance
        // gain 1".
        options.whiteBalanceGains[i] =
            tools::parseFiniteFloat(rest[i], "white-balance gain " + std::to_string(i + 1));
      }
      break;
    case Command::Map:
      // Without --map, the map command prints the module's default map.
      options.mapFile = line.value("--map");
      break;
    case Command::Help:
    case Command::Version:
    case Command::List:
      break;
  }
}

}  // namespace

// Returning with the default command, Help, makes a --help line print the help. --call-timeout is
// only checked after that return, so a bad timeout does not block --help, while --version does see
// it checked.
Options parseCommandLine(const std::vector<std::string>& args,
                         const std::string& defaultPluginDir) {
  const tools::CommandLine line = tools::parseCommandLine(args, kOptions);
  Options options;
  options.pluginDir = line.value("--plugin-dir").value_or(defaultPluginDir);
  options.json = line.has("--json");
  if (line.wantsHelp()) return options;
  if (const auto timeout = line.value("--call-timeout")) {
    options.callTimeout = tools::parseCallTimeout(*timeout);
  }
  if (line.wantsVersion()) {
    options.command = Command::Version;
    return options;
  }
  if (line.positionals().empty()) throw UsageError("no command given", usageText());

  // An unknown command name is refused before its options are checked.
  const CommandSyntax& syntax = findCommand(line.positionals()[0]);
  options.command = syntax.command;
  checkOptionsAllowed(line, syntax);
  std::vector<std::string> rest(line.positionals().begin() + 1, line.positionals().end());
  // The module comes first after the command name and is taken off the front before the remaining
  // arguments are counted.
  if (syntax.takesModule) {
    if (rest.empty()) throw UsageError(std::string(syntax.name) + " needs a module name");
    options.module = rest.front();
    rest.erase(rest.begin());
  }
  // The count must match exactly: "white-balance m 1 1" leaves two values after the module and is
  // refused as taking 3 argument(s) after the module, not 2.
  if (rest.size() != syntax.positionals) {
    throw UsageError(std::string(syntax.name) + " takes " + std::to_string(syntax.positionals) +
                     " argument(s)" + (syntax.takesModule ? " after the module" : "") + ", not " +
                     std::to_string(rest.size()));
  }
  readCommandArguments(line, rest, options);
  return options;
}

}  // namespace camera_host
