// Parsing the command line of camera-host.
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

#include "errors.h"
#include "register_map.h"

namespace camera_host {
namespace {

constexpr std::size_t kMaxSweepRows = 100000;

struct CommandSyntax {
  const char* name;
  Command command;
  std::size_t positionals;  // besides the module
  bool takesModule;
  std::vector<std::string> options;
};

const std::vector<std::string> kExposureOptions = {
    "--lines",      "--mode",        "--frame-length", "--second-gain",     "--second-lines",
    "--third-gain", "--third-lines", "--map",          "--max-analog-gain",
};

std::vector<std::string> withExposureOptions(std::vector<std::string> extra) {
  extra.insert(extra.end(), kExposureOptions.begin(), kExposureOptions.end());
  return extra;
}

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

const std::set<std::string> kFlags = {"--json", "--write-example", "--help"};
const std::vector<std::string> kCommonOptions = {"--plugin-dir", "--json", "--help"};

[[noreturn]] void usageError(const std::string& detail) {
  throw InputError(detail + " (camera-host --help shows the usage)");
}

struct RawArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;
  std::set<std::string> flags;
};

bool looksLikeOption(const std::string& arg) {
  return arg.starts_with("--") || arg == "-h";
}

RawArgs splitArgs(const std::vector<std::string>& args) {
  RawArgs raw;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!looksLikeOption(arg)) {
      raw.positional.push_back(arg);
      continue;
    }
    if (arg == "-h") arg = "--help";
    const std::size_t equals = arg.find('=');
    std::string name = arg.substr(0, equals);
    if (kFlags.count(name)) {
      if (equals != std::string::npos) usageError(name + " takes no value");
      raw.flags.insert(name);
    } else if (equals != std::string::npos) {
      raw.values[name] = arg.substr(equals + 1);
    } else {
      if (i + 1 >= args.size()) usageError(name + " needs a value");
      raw.values[name] = args[++i];
    }
  }
  return raw;
}

const CommandSyntax& findCommand(const std::string& name) {
  for (const CommandSyntax& syntax : commandSyntaxes()) {
    if (name == syntax.name) return syntax;
  }
  usageError("unknown command \"" + name + "\"");
}

void checkOptionsAllowed(const RawArgs& raw, const CommandSyntax& syntax) {
  auto allowed = [&](const std::string& name) {
    return std::count(kCommonOptions.begin(), kCommonOptions.end(), name) ||
           std::count(syntax.options.begin(), syntax.options.end(), name);
  };
  for (const auto& [name, value] : raw.values) {
    if (!allowed(name)) usageError("\"" + name + "\" is not an option of " + syntax.name);
  }
  for (const std::string& name : raw.flags) {
    if (!allowed(name)) usageError("\"" + name + "\" is not an option of " + syntax.name);
  }
}

uint32_t parseU32(const std::string& text, const std::string& what) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || ptr != end) {
    usageError(what + " \"" + text + "\" is not a whole number from 0 to 4294967295");
  }
  return value;
}

double parseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
    usageError(what + " \"" + text + "\" is not a finite number");
  }
  return value;
}

float parseGain(const std::string& text, const std::string& what) {
  const double value = parseNumber(text, what);
  if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
    usageError(what + " \"" + text + "\" is beyond single precision");
  }
  return static_cast<float>(value);
}

std::optional<std::string> take(const RawArgs& raw, const std::string& name) {
  const auto it = raw.values.find(name);
  if (it == raw.values.end()) return std::nullopt;
  return it->second;
}

std::optional<RequestedExposure> optionalExposure(const RawArgs& raw, const std::string& which) {
  const auto gain = take(raw, "--" + which + "-gain");
  const auto lines = take(raw, "--" + which + "-lines");
  if (!gain && !lines) return std::nullopt;
  if (!gain || !lines) {
    usageError("--" + which + "-gain and --" + which + "-lines go together");
  }
  return RequestedExposure{parseGain(*gain, "--" + which + "-gain"),
                           parseU32(*lines, "--" + which + "-lines")};
}

