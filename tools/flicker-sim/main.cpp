// flicker-sim: our stand-in for the image pipeline that calls libdeflicker. It simulates a
// rolling-shutter camera under flickering light, loads the library at run time, and reports how
// much of the banding the library's gains remove.
#include <cstdio>
#include <string>

#include "deflicker_library.h"
#include "library_output.h"
#include "matrix.h"
#include "options.h"
#include "single_run.h"

int main(int argc, char** argv) {
  flicker::Options options;
  std::string error;
  if (!flicker::parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "flicker-sim: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    flicker::printUsage(stdout);
    return 0;
  }
  // Before the library is loaded: its standard output is read back from here on.
  flicker::StdoutCapture capture;
  auto library = flicker::DeflickerLibrary::open(options.library_path, &error);
  if (!library) {
    std::fprintf(stderr, "flicker-sim: %s\n", error.c_str());
    return 1;
  }
  if (options.matrix) return flicker::runMatrix(options, *library, capture);
  return flicker::runSingle(options, *library, capture);
}
