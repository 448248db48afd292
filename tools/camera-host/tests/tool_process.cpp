// Spawning camera-host with its standard output and error sent to temporary files.
#include "tool_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The child is given the test's own environment through this POSIX global.
extern char** environ;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The process id in the name keeps concurrent test processes apart. Calls within one process reuse
// the same two paths.
std::string capturePath(const char* stream) {
  return testing::TempDir() + "camera_host_" + stream + "_" + std::to_string(getpid());
}

}  // namespace

ToolRun runCameraHost(const std::vector<std::string>& args) {
  const std::string outPath = capturePath("out");
  const std::string errPath = capturePath("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file actions open these files in the child as its descriptors 1 and 2. O_TRUNC drops what
  // an earlier run left.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argvStrings = {CAMERA_HOST_EXE};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The char* pointers point into argvStrings, which must outlive posix_spawn.
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, CAMERA_HOST_EXE, &actions, nullptr, argv.data(), environ);
  // The actions are destroyed before the error check, so a failed spawn does not leak them.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " CAMERA_HOST_EXE);
  int status = 0;
  // Waits with no deadline: a child that hangs hangs the test.
  waitpid(pid, &status, 0);

  ToolRun run;
  // A run ended by a signal reports it negated; an abort() in a plug-in gives -SIGABRT.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return run;
}
