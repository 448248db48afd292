// One scenario from the command line: prints the setup and the configuration handed to the
// library, runs the frames, prints the figures (or one JSON object) and writes the pictures and
// the per-frame CSV.
#pragma once

#include "run_options.h"
#include "tool_common/deflicker_entries.h"
#include "tool_common/stdout_capture.h"

namespace flicker {

// Writes into the output directory, which must exist. Returns the exit status of success. Throws
// tools::BadInput for a scene that cannot be read and tools::Failure when deflicker_init fails or
// an output file cannot be written.
int runSingle(const Options& options, const tools::DeflickerLibrary& library,
              tools::StdoutCapture& capture);

}  // namespace flicker
