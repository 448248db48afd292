// The command line of behaviour-check.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace behaviour {

constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;  // also: a library or the system failed
constexpr int kExitUsage = 2;

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Command { kRecord, kCheck, kCompare, kHelp, kVersion };

struct Options {
  Command command = Command::kHelp;
  std::vector<std::string> operands;  // DIR, BASELINE, or A and B
  std::string libDir;                 // empty: beside the executable
  bool brief = false;
  bool json = false;
  std::chrono::milliseconds workerTimeout{60000};
};

// Throws UsageError naming an unknown command or option, a missing or bad value, or a wrong
// number of operands.
Options parseCommandLine(const std::vector<std::string>& args);

extern const char* const kHelpText;

}  // namespace behaviour
