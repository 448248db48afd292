// What flicker-sim's command line asks for: the scenario of a run (or the base of a matrix's
// conditions) with the stream's settings, the library to load, the outputs and the mode. The
// record alone, so that what reads the options need not include the parser.
#pragma once

#include <chrono>
#include <string>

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

}  // namespace flicker
