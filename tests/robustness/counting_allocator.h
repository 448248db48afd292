// Counts the heap allocations of the test process: malloc and its relatives are replaced by
// forwarders to the C library's allocator that count, while a window is open, every allocation
// on any thread, those on the thread that opened the window, and those called directly from the
// code of one tracked library. Built only without sanitizers, which own the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace allocation {

struct Counts {
  uint64_t total;            // every allocation in the window, on any thread
  uint64_t onOpeningThread;  // on the thread that opened the window
  uint64_t fromLibrary;      // called from the tracked library's own code
  uint64_t freesFromLibrary;
  std::size_t lastLibrarySize;  // size of the last allocation from the tracked library
};

// Tracks the loaded library whose file name contains `file_name_part`; false if none is loaded.
bool trackLibrary(const char* file_name_part);

// Starts counting from zero.
void openWindow();

// Stops counting and returns what was counted since openWindow.
Counts closeWindow();

}  // namespace allocation
