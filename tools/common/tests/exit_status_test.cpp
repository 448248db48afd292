// The one error idiom: each kind of error gives its exit status and one line on standard error.
#include "tool_common/exit_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <new>

namespace tools {
namespace {

struct StatusCase {
  std::function<int()> body;
  int status;
  const char* stderrText;
};

TEST(RunTool, MapsEachErrorToItsStatusAndMessage) {
  const StatusCase cases[] = {
      {[] { return 0; }, kExitSuccess, ""},
      {[] { return 1; }, kExitFailure, ""},
      {[]() -> int { throw UsageError("unknown option \"--x\""); }, kExitBadInput,
       "tool: error: unknown option \"--x\" (tool --help shows the usage)\n"},
      {[]() -> int { throw BadInput("map m.json: duplicate key"); }, kExitBadInput,
       "tool: error: map m.json: duplicate key\n"},
      {[]() -> int { throw Failure("cannot load x.so"); }, kExitFailure,
       "tool: error: cannot load x.so\n"},
      {[]() -> int { throw std::bad_alloc(); }, kExitFailure, "tool: error: out of memory\n"},
      {[]() -> int { throw std::runtime_error("other"); }, kExitFailure, "tool: error: other\n"},
  };
  for (const StatusCase& c : cases) {
    testing::internal::CaptureStderr();
    const int status = runTool("tool", c.body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
    EXPECT_EQ(status, c.status);
  }
}

// `tool > /dev/full`: the report was lost, so the run failed.
TEST(RunTool, FailsWhenStandardOutputCannotBeWritten) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  testing::internal::CaptureStderr();
  const int status = runTool("tool", [] {
    std::printf("report\n");
    return kExitSuccess;
  });
  const std::string err = testing::internal::GetCapturedStderr();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(full);
  EXPECT_EQ(status, kExitFailure);
  EXPECT_EQ(err, "tool: error: cannot write standard output: No space left on device\n");
}

TEST(ExitStatusHelp, StatesTheThreeStatuses) {
  EXPECT_EQ(exitStatusHelp("a library did not load", "an unknown option"),
            "EXIT STATUS\n"
            "  0  success\n"
            "  1  a library or the system failed: a library did not load\n"
            "  2  bad input: an unknown option\n");
}

// A long reason is wrapped at word boundaries within 96 columns, under its own text.
TEST(ExitStatusHelp, WrapsALongReasonUnderItsText) {
  const std::string reason(40, 'a');
  const std::string help = exitStatusHelp(reason + " " + reason + " " + reason, "x");
  EXPECT_NE(help.find("  1  a library or the system failed: " + reason + "\n     " + reason + " " +
                      reason + "\n"),
            std::string::npos)
      << help;
}

}  // namespace
}  // namespace tools
