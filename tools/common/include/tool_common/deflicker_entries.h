// libdeflicker's entry points, found by name in a loaded library: the one loader of them that
// the tools share. Each is null where the library lacks it, so a recorder can record the lack;
// a tool that drives a stream asks for the three it needs with requireStreamEntries.
#pragma once

#include "deflicker.h"
#include "tool_common/shared_library.h"

namespace tools {

// Each is called like the function itself, under the deadline of calls into a library
// (library_call.h).
struct DeflickerEntries {
  LibraryEntry<decltype(&deflicker_init)> init;
  LibraryEntry<decltype(&deflicker_process)> process;
  LibraryEntry<decltype(&deflicker_deinit)> deinit;
  LibraryEntry<decltype(&get_bit_rev_table)> bitReversal;
  LibraryEntry<decltype(&get_twiddle)> twiddle;
  LibraryEntry<decltype(&fun_fft)> transform;

  explicit DeflickerEntries(const SharedLibrary& library);
  // All six are there.
  bool complete() const;
};

// Throws Failure "<path> has no entry point <name>: ..." for the first of deflicker_init,
// deflicker_process and deflicker_deinit that `library` lacks.
void requireStreamEntries(const SharedLibrary& library);

// A libdeflicker loaded by file name, as a pipeline loads it, with the entry points a stream
// needs. Throws Failure when the file does not load or lacks one of them.
class DeflickerLibrary {
 public:
  explicit DeflickerLibrary(const std::string& path);

  const std::string& path() const { return library_.path(); }
  const DeflickerEntries& entries() const { return entries_; }

 private:
  SharedLibrary library_;
  DeflickerEntries entries_;
};

}  // namespace tools
