// One scenario from the command line: prints the setup and the configuration handed to the
// library, runs the frames, prints the figures and writes the images and the per-frame CSV.
#pragma once

#include "deflicker_library.h"
#include "library_output.h"
#include "options.h"

namespace flicker {

// Returns the process exit status: 0, 1 for a scenario that cannot run or unwritable output,
// 3 when deflicker_init fails.
int runSingle(const Options& options, DeflickerLibrary& library, StdoutCapture& capture);

}  // namespace flicker
