// The command line of behaviour-check.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tool_common/library_call.h"

namespace behaviour {

enum class Command { kRecord, kCheck, kCompare, kHelp, kVersion };

struct Options {
  Command command = Command::kHelp;
  std::vector<std::string> operands;  // DIR, BASELINE, or A and B
  std::string libDir;                 // empty: beside the executable
  bool brief = false;
  bool json = false;
  std::chrono::milliseconds workerTimeout{60000};
  std::chrono::seconds callTimeout = tools::kDefaultCallDeadline;  // of every call into a library
};

// Throws tools::UsageError naming an unknown command or option, a bad value, or a wrong number
// of operands.
Options parseOptions(const std::vector<std::string>& args);

std::string helpText();

// The usage lines, which a command line without a command gets on standard error.
std::string usageText();

}  // namespace behaviour
