// Turning a tool's outcome into its exit status and its one line on standard error.
#include "tool_common/exit_status.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "tool_common/output_stream.h"
#include "tool_common/shown_text.h"
#include "tool_common/standard_streams.h"

namespace tools {
namespace {

int report(std::string_view tool, const std::string& message, int status,
           const std::string& usage = {}) {
  std::fflush(stdout);
  const std::string line = std::string(tool) + ": error: " + escapedText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputs(usage.c_str(), stderr);
  return status;
}

// Why standard output could not be written, or 0 when everything reached it: the flush, the
// error the stream recorded, and a close of a second descriptor of it, which is where a file
// system that writes back late (NFS) reports what it could not store.
int standardOutputError() {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  if (flushed && !std::ferror(stdout)) {
    const int copy = dup(STDOUT_FILENO);
    if (copy < 0 || ::close(copy) == 0) return 0;
    return errno;
  }
  if (const int recorded = recordedWriteError(stdout)) return recorded;
  return flushError;
}

// A report that did not reach its reader is a failure even when everything else worked.
int checkStandardOutput(std::string_view tool, int status) {
  const int error = standardOutputError();
  if (error == 0 && !std::ferror(stdout)) return status;
  clearWriteError(stdout);
  return report(tool, withSystemError("cannot write standard output", error), kExitFailure);
}

// Whether the tool can start: a closed standard output fails the run before any work.
std::optional<std::string> unusableStandardStreams() {
  if (secureStandardStreams().output) {
    return "standard output is closed: nothing this tool prints could be read";
  }
  return std::nullopt;
}

// `lead` and the words of `text` (however they were broken into lines) wrapped into lines of at
// most kHelpWidth columns, the continuation lines indented under the text.
std::string helpEntry(const std::string& lead, const std::string& text) {
  constexpr std::size_t kHelpWidth = 96;
  const std::string indent(lead.size(), ' ');
  std::string out = lead;
  std::size_t column = lead.size();
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (column > indent.size() && column + 1 + word.size() > kHelpWidth) {
      out += "\n" + indent;
      column = indent.size();
    } else if (column > indent.size()) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out + "\n";
}

}  // namespace

int runTool(std::string_view tool, const std::function<int()>& body) {
  int status = kExitFailure;
  try {
    if (const auto problem = unusableStandardStreams()) return report(tool, *problem, kExitFailure);
    status = body();
  } catch (const UsageError& error) {
    const std::string hint = " (" + std::string(tool) + " --help shows the usage)";
    status = error.usage().empty() ? report(tool, error.what() + hint, kExitBadInput)
                                   : report(tool, error.what(), kExitBadInput, error.usage());
  } catch (const BadInput& error) {
    status = report(tool, error.what(), kExitBadInput);
  } catch (const std::bad_alloc&) {
    status = report(tool, "out of memory", kExitFailure);
  } catch (const std::exception& error) {
    status = report(tool, error.what(), kExitFailure);
  }
  return checkStandardOutput(tool, status);
}

std::string exitStatusHelp(std::string_view failures, std::string_view badInput) {
  return "EXIT STATUS\n"
         "  0  success\n" +
         helpEntry("  1  ", "a library or the system failed: " + std::string(failures)) +
         helpEntry("  2  ", "bad input: " + std::string(badInput));
}

std::string withSystemError(const std::string& what, int error) {
  return what + ": " + (error ? std::strerror(error) : "the system gave no reason");
}

}  // namespace tools
