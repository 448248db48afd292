// Command line of flicker-sim.
#pragma once

#include <cstdio>
#include <string>

#include "matrix.h"
#include "simulation.h"

namespace flicker {

struct Options {
  Scenario scenario;
  std::string library_path;
  bool help = false;
  // Single run.
  std::string out_dir = "flicker-sim-out";
  bool images = true;
  bool echo_library = true;
  // Matrix mode.
  bool matrix = false;
  MatrixAxes axes;
  MatrixOutput matrix_output;
};

// Fills *options from the arguments (defaults for everything not given); false with *error on
// an unknown option or a malformed value.
bool parseOptions(int argc, const char* const* argv, Options* options, std::string* error);

void printUsage(FILE* out);

}  // namespace flicker
