// Runs a program as a child process with a deadline and collects its exit status and output:
// the tools' end-to-end tests run the built tools this way. Standard input is /dev/null;
// standard output and error go to temporary files, so a child that prints much never blocks.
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

// Runs `program` with `args` (without argv[0]). Throws Failure when it cannot be started.
ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds deadline);

}  // namespace tools
