// The ELF header of a file that did not load as a library, read to say why in the user's terms:
// a library built for another processor is found by the loader and then skipped, and the loader
// reports only that no file was found.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// Why the ELF file at `path` cannot be a library of this program: "is an aarch64 (EM_AARCH64)
// library; this tool runs on x86_64", a 32-bit or a big-endian library on a 64-bit
// little-endian host. Empty when it is no ELF file, cannot be read, or matches this program.
std::string foreignLibraryReason(const std::string& path);

// For tests of a loader: the first 64 bytes of a shared object of the given class, byte order and
// machine (the values of <elf.h>), and a processor other than this program's (aarch64, or x86_64
// for a program built for aarch64).
std::string sharedObjectHeader(unsigned char elfClass, unsigned char byteOrder,
                               std::uint16_t machine);
std::uint16_t otherProcessor();

}  // namespace tools
