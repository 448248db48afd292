// Entry points that a library may lack: a library without one is recorded as such, not refused.
// Every call through one runs under the deadline of calls into a library (library_call.h).
#pragma once

#include "tool_common/library_call.h"
#include "tool_common/shared_library.h"

namespace behaviour {

// A function of a loaded library of pointer type Fn, called under the deadline.
template <typename Fn>
using Entry = tools::LibraryEntry<Fn>;

// An entry point of `library`, or an empty entry when it has none.
template <typename Fn>
Entry<Fn> optionalEntry(const tools::SharedLibrary& library, const char* name) {
  return library.findEntry<Fn>(name);
}

}  // namespace behaviour
