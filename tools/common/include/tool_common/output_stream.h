// Output streams that keep the reason of a failed write.
//
// The C library marks a stream when one of its buffered writes fails, but the reason (errno) is
// gone by the time the stream is flushed and checked, so a check at the end can only say
// "unknown error". A stream made here keeps the error of the first write that failed, so that
// `tool --help > /dev/full` says "No space left on device". The tools' standard output is such a
// stream (standard_streams.h), and so are the files they write (checked_files.h).
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// A stdio stream that writes to `fd`, fully buffered (line-buffered on a terminal). With
// `ownsFd`, closing the stream closes `fd`. Returns null with errno set when it cannot be made.
std::FILE* openRecordingStream(int fd, bool ownsFd);

// The errno of the first write through `stream` that failed; 0 when none failed or when the
// stream was not made by openRecordingStream.
int recordedWriteError(std::FILE* stream);

// Clears the error state of `stream` and the error it recorded, once the error was reported.
void clearWriteError(std::FILE* stream);

// For a flushed recording stream on a regular file that holds fewer bytes than were written to
// it: "holds 0 bytes after 720 were written (...)". A pseudo file such as /proc/self/comm takes
// every write and keeps a few bytes of them. Empty when the file holds them all (a file made
// empty first holds as many, standard output after a report more), for anything but a regular
// file, and for a stream not made by openRecordingStream. Only for a stream whose descriptor names
// one file all along: not for the tool's standard output, whose descriptor 1 points elsewhere
// while a library's output is captured (stdout_capture.h).
std::string bytesNotKept(std::FILE* stream);

}  // namespace tools
