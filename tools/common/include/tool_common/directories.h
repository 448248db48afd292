// Directories named on a command line: checked before a long run, so that a path that can never
// serve is refused first, and created for a tool's outputs. A path that cannot name a directory
// (it is a file or a device, a part of it is a file, it is too long) is the user's to mend and
// throws BadInput; the system refusing what could work (permissions, no space) throws Failure.
// `what` names the directory's role in messages, e.g. "--out" or "baseline".
#pragma once

#include <string>

namespace tools {

// Why `path` is not a directory (after links): "not a directory (a FIFO)", or the system's
// reason ("No such file or directory"); empty when it is one.
std::string whyNotADirectory(const std::string& path);

// Throws BadInput "<what> <path>: <reason>" unless `path` is a directory.
void requireDirectory(const std::string& path, const std::string& what);

// The same, but a path that does not exist yet passes: it is made when written.
void requireDirectoryOrAbsent(const std::string& path, const std::string& what);

// Creates the directory and its parents unless it exists: "cannot create <what> <path>: ...",
// as BadInput where the user can mend it (not a directory, permissions, a read-only or pseudo
// file system), else as Failure.
void createDirectory(const std::string& path, const std::string& what);

// Throws BadInput "<what> <path>: cannot write into it: <reason>" unless a file can be made in
// the directory `path` (which must exist): tried with an unnamed temporary file, so that a
// directory the user cannot write (or a read-only file system) is refused before a long run
// rather than after it. A failure of the system (no space) throws Failure.
void requireWritableDirectory(const std::string& path, const std::string& what);

// For a directory that is made when written: `path` must be a directory that can be written,
// or absent with its nearest existing ancestor a directory that can be written. Nothing is made.
void requireWritableDirectoryOrAbsent(const std::string& path, const std::string& what);

}  // namespace tools
