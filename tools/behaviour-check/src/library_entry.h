// Entry points that a library may lack: a library without one is recorded as such, not refused.
#pragma once

#include "tool_common/shared_library.h"

namespace behaviour {

// An entry point of `library` as a function pointer of type Fn, or null when it has none.
template <typename Fn>
Fn optionalEntry(const tools::SharedLibrary& library, const char* name) {
  return reinterpret_cast<Fn>(library.findSymbol(name));
}

}  // namespace behaviour
