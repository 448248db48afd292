// Command-line parsing shared by our tools, with one set of rules:
//
// - Options are long ("--name value" or "--name=value"); -h is --help. Every tool knows --help
//   and --version without declaring them.
// - An option that the tool does not know is refused by name, wherever it stands: before or
//   after a command, before or after the positional arguments.
// - A flag takes no value ("--json=1" is refused). An option that takes a value takes the next
//   argument, unless that argument looks like an option ("--x", or "-" and a letter): then the
//   value is missing. "-5" and "-0.5" are values. "--name=value" takes any value as it is.
// - An option may be given once, unless it is declared repeatable.
// - "--" ends the options: everything after it is positional. "-" alone is positional.
//
// Every fault throws UsageError (exit status 2) naming the option or value. The number parsers
// below are strict: the whole text must be the number, with no blanks, and floating-point values
// must be finite.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool_common/exit_status.h"

namespace tools {

struct OptionSpec {
  std::string_view name;    // "--gain"
  bool takesValue = false;  // false: a flag
  bool repeatable = false;  // true: may be given more than once; values() keeps them all
};

class CommandLine {
 public:
  // Positional arguments in their order (a command, its operands).
  const std::vector<std::string>& positionals() const { return positionals_; }
  // Names of the options given, in their order, each once.
  const std::vector<std::string>& givenOptions() const { return given_; }

  bool has(std::string_view option) const;
  // The value of an option given once; nothing when it is absent.
  std::optional<std::string> value(std::string_view option) const;
  // Every value of a repeatable option, in order.
  std::vector<std::string> values(std::string_view option) const;

  bool wantsHelp() const { return has("--help"); }
  bool wantsVersion() const { return has("--version"); }

 private:
  friend class CommandLineScanner;

  std::vector<std::string> positionals_;
  std::vector<std::string> given_;
  std::vector<std::pair<std::string, std::string>> values_;  // option, value; flags have ""
};

// Parses `args` (argv without the program name) against the tool's `options`. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& args,
                             std::span<const OptionSpec> options);

// argv[1..argc) as strings.
std::vector<std::string> argumentsOf(int argc, const char* const* argv);

// Strict numbers for option values and operands; `what` names the value in the message
// (e.g. "--gain"). Each throws UsageError saying what form is read: `--gain "0x10" is not a
// decimal number such as 12, -0.5 or 2e-3 (hexadecimal and a leading + are not read)`, and
// `--gain "nan" is not a finite number`.
double parseFiniteNumber(std::string_view text, std::string_view what);
// A finite number that single precision can hold (float records of a library).
float parseFiniteFloat(std::string_view text, std::string_view what);
// A whole number in the range of T, in decimal.
template <std::unsigned_integral T>
T parseWholeNumber(std::string_view text, std::string_view what);

// A whole number in decimal from `low` to `high`; `unit` says what it counts ("seconds"), for
// the message: `--timeout "-1" is not a whole number of seconds from 1 to 3600`.
uint32_t parseWholeNumberWithin(std::string_view text, std::string_view what, uint32_t low,
                                uint32_t high, std::string_view unit);

extern template uint32_t parseWholeNumber<uint32_t>(std::string_view, std::string_view);
extern template uint64_t parseWholeNumber<uint64_t>(std::string_view, std::string_view);

}  // namespace tools
