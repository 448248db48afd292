// Reading back a temporary file that standard output or a child's output was written to.
#pragma once

#include <sys/types.h>

#include <string>

namespace tools::internal {

// Every byte of the file open as `fd` from `offset` to its end. It reads with pread, so the file
// offset that the writers use stays where it is.
std::string readFromOffset(int fd, off_t offset);

}  // namespace tools::internal
