// The one way our tools end: three exit statuses and the errors that lead to them.
//
// A tool's main() hands its work to runTool(). Code anywhere below it refuses bad input by
// throwing BadInput (or UsageError for a fault of the command line itself) and reports a failure
// of a library or of the system by throwing Failure. runTool() prints "<tool>: error: <message>"
// on standard error, after flushing standard output so the two streams keep their order, and
// returns the matching status. It also checks that standard output was written in full, so that
// `tool > /dev/full` fails instead of losing the report silently.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tools {

constexpr int kExitSuccess = 0;
// A library did not load, lacks an entry point, reported a failure; or the system failed (a
// write, a read error, memory).
constexpr int kExitFailure = 1;
// Bad input: the command line, a file named on it, or the contents of such a file.
constexpr int kExitBadInput = 2;

// Bad input: exit status 2. The message names what is wrong, e.g. the file or the key.
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bad command line (unknown option, missing or malformed value): exit status 2, and the
// message ends with a pointer to --help.
class UsageError : public BadInput {
 public:
  using BadInput::BadInput;
};

// A library or the system failed: exit status 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs `body` and returns its exit status, or the status of the error it throws (anything that
// is neither BadInput nor Failure counts as a failure). `tool` prefixes every message.
int runTool(std::string_view tool, const std::function<int()>& body);

// The EXIT STATUS section of a --help text: the three statuses, each followed by what the
// tool means by it (`failures`: which libraries or operations fail; `badInput`: which inputs).
std::string exitStatusHelp(std::string_view failures, std::string_view badInput);

// "<what>: <strerror(error)>", for messages about a failed system call.
std::string withSystemError(const std::string& what, int error);

}  // namespace tools
