// The layout of a shared object checked against the file before it is loaded. The loader maps
// every loadable segment whole, as its program header says; a segment that reaches past the end
// of the file (a copy cut short) is mapped over nothing, and the first touch of it ends the
// process with SIGBUS, inside dlopen or later in a call. So the file must hold its ELF header, its
// program header table and every loadable segment before it is handed to the loader.
#pragma once

#include <string>

namespace tools {

// Why the ELF file at `path` cannot hold what its own headers say: "its loadable segment 2
// (bytes 4096 to 9285) ends beyond the file's 4096 bytes". Empty when it holds all of it, and
// for a file that is no ELF file of this program's class and byte order, or cannot be read: the
// loader refuses those itself, and the caller says why.
std::string damagedLayoutReason(const std::string& path);

}  // namespace tools
