// Turning a tool's outcome into its exit status and its one line on standard error.
#include "tool_common/exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

namespace tools {
namespace {

int report(std::string_view tool, const std::string& message, int status) {
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s: error: %s\n", int(tool.size()), tool.data(), message.c_str());
  return status;
}

// A report that did not reach its reader is a failure even when everything else worked.
int checkStandardOutput(std::string_view tool, int status) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  const int error = errno;
  std::clearerr(stdout);
  return report(tool, withSystemError("cannot write standard output", error), kExitFailure);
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
    status = body();
  } catch (const UsageError& error) {
    const std::string hint = " (" + std::string(tool) + " --help shows the usage)";
    status = report(tool, error.what() + hint, kExitBadInput);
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
  return what + ": " + (error ? std::strerror(error) : "unknown error");
}

}  // namespace tools
