// The images of a run, written with libpng: one frame before and after compensation side by side,
// and the frame's row-brightness profile before and after as a small plot.
#pragma once

#include <string>

#include "simulation.h"

namespace flicker {

// Three panels, left to right: the frame as the sensor delivered it, with the library's table,
// with the ideal table. Grey, 8 bits.
bool writeComparisonPng(const std::string& path, const FrameSnapshot& snapshot, std::string* error);

// Row brightness relative to the scene under steady light, rows left to right: before
// compensation in red, with the library's table in green, with the ideal table in blue; the grey
// line is 1.0.
bool writeProfilePng(const std::string& path, const FrameSnapshot& snapshot, std::string* error);

}  // namespace flicker
