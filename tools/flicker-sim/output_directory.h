// The directory the pictures and CSV files go to.
#pragma once

#include <string>

namespace flicker {

// Creates the directory (and its parents) unless it exists; throws tools::Failure when it cannot.
void createOutputDirectory(const std::string& path);

}  // namespace flicker
