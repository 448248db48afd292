// Matrix mode: the same scene and library settings over supply frequency x frame rate x
// exposure x readout share, one library instance per condition, the table printed as the
// conditions run (matrix_output.h).
#pragma once

#include "run_options.h"
#include "tool_common/checked_files.h"
#include "tool_common/deflicker_entries.h"
#include "tool_common/stdout_capture.h"

namespace flicker {

// Runs the matrix and writes its output (the table into `csv` when there is one, matrix.png into
// the output directory, which must exist). Returns the exit status of success. Throws
// tools::BadInput for a scene that cannot be read and tools::Failure when an instance fails to
// start or a file cannot be written.
int runMatrix(const Options& options, const tools::DeflickerLibrary& library,
              tools::StdoutCapture& capture, tools::OutputFile* csv);

}  // namespace flicker
