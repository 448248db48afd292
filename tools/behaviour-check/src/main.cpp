// behaviour-check: records what every entry point of the five libraries returns, writes and
// prints, and compares it with a committed baseline or between two sets of libraries.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "drive.h"
#include "recorder.h"
#include "tool_common/command_line.h"
#include "tool_common/exit_status.h"
#include "tool_common/library_call.h"
#include "tool_common/version.h"
#include "tool_common/worker_publication.h"

namespace {

constexpr const char* kTool = "behaviour-check";

int run(const std::vector<std::string>& args) {
  using namespace behaviour;
  if (!tools::workerSignalsVisible()) {
    throw tools::Failure(
        "the libraries do not bind to this program's pthread_cond_signal (built without "
        "exported symbols?)");
  }
  const Options options = parseOptions(args);
  tools::setCallDeadline(kTool, options.callTimeout);
  switch (options.command) {
    case Command::kHelp:
      std::fputs(helpText().c_str(), stdout);
      return tools::kExitSuccess;
    case Command::kVersion:
      std::printf("%s\n", tools::versionLine(kTool).c_str());
      return tools::kExitSuccess;
    case Command::kRecord:
      return runRecord(options);
    case Command::kCheck:
      return runCheck(options);
    case Command::kCompare:
      return runCompare(options);
  }
  return tools::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  behaviour::installCrashReport();
  const int status = tools::runTool(kTool, [&] { return run(tools::argumentsOf(argc, argv)); });
  // A worker left running may still use its library's code and standard output: end at once.
  if (behaviour::workerAbandoned()) {
    std::fflush(stdout);
    _exit(status);
  }
  return status;
}
