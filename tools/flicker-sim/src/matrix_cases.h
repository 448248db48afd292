// The conditions of matrix mode: one scenario per supply frequency x frame rate x exposure x
// readout share, each with the indices of its place on the axes.
#pragma once

#include <cstddef>
#include <vector>

#include "matrix_axes.h"
#include "simulation.h"

namespace flicker {

struct MatrixCase {
  Scenario scenario;
  size_t supply = 0;  // indices into the axes
  size_t rate = 0;
  size_t exposure = 0;
  size_t readout = 0;
};

// The base scenario with each combination of the axes: the line time from each readout share,
// and no frame kept for pictures.
std::vector<MatrixCase> matrixCases(const Scenario& base, const MatrixAxes& axes);

}  // namespace flicker
