// The one way our tools end: three exit statuses and the errors that lead to them.
//
// A tool's main() hands its work to runTool(). Code anywhere below it refuses bad input by
// throwing BadInput (or UsageError for a fault of the command line itself) and reports a failure
// of a library or of the system by throwing Failure. runTool() prints "<tool>: error: <message>"
// on standard error, after flushing standard output so the two streams keep their order, and
// returns the matching status. The message is one line whatever it holds: control characters in
// it are shown escaped (shown_text.h). A value from outside enters a message through
// quotedValue() or shownPath(), which also make a NUL visible and cut a long value.
//
// Standard output is checked at both ends. Before the work, closed standard descriptors are
// filled (standard_streams.h) and a closed standard output fails the run at once: whatever the
// tool printed would be lost. After the work, standard output is flushed and checked through a
// close, so that `tool > /dev/full` fails with the reason instead of losing the report silently.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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
// message ends with a pointer to --help. With a usage text (the USAGE part of the help), that
// text follows the message on standard error instead: a command line without a command.
class UsageError : public BadInput {
 public:
  explicit UsageError(const std::string& message, std::string usage = {})
      : BadInput(message), usage_(std::move(usage)) {}

  const std::string& usage() const { return usage_; }

 private:
  std::string usage_;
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
