// Matrix mode: the same scene and library settings over supply frequency x frame rate x
// exposure x readout share, one library instance per case, one table row per case. The table
// keeps a fixed layout (and the same columns go to CSV) so that runs of two library versions can
// be compared line by line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "deflicker_library.h"
#include "library_output.h"
#include "simulation.h"

namespace flicker {

struct MatrixAxes {
  std::vector<double> supplies_hz{50.0, 60.0};
  std::vector<double> frame_rates{15.0, 25.0, 30.0, 60.0};
  std::vector<double> exposures_us{1000.0, 6000.0};
  std::vector<double> readout_shares{0.25, 0.9};
};

struct MatrixOutput {
  std::string csv_path;        // empty: no CSV
  bool library_lines = false;  // echo the library's lines (off keeps the table clean)
};

// Returns the process exit status: 0 when every case ran, 3 when an instance failed to start,
// 1 for a case the sensor cannot do.
int runMatrix(const Scenario& base, const MatrixAxes& axes, const MatrixOutput& output,
              DeflickerLibrary& library, StdoutCapture& capture);

}  // namespace flicker
