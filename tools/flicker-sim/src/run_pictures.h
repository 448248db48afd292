// The pictures of a single run, drawn with PLplot: the kept frame before and after compensation
// side by side (comparison.png), and its row brightness profile (profile.png).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "simulation.h"

namespace flicker {

// What the pictures say about the kept frame: the condition and its banding figures.
struct PictureCaption {
  std::string condition;  // e.g. "50 Hz mains, 30 fps, exposure 4000 us, readout 0.60"
  uint32_t frame = 0;
  double banding_hz = 0.0;  // the true banding frequency, at which the figures are measured
  double before_db = 0.0;
  double library_db = 0.0;
  double ideal_db = 0.0;
  // Why every gain the library gave this frame is 1.0 ("no result published yet"); empty when
  // they are not all 1.0. Then the frame is as the sensor delivered it.
  std::string unit_gains_reason;
};

// Row brightness relative to the scene under steady light, on a fixed scale of 0 to 2: before
// compensation, with the library's gains, with the ideal gains, and the steady-light level 1. The
// legend, below the plot, carries the banding figures.
std::string profilePng(const FrameSnapshot& snapshot, const PictureCaption& caption);

// Three panels with a caption each: the frame as the sensor delivered it, with the library's
// gains, with the ideal gains; one fixed grey scale for all three.
std::string comparisonPng(const FrameSnapshot& snapshot, const PictureCaption& caption);

}  // namespace flicker
