// Every option of flicker-sim in one table: its name, what its value must be, its default, what
// it does and how it reads its value into the options. The parser applies every default from
// the table before the command line, and --help is printed from the table, so the three cannot
// disagree. An option's rule is checked as its value is read: a new rule (a range, a file, a
// relation to another value) goes into its apply function.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run_options.h"

namespace flicker {

// Which runs an option belongs to.
enum class Mode { Any, Single, Matrix };

// One option's value as given, read by the option's rule; every fault throws tools::UsageError
// naming the option and saying what the value must be.
class OptionValue {
 public:
  OptionValue(std::string_view name, const char* rule, std::string text);

  // The text itself, which must not be empty.
  const std::string& text() const;
  // A finite number within [low, high]; with above_low the low end itself is refused.
  double real(double low, double high, bool above_low = false) const;
  // A whole number within [low, high].
  uint32_t count(uint32_t low, uint32_t high) const;
  uint64_t wideCount() const;
  // "AxB": two whole numbers, each within [low, high].
  std::pair<uint32_t, uint32_t> pair(uint32_t low, uint32_t high) const;
  // A comma-separated list, each entry a finite number within [low, high] (above low with
  // above_low) and none given twice.
  std::vector<double> reals(double low, double high, bool above_low = false) const;
  // A comma-separated list of entries as they are.
  std::vector<std::string> items() const;
  // A value of a stream setting, by the setting's rule: a number within its range (and among
  // its allowed values), a whole number, or the name of one of its choices.
  double setting(const DeflickerSettingInfo& info) const;

  [[noreturn]] void refuse() const;
  // Refuses a list in which `item` repeats an earlier entry.
  [[noreturn]] void refuseRepeated(const std::string& item) const;

 private:
  double realOf(const std::string& text, double low, double high, bool above_low) const;
  uint32_t countOf(const std::string& text, uint32_t low, uint32_t high) const;

  std::string_view name_;
  const char* rule_;
  std::string text_;
};

using ApplyOption = std::function<void(Options&, const OptionValue&)>;

struct FlickerOption {
  const char* name;        // "--fps"
  const char* metavar;     // the value in the usage ("F"); nullptr for a flag
  const char* rule;        // what the value must be; nullptr for a flag
  const char* fallback;    // the default, applied before the command line; nullptr: none
  const char* no_default;  // what happens without the option, when there is no fallback
  const char* help;        // what the option does
  Mode mode;
  ApplyOption apply;
};

struct OptionSection {
  const char* heading;
  std::vector<FlickerOption> options;
};

// The sections of the usage, in order, with their options.
const std::vector<OptionSection>& optionSections();

// The option of that name, or nullptr.
const FlickerOption* findOption(std::string_view name);

// The options' part of the usage: a heading per section and one entry per option (value,
// description, rule and default), wrapped.
std::string optionUsage();

}  // namespace flicker
