// The entry points of libdeflicker.
#include "tool_common/deflicker_entries.h"

namespace tools {

namespace {

// Lets the constructor check the three stream entry points before entries_ is built from library_.
const SharedLibrary& withStreamEntries(const SharedLibrary& library) {
  requireStreamEntries(library);
  return library;
}

}  // namespace

// complete tests all six members for truthiness, so a lookup that yields null is reported there,
// not here.
DeflickerEntries::DeflickerEntries(const SharedLibrary& library)
    : init(library.findEntry<decltype(&deflicker_init)>("deflicker_init")),
      process(library.findEntry<decltype(&deflicker_process)>("deflicker_process")),
      deinit(library.findEntry<decltype(&deflicker_deinit)>("deflicker_deinit")),
      bitReversal(library.findEntry<decltype(&get_bit_rev_table)>("get_bit_rev_table")),
      twiddle(library.findEntry<decltype(&get_twiddle)>("get_twiddle")),
      transform(library.findEntry<decltype(&fun_fft)>("fun_fft")) {}

bool DeflickerEntries::complete() const {
  return init && process && deinit && bitReversal && twiddle && transform;
}

void requireStreamEntries(const SharedLibrary& library) {
  for (const char* name : {"deflicker_init", "deflicker_process", "deflicker_deinit"}) {
    // The result is discarded; the call is made only for what symbol does when a name is absent.
    library.symbol(name);
  }
}

// Relies on library_ being constructed before entries_, which the members' declaration order
// decides.
DeflickerLibrary::DeflickerLibrary(const std::string& path)
    : library_(path), entries_(withStreamEntries(library_)) {}

}  // namespace tools
