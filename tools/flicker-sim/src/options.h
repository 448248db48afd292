// Command line of flicker-sim, on the tools' shared rules. Every option, with its default, its
// rule and its description, is in the table of option_table.h; here the options are parsed and
// then checked together against the mode and each other. A refusal names the option and the
// rule.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "matrix_axes.h"
#include "simulation.h"
#include "video_file.h"

namespace flicker {

struct Options {
  Scenario scenario;
  std::string library_path;
  std::chrono::seconds call_timeout{};  // of every call into the library (from the option table)
  bool help = false;
  bool version = false;
  bool json = false;
  std::string out_dir;
  bool images = true;
  std::string video_path;      // empty: no video
  std::string processed_path;  // empty: no pipeline's video to measure
  VideoFormat video_format = VideoFormat::Gray16;
  bool video_format_given = false;  // --video-format on the command line
  bool echo_library = true;
  // Matrix mode.
  bool matrix = false;
  MatrixAxes axes;
  std::string matrix_csv;  // empty: no CSV

  // Whether the run writes into out_dir: a single run always writes its per-frame CSV, the matrix
  // only its picture.
  bool writesOutDir() const { return !matrix || images; }
};

// The options of the arguments (argv without the program name), the table's defaults for
// everything not given. Throws tools::UsageError on an unknown option, a value that breaks its
// rule, or options that do not fit together.
Options parseOptions(const std::vector<std::string>& args);

void printUsage(FILE* out);

}  // namespace flicker
