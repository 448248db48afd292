// Directories named on the command line, checked before anything is recorded: a recording takes
// seconds (minutes under an emulator), and a path that can never serve is the user's to mend.
#pragma once

#include <string>

namespace behaviour {

// Why `path` is not a directory (after links): "not a directory (a FIFO)", or the system's reason
// ("No such file or directory"); empty when it is one.
std::string whyNotADirectory(const std::string& path);

// Throws tools::BadInput "<what> <path>: <reason>" unless `path` is a directory.
void requireDirectory(const std::string& path, const std::string& what);

// The same, but a path that does not exist yet passes: it is made when written.
void requireDirectoryOrAbsent(const std::string& path, const std::string& what);

}  // namespace behaviour
