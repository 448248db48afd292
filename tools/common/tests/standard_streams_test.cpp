// The standard descriptors a tool starts with: a closed one is filled before anything can take
// it, and standard output keeps the reason of a failed write.
#include "tool_common/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/output_stream.h"

namespace tools {
namespace {

// Runs `check` in a child process, where descriptors may be closed without harm to the test,
// and returns its exit status.
int inChild(const std::function<bool()>& check) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) _exit(check() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SecureStandardStreams, FillsEveryClosedDescriptorSoThatNoFileTakesIt) {
  EXPECT_EQ(inChild([] {
              ::close(STDIN_FILENO);
              ::close(STDOUT_FILENO);
              const ClosedStandardStreams closed = secureStandardStreams();
              const int opened = ::open("/dev/null", O_RDONLY);
              return closed.input && closed.output && !closed.error && opened > STDERR_FILENO &&
                     fcntl(STDOUT_FILENO, F_GETFD) >= 0;
            }),
            0);
  EXPECT_EQ(inChild([] {
              const ClosedStandardStreams closed = secureStandardStreams();
              return !closed.input && !closed.output && !closed.error;
            }),
            0);
}

// With standard output closed nothing the tool prints could be read: the run fails at once,
// before its body, whether or not standard error is there to say so.
TEST(SecureStandardStreams, AClosedStandardOutputFailsTheRunBeforeItsBody) {
  EXPECT_EQ(inChild([] {
              ::close(STDOUT_FILENO);
              bool ran = false;
              const int status = runTool("tool", [&] {
                ran = true;
                return kExitSuccess;
              });
              return status == kExitFailure && !ran;
            }),
            0);
  EXPECT_EQ(inChild([] {
              ::close(STDOUT_FILENO);
              ::close(STDERR_FILENO);
              return runTool("tool", [] { return kExitSuccess; }) == kExitFailure;
            }),
            0);
}

// More than a stream's buffer written to /dev/full: the write fails inside the print, long before
// the check at the end, and the reason still reaches the message.
TEST(RecordingStream, KeepsTheReasonOfTheFirstFailedWrite) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  std::FILE* stream = openRecordingStream(full, true);
  ASSERT_NE(stream, nullptr);
  const std::string block(100000, 'x');
  std::fputs(block.c_str(), stream);
  errno = 0;
  EXPECT_TRUE(std::ferror(stream));
  EXPECT_EQ(recordedWriteError(stream), ENOSPC);
  try {
    closeChecked(stream, "report");
    ADD_FAILURE() << "a lost report passed";
  } catch (const Failure& error) {
    EXPECT_STREQ(error.what(), "report: cannot write: No space left on device");
  }
  EXPECT_EQ(recordedWriteError(nullptr), 0);
}

TEST(RecordingStream, CheckedOutputFileSaysWhyALargeWriteFailed) {
  OutputFile file("/dev/full", "picture");
  try {
    file.write(std::string(100000, 'p'));
    file.close();
    ADD_FAILURE() << "a lost picture passed";
  } catch (const Failure& error) {
    EXPECT_STREQ(error.what(), "picture /dev/full: cannot write: No space left on device");
  }
}

}  // namespace
}  // namespace tools
