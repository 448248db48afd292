// Running a child with a deadline: its status and output come back, and a child that would
// hang is killed at the deadline.
#include "tool_common/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

namespace tools {
namespace {

using std::chrono::milliseconds;

TEST(RunChild, CollectsStatusAndBothStreams) {
  const ChildRun run =
      runChild("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, milliseconds(20000));
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.out, "out\n");
  EXPECT_EQ(run.err, "err\n");
}

// A tool's end-to-end test may close a stream or make it a full device, as `>&-` or
// `> /dev/full` would.
TEST(RunChild, ClosesAStreamOrMakesItAFullDevice) {
  const std::string probe =
      "if [ -e /dev/fd/1 ]; then echo open >&2; else echo closed >&2; fi; echo x || exit 4";
  const ChildRun closed = runChild("/bin/sh", {"-c", probe}, milliseconds(20000),
                                   ChildStreams{ChildStream::Closed, ChildStream::Captured});
  EXPECT_EQ(closed.err.substr(0, 7), "closed\n") << closed.err;
  EXPECT_EQ(closed.exitStatus, 4);
  const ChildRun full = runChild("/bin/sh", {"-c", probe}, milliseconds(20000),
                                 ChildStreams{ChildStream::Full, ChildStream::Captured});
  EXPECT_EQ(full.err.substr(0, 5), "open\n") << full.err;
  EXPECT_EQ(full.exitStatus, 4);
  EXPECT_EQ(full.out, "");
  const ChildRun noError =
      runChild("/bin/sh", {"-c", "echo out; echo err >&2"}, milliseconds(20000),
               ChildStreams{ChildStream::Captured, ChildStream::Closed});
  EXPECT_EQ(noError.out, "out\n");
  EXPECT_EQ(noError.err, "");
}

TEST(RunChild, KillsAChildThatOutlivesTheDeadline) {
  const ChildRun run = runChild("/bin/sleep", {"30"}, milliseconds(200));
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.exitStatus, -SIGKILL);
}

}  // namespace
}  // namespace tools
