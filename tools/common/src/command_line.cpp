// Scanning a command line against the options a tool declares.
#include "tool_common/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tool_common/shown_text.h"

namespace tools {
namespace {

// Searched before the tool's own options, so find resolves --help and --version even when a tool
// does not declare them.
constexpr OptionSpec kStandardOptions[] = {{"--help"}, {"--version"}};

std::string quoted(std::string_view text) {
  return quotedValue(text);
}

// --help (or -h) before "--" wins over everything else on the line, an unknown option or a
// malformed value included, and --version over everything but --help: the common convention,
// so that a user who asks for help gets it whatever else they typed.
std::optional<std::string_view> standardRequest(const std::vector<std::string>& args) {
  bool version = false;
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // -h counts only as a whole argument; a bundle such as -hv does not.
    if (arg == "--help" || arg == "-h") return "--help";
    version = version || arg == "--version";
  }
  // Example: ["--version", "--bogus"] gives --version, and ["--version", "-h"] gives --help.
  if (version) return "--version";
  return std::nullopt;
}

// "--x", or "-" followed by a letter: never a value or an operand.
bool looksLikeOption(std::string_view arg) {
  if (arg.starts_with("--")) return true;
  // So "-" alone and negative numbers such as "-0.5" stay operands or values, while "-x" is an
  // option.
  return arg.size() >= 2 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1]));
}

}  // namespace

// Walks the arguments once, filling a CommandLine.
class CommandLineScanner {
 public:
  CommandLineScanner(const std::vector<std::string>& args, std::span<const OptionSpec> options)
      : args_(args), options_(options) {}

  CommandLine scan() {
    if (const auto request = standardRequest(args_)) {
      // The result then holds only this option, with an empty value; positionals and all other
      // options are dropped.
      record(*find(*request), "");
      return std::move(line_);
    }
    bool optionsEnded = false;
    while (next_ < args_.size()) {
      const std::string& arg = args_[next_++];
      // next_ has already been advanced, so this is the 1-based position: the first argument is
      // reported as argument 1.
      if (arg.empty()) {
        throw UsageError("argument " + std::to_string(next_) +
                         " is empty (\"\"): no command, operand or value is empty");
      }
      // After "--", everything is positional, a second "--" included.
      if (optionsEnded || !looksLikeOption(arg)) {
        line_.positionals_.push_back(arg);
      } else if (arg == "--") {
        optionsEnded = true;
      } else {
        takeOption(arg == "-h" ? "--help" : arg);
      }
    }
    return std::move(line_);
  }

 private:
  const OptionSpec* find(std::string_view name) const {
    for (const OptionSpec& spec : kStandardOptions) {
      if (spec.name == name) return &spec;
    }
    for (const OptionSpec& spec : options_) {
      if (spec.name == name) return &spec;
    }
    return nullptr;
  }

  void takeOption(const std::string& arg) {
    // Only the first '=' splits, so --x=a=b gives the value "a=b".
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* spec = find(name);
    if (!spec) throw UsageError("unknown option " + quoted(name));
    std::optional<std::string> value;
    if (equals != std::string::npos) value = arg.substr(equals + 1);
    if (!spec->takesValue && value) throw UsageError(name + " takes no value");
    // Without '=', the value is the next argument, as in --out file.
    if (spec->takesValue && !value) value = nextValue(name);
    // An empty value is refused in both forms, --out= and --out "".
    if (spec->takesValue && value->empty()) throw UsageError(name + " needs a value, not \"\"");
    // Options that take no value are recorded with an empty string.
    record(*spec, value.value_or(""));
  }

  std::string nextValue(const std::string& name) {
    if (next_ >= args_.size()) throw UsageError(name + " needs a value");
    const std::string& candidate = args_[next_];
    // A negative number such as -3 is accepted as a value; only --x or -letter forms are refused.
    if (looksLikeOption(candidate)) {
      throw UsageError(name + " needs a value, not the option " + quoted(candidate) + " (write " +
                       name + "=VALUE for a value that starts with -)");
    }
    ++next_;
    return candidate;
  }

  void record(const OptionSpec& spec, std::string value) {
    const std::string name(spec.name);
    const bool seen = line_.has(name);
    // given_ keeps each name once, in first-seen order. values_ keeps every occurrence, in
    // command-line order.
    if (seen && !spec.repeatable) throw UsageError(name + " is given more than once");
    if (!seen) line_.given_.push_back(name);
    line_.values_.emplace_back(name, std::move(value));
  }

