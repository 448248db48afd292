// Runs a program as a child process with a deadline and collects its exit status and output:
// the tools' end-to-end tests run the built tools this way. Standard input is /dev/null;
// standard output and error go to temporary files, so a child that prints much never blocks,
// unless the run asks for either to be closed or to be a full device (/dev/full), as a tool
// meets them under `tool >&-` or `tool > /dev/full`, or a terminal (what a tool shows only to a
// person watching, such as a progress line).
// A child still running at the deadline is killed, and the run says so: a test of input that
// might hang guards itself instead of hanging the suite.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tools {

struct ChildRun {
  int exitStatus = -1;    // the exit status, or minus the signal that ended the child
  bool timedOut = false;  // killed at the deadline
  std::string out;
  std::string err;
};

// Where a child's standard output or error goes.
enum class ChildStream {
  Captured,  // a temporary file, read back into ChildRun
  Closed,    // the descriptor is closed when the child starts
  Full,      // /dev/full: every write fails with "No space left on device"
  Terminal,  // a pseudo-terminal, read back into ChildRun as a person watching it would see it
};

struct ChildStreams {
  ChildStream out = ChildStream::Captured;
  ChildStream err = ChildStream::Captured;
};

// Runs `program` with `args` (without argv[0]). Throws Failure when it cannot be started.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds deadline, ChildStreams streams = {});

}  // namespace tools
