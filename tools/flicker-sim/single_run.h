// One scenario from the command line: prints the setup and the configuration handed to the
// library, runs the frames, prints the figures (or one JSON object) and writes the pictures and
// the per-frame CSV.
#pragma once

#include "deflicker_library.h"
#include "library_output.h"
#include "options.h"

namespace flicker {

// Returns the process exit status: 0; 1 when deflicker_init fails or an output file cannot be
// written; 2 for a scene that cannot be read.
int runSingle(const Options& options, DeflickerLibrary& library, StdoutCapture& capture);

}  // namespace flicker
