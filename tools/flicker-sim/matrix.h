// Matrix mode: the same scene and library settings over supply frequency x frame rate x
// exposure x readout share, one library instance per condition. It prints a table with a closing
// summary (or one JSON object), can write the table as CSV, and draws matrix.png. The table keeps
// a fixed layout so that runs of two library versions can be compared line by line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "deflicker_library.h"
#include "matrix_axes.h"
#include "options.h"
#include "simulation.h"
#include "tool_common/checked_files.h"
#include "tool_common/stdout_capture.h"

namespace flicker {

struct MatrixCase {
  Scenario scenario;
  size_t supply = 0;  // indices into the axes
  size_t rate = 0;
  size_t exposure = 0;
  size_t readout = 0;
};

std::vector<MatrixCase> matrixCases(const Scenario& base, const MatrixAxes& axes);

// The file of --matrix-csv, opened before the run so that a name that cannot be written is
// refused first (tools::BadInput), or nothing without the option. Open it before standard output
// is captured: then /dev/stdout is the tool's own standard output.
std::unique_ptr<tools::OutputFile> openMatrixCsv(const Options& options);

// Runs the matrix and writes the table into `csv` (when there is one) and matrix.png into the
// output directory, which must exist. Returns the exit status of success. Throws tools::BadInput
// for a scene that cannot be read and tools::Failure when an instance fails to start or a file
// cannot be written.
int runMatrix(const Options& options, DeflickerLibrary& library, tools::StdoutCapture& capture,
              tools::OutputFile* csv);

}  // namespace flicker