  const std::vector<std::string>& args_;
  std::span<const OptionSpec> options_;
  std::size_t next_ = 0;
  CommandLine line_;
};

bool CommandLine::has(std::string_view option) const {
  return std::find(given_.begin(), given_.end(), option) != given_.end();
}

std::optional<std::string> CommandLine::value(std::string_view option) const {
  for (const auto& [name, value] : values_) {
    // Returns the first occurrence; values returns every occurrence of a repeatable option.
    if (name == option) return value;
  }
  return std::nullopt;
}

std::vector<std::string> CommandLine::values(std::string_view option) const {
  std::vector<std::string> found;
  for (const auto& [name, value] : values_) {
    if (name == option) found.push_back(value);
  }
  return found;
}

CommandLine parseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionSpec> options) {
  return CommandLineScanner(args, options).scan();
}

std::vector<std::string> argumentsOf(int argc, const char* const* argv) {
  // argv[0], the program name, is skipped.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// A number that from_chars found well formed but out of range: too large for a double, or so
// close to 0 that it would become 0.
[[noreturn]] void refuseOutOfRange(std::string_view text, std::string_view what) {
  const std::string copy(text);
  // strtod rounds the same text either to infinity or toward 0, which tells which of the two range
  // errors from_chars reported.
  const double rounded = std::strtod(copy.c_str(), nullptr);
  const std::string start = std::string(what) + " " + quoted(text);
  if (std::isinf(rounded)) throw UsageError(start + " is too large for a number here");
  throw UsageError(start + " is too close to 0 to be represented (it would be 0)");
}

double parseFiniteNumber(std::string_view text, std::string_view what) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Only a text that was read to its end gets a range message; trailing characters fall through to
  // the general one below.
  if (!text.empty() && error == std::errc::result_out_of_range && stop == end) {
    refuseOutOfRange(text, what);
  }
  const std::string start = std::string(what) + " " + quoted(text);
  if (text.empty() || error != std::errc() || stop != end) {
    throw UsageError(start +
                     " is not a decimal number such as 12, -0.5 or 2e-3 (hexadecimal and "
                     "a leading + are not read)");
  }
  // from_chars also reads "inf" and "nan"; both are refused here.
  if (!std::isfinite(value)) throw UsageError(start + " is not a finite number");
  return value;
}

float parseFiniteFloat(std::string_view text, std::string_view what) {
  const double value = parseFiniteNumber(text, what);
  // Example: 1e39 fits a double but exceeds float's maximum of about 3.4e38.
  if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
    throw UsageError(std::string(what) + " " + quoted(text) + " is beyond single precision");
  }
  const auto single = static_cast<float>(value);
  // Example: 1e-50 is a nonzero double that rounds to 0.0f and is refused. A float subnormal such
  // as 1e-40 passes.
  if (value != 0.0 && single == 0.0f) {
    throw UsageError(std::string(what) + " " + quoted(text) +
                     " is too close to 0 for single precision (it would be 0)");
  }
  return single;
}

template <std::unsigned_integral T>
T parseWholeNumber(std::string_view text, std::string_view what) {
  T value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // For unsigned types from_chars refuses a '-' sign, so -1 fails here. Overflow also lands here,
  // as result_out_of_range.
  if (text.empty() || error != std::errc() || stop != end) {
    throw UsageError(std::string(what) + " " + quoted(text) + " is not a whole number from 0 to " +
                     std::to_string(std::numeric_limits<T>::max()));
  }
  return value;
}

uint32_t parseWholeNumberWithin(std::string_view text, std::string_view what, uint32_t low,
                                uint32_t high, std::string_view unit) {
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Syntax errors and bound errors share one message, which names the allowed range.
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    std::string rule = "a whole number";
    if (!unit.empty()) rule.append(" of ").append(unit);
    throw UsageError(std::string(what) + " " + quoted(text) + " is not " + rule + " from " +
                     std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

// Explicit instantiations let other files link the template for these two types.
template uint32_t parseWholeNumber<uint32_t>(std::string_view, std::string_view);
template uint64_t parseWholeNumber<uint64_t>(std::string_view, std::string_view);

}  // namespace tools
