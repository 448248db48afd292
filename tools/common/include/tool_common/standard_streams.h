// The three standard descriptors of a tool, made safe before anything else happens.
//
// A descriptor 0, 1 or 2 that is closed when a program starts is taken by the next file the
// program opens: a report would be written into a temporary file and thrown away, or a message
// into a file the user named. So before a tool does anything, every closed standard descriptor
// is filled with /dev/null, and standard output becomes a stream that keeps the reason of a
// failed write (output_stream.h). runTool() does this and fails at once when standard output was
// closed, since nothing the tool prints could reach anyone.
#pragma once

namespace tools {

struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Fills every closed descriptor among 0, 1 and 2 with /dev/null and says which were closed;
// makes `stdout` a recording stream on descriptor 1 (once per process). Throws Failure when
// a closed descriptor cannot be filled.
ClosedStandardStreams secureStandardStreams();

}  // namespace tools
