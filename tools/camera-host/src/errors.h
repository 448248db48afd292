// Failures of the host stand-in and the exit status that each one gives on the command line.
#pragma once

#include <stdexcept>

namespace camera_host {

constexpr int kExitDone = 0;
// A library did not load, lacks an entry or an operation, or reported a failure (result 0).
constexpr int kExitLibraryFailure = 1;
// Bad input: command line, module name, register map or statistics file.
constexpr int kExitBadInput = 2;

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LibraryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace camera_host