void readExposureOptions(const RawArgs& raw, Options& options) {
  ExposureInput& input = options.exposure;
  input.first.gain = 1.0f;
  input.first.lines = 1000;
  if (const auto lines = take(raw, "--lines")) input.first.lines = parseU32(*lines, "--lines");
  if (const auto mode = take(raw, "--mode")) input.sensorMode = parseU32(*mode, "--mode");
  const uint64_t defaultFrameLength =
      std::min<uint64_t>(uint64_t(input.first.lines) + 16u, std::numeric_limits<uint32_t>::max());
  input.frameLengthLines = static_cast<uint32_t>(defaultFrameLength);
  if (const auto frame = take(raw, "--frame-length")) {
    input.frameLengthLines = parseU32(*frame, "--frame-length");
  }
  input.second = optionalExposure(raw, "second");
  input.third = optionalExposure(raw, "third");
  if (input.third && !input.second) usageError("a third exposure needs a second one");
  if (const auto file = take(raw, "--map")) options.mapFile = *file;
  if (const auto ceiling = take(raw, "--max-analog-gain")) {
    options.maxAnalogGain = parseNumber(*ceiling, "--max-analog-gain");
  }
}

void readExposeOptions(const RawArgs& raw, Options& options) {
  readExposureOptions(raw, options);
  const auto gain = take(raw, "--gain");
  if (!gain) usageError("expose needs --gain, the total gain to request");
  options.exposure.first.gain = parseGain(*gain, "--gain");
}

void readSweepOptions(const RawArgs& raw, Options& options) {
  readExposureOptions(raw, options);
  SweepRange& sweep = options.sweep;
  if (const auto from = take(raw, "--from")) sweep.from = parseNumber(*from, "--from");
  if (const auto to = take(raw, "--to")) sweep.to = parseNumber(*to, "--to");
  if (const auto step = take(raw, "--step")) sweep.step = parseNumber(*step, "--step");
  if (sweep.from <= 0.0) usageError("--from must be above 0");
  if (sweep.to < sweep.from) usageError("--to must not be below --from");
  if (sweep.step <= 0.0) usageError("--step must be above 0");
  if ((sweep.to - sweep.from) / sweep.step >= double(kMaxSweepRows)) {
    usageError("the sweep would have more than " + std::to_string(kMaxSweepRows) + " gains");
  }
}

void readCommandArguments(const RawArgs& raw, const std::vector<std::string>& rest,
                          Options& options) {
  switch (options.command) {
    case Command::Expose:
      readExposeOptions(raw, options);
      break;
    case Command::Sweep:
      readSweepOptions(raw, options);
      break;
    case Command::Stats:
      options.statsFile = rest[0];
      options.writeExampleStats = raw.flags.count("--write-example") > 0;
      break;
    case Command::WhiteBalance:
      for (std::size_t i = 0; i < 3; ++i) {
        options.whiteBalanceGains[i] =
            parseGain(rest[i], "white-balance gain " + std::to_string(i + 1));
      }
      break;
    case Command::Map:
      if (const auto file = take(raw, "--map")) options.mapFile = *file;
      break;
    case Command::Help:
    case Command::List:
      break;
  }
}

}  // namespace

Options parseCommandLine(const std::vector<std::string>& args,
                         const std::string& defaultPluginDir) {
  const RawArgs raw = splitArgs(args);
  Options options;
  options.pluginDir = take(raw, "--plugin-dir").value_or(defaultPluginDir);
  options.json = raw.flags.count("--json") > 0;
  if (raw.flags.count("--help") || raw.positional.empty()) return options;

  const CommandSyntax& syntax = findCommand(raw.positional[0]);
  options.command = syntax.command;
  checkOptionsAllowed(raw, syntax);
  std::vector<std::string> rest(raw.positional.begin() + 1, raw.positional.end());
  if (syntax.takesModule) {
    if (rest.empty()) usageError(std::string(syntax.name) + " needs a module name");
    options.module = rest.front();
    rest.erase(rest.begin());
  }
  if (rest.size() != syntax.positionals) {
    usageError(std::string(syntax.name) + " takes " + std::to_string(syntax.positionals) +
               " argument(s) after the module, not " + std::to_string(rest.size()));
  }
  readCommandArguments(raw, rest, options);
  return options;
}

}  // namespace camera_host
