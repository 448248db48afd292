// behaviour-check: records what every entry point of the five libraries returns, writes and
// prints, and compares it with a committed baseline or between two sets of libraries.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "drive.h"
#include "recorder.h"
#include "worker_signals.h"

#ifndef BEHAVIOUR_CHECK_VERSION
#error "BEHAVIOUR_CHECK_VERSION: the project version, set by the build"
#endif

namespace {

int run(const std::vector<std::string>& args) {
  using namespace behaviour;
  const Options options = parseCommandLine(args);
  switch (options.command) {
    case Command::kHelp:
      std::fputs(kHelpText, stdout);
      return kExitSame;
    case Command::kVersion:
      std::printf("behaviour-check %s\n", BEHAVIOUR_CHECK_VERSION);
      return kExitSame;
    case Command::kRecord:
      return runRecord(options);
    case Command::kCheck:
      return runCheck(options);
    case Command::kCompare:
      return runCompare(options);
  }
  return kExitUsage;
}

// A worker left running may still use the library's code and standard output: end at once.
int finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (behaviour::workerAbandoned()) _exit(status);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace behaviour;
  installCrashReport();
  if (!worker_signals::interposed()) {
    std::fprintf(stderr,
                 "behaviour-check: error: the libraries do not bind to this program's "
                 "pthread_cond_signal (built without exported symbols?)\n");
    return kExitDifferent;
  }
  try {
    return finish(run(std::vector<std::string>(argv + 1, argv + argc)));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "behaviour-check: %s\n", error.what());
    return finish(kExitUsage);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "behaviour-check: error: %s\n", error.what());
    return finish(kExitDifferent);
  }
}
