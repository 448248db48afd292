// posix_spawn with the output in temporary files, and a kill at the deadline.
#include "tool_common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <thread>

#include "read_from_offset.h"
#include "tool_common/exit_status.h"

extern char** environ;

namespace tools {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

// An unnamed temporary file; closed by its owner.
class ScratchFile {
 public:
  ScratchFile() : file_(std::tmpfile()) {
    if (!file_) throw Failure(withSystemError("cannot make a temporary file", errno));
  }
  ~ScratchFile() { std::fclose(file_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return fileno(file_); }
  std::string contents() const { return internal::readFromOffset(fd(), 0); }

 private:
  std::FILE* file_;
};

void direct(posix_spawn_file_actions_t& actions, ChildStream stream, const ScratchFile& file,
            int target) {
  switch (stream) {
    case ChildStream::Captured:
      posix_spawn_file_actions_adddup2(&actions, file.fd(), target);
      break;
    case ChildStream::Closed:
      posix_spawn_file_actions_addclose(&actions, target);
      break;
    case ChildStream::Full:
      posix_spawn_file_actions_addopen(&actions, target, "/dev/full", O_WRONLY, 0);
      break;
  }
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const ScratchFile& out, const ScratchFile& err, ChildStreams streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  direct(actions, streams.out, out, STDOUT_FILENO);
  direct(actions, streams.err, err, STDERR_FILENO);
  for (const int fd : {out.fd(), err.fd()}) {
    if (fd > STDERR_FILENO) posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<std::string> argvStrings = {program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw Failure(withSystemError("cannot start " + program, error));
  return pid;
}

// Waits for the child until the deadline; kills it then. Returns the wait status.
int waitWithDeadline(pid_t pid, std::chrono::milliseconds deadline, bool& timedOut) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw Failure(withSystemError("waitpid", errno));
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  timedOut = true;
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds deadline, ChildStreams streams) {
  const ScratchFile out;
  const ScratchFile err;
  const pid_t pid = spawn(program, args, out, err, streams);
  ChildRun run;
  const int status = waitWithDeadline(pid, deadline, run.timedOut);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.out = out.contents();
  run.err = err.contents();
  return run;
}

}  // namespace tools
