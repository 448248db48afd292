// flicker-sim: our stand-in for the image pipeline that calls libdeflicker. It simulates a
// rolling-shutter camera under flickering light, loads the library at run time, and reports how
// much of the banding the library's gains remove.
#include <cstdio>
#include <memory>

#include "matrix_output.h"
#include "matrix_run.h"
#include "options.h"
#include "run_checks.h"
#include "single_run.h"
#include "tool_common/checked_files.h"
#include "tool_common/command_line.h"
#include "tool_common/deflicker_entries.h"
#include "tool_common/exit_status.h"
#include "tool_common/library_call.h"
#include "tool_common/stdout_capture.h"
#include "tool_common/version.h"
#include "tool_common/worker_publication.h"

int main(int argc, char** argv) {
  return tools::runTool("flicker-sim", [&] {
    const flicker::Options options = flicker::parseOptions(tools::argumentsOf(argc, argv));
    tools::setCallDeadline("flicker-sim", options.call_timeout);
    if (options.help) {
      flicker::printUsage(stdout);
      return tools::kExitSuccess;
    }
    if (options.version) {
      std::printf("%s\n", tools::versionLine("flicker-sim").c_str());
      return tools::kExitSuccess;
    }
    // Before the run, so that a place that cannot be written fails before any frame is
    // simulated; and before standard output is captured, so that --matrix-csv /dev/stdout is the
    // tool's own standard output.
    const std::unique_ptr<tools::OutputFile> csv = flicker::prepareOutputs(options);
    // Before the library is loaded: its standard output is read back from here on, and the
    // report goes to the original standard output.
    tools::StdoutCapture capture;
    // The wait for the library's worker needs the program's counting signals (exported).
    if (!tools::workerSignalsVisible()) {
      throw tools::Failure(
          "libdeflicker would not bind to this program's pthread_cond_signal "
          "(built without exported symbols?)");
    }
    const tools::DeflickerLibrary library(options.library_path);
    const int status = options.matrix ? flicker::runMatrix(options, library, capture, csv.get())
                                      : flicker::runSingle(options, library, capture);
    tools::closeChecked(capture.releaseOriginal(), "standard output");
    return status;
  });
}
