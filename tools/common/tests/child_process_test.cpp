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

TEST(RunChild, KillsAChildThatOutlivesTheDeadline) {
  const ChildRun run = runChild("/bin/sleep", {"30"}, milliseconds(200));
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.exitStatus, -SIGKILL);
}

}  // namespace
}  // namespace tools
