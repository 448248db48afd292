// Runs camera-host as a child process and collects its exit status and output.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
  int exitStatus;  // -signal when the tool was killed by a signal
  std::string out;
  std::string err;
};

ToolRun runCameraHost(const std::vector<std::string>& args);
