// The directory the pictures and CSV files go to.
#pragma once

#include <string>

namespace flicker {

// Creates the directory (and its parents) unless it exists. Throws tools::BadInput when the path
// cannot be a directory (a part of it is a file, or it is too long) and tools::Failure when the
// system refuses to create it.
void createOutputDirectory(const std::string& path);

}  // namespace flicker
