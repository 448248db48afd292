// The entry points of libdeflicker.
#include "tool_common/deflicker_entries.h"

namespace tools {

namespace {

template <typename Fn>
Fn optional(const SharedLibrary& library, const char* name) {
  return reinterpret_cast<Fn>(library.findSymbol(name));
}

const SharedLibrary& withStreamEntries(const SharedLibrary& library) {
  requireStreamEntries(library);
  return library;
}

}  // namespace

DeflickerEntries::DeflickerEntries(const SharedLibrary& library)
    : init(optional<decltype(init)>(library, "deflicker_init")),
      process(optional<decltype(process)>(library, "deflicker_process")),
      deinit(optional<decltype(deinit)>(library, "deflicker_deinit")),
      bitReversal(optional<decltype(bitReversal)>(library, "get_bit_rev_table")),
      twiddle(optional<decltype(twiddle)>(library, "get_twiddle")),
      transform(optional<decltype(transform)>(library, "fun_fft")) {}

bool DeflickerEntries::complete() const {
  return init && process && deinit && bitReversal && twiddle && transform;
}

void requireStreamEntries(const SharedLibrary& library) {
  for (const char* name : {"deflicker_init", "deflicker_process", "deflicker_deinit"}) {
    library.symbol(name);
  }
}

DeflickerLibrary::DeflickerLibrary(const std::string& path)
    : library_(path), entries_(withStreamEntries(library_)) {}

}  // namespace tools
