// posix_spawn with the output in temporary files or on a pseudo-terminal, and a kill at the
// deadline.
#include "tool_common/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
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

// A pseudo-terminal: the child writes to its terminal side, the test reads the other side as the
// child runs (a terminal holds only a few kilobytes unread). The test keeps the terminal side
// open too, so that what the child wrote stays readable after it ended.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    reader_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0 || grantpt(reader_) != 0 || unlockpt(reader_) != 0) {
      throw Failure(withSystemError("cannot open a pseudo-terminal", errno));
    }
    name_ = ptsname(reader_);
    keeper_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper_ < 0) throw Failure(withSystemError("cannot open " + name_, errno));
  }
  ~PseudoTerminal() {
    if (keeper_ >= 0) ::close(keeper_);
    if (reader_ >= 0) ::close(reader_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& name() const { return name_; }
  // Takes what the child wrote so far.
  void drain() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(reader_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      text_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  const std::string& text() const { return text_; }

 private:
  int reader_ = -1;
  int keeper_ = -1;
  std::string name_;
  std::string text_;
};

// `terminal` is null unless a stream goes to one.
void direct(posix_spawn_file_actions_t& actions, ChildStream stream, const ScratchFile& file,
            const PseudoTerminal* terminal, int target) {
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
    case ChildStream::Terminal:
      posix_spawn_file_actions_addopen(&actions, target, terminal->name().c_str(),
                                       O_WRONLY | O_NOCTTY, 0);
      break;
  }
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args,
            const ScratchFile& out, const ScratchFile& err, const PseudoTerminal* terminal,
            ChildStreams streams) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  direct(actions, streams.out, out, terminal, STDOUT_FILENO);
  direct(actions, streams.err, err, terminal, STDERR_FILENO);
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

// Waits for the child until the deadline, reading its terminal meanwhile; kills it then.
// Returns the wait status.
int waitWithDeadline(pid_t pid, std::chrono::milliseconds deadline, PseudoTerminal* terminal,
                     bool& timedOut) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    if (terminal) terminal->drain();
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
  const bool toTerminal =
      streams.out == ChildStream::Terminal || streams.err == ChildStream::Terminal;
  const std::unique_ptr<PseudoTerminal> terminal =
      toTerminal ? std::make_unique<PseudoTerminal>() : nullptr;
  const pid_t pid = spawn(program, args, out, err, terminal.get(), streams);
  ChildRun run;
  const int status = waitWithDeadline(pid, deadline, terminal.get(), run.timedOut);
  if (terminal) terminal->drain();
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.out = streams.out == ChildStream::Terminal ? terminal->text() : out.contents();
  run.err = streams.err == ChildStream::Terminal ? terminal->text() : err.contents();
  return run;
}

}  // namespace tools
