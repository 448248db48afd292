// The one error idiom: each kind of error gives its exit status and one line on standard error.
#include "tool_common/exit_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <new>
#include <string>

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

// A message is one line whatever it holds, with control characters visible (a NUL, which would
// end the message, is escaped where the value enters it: shown_text.h); a missing command is
// followed by the usage.
TEST(RunTool, ShowsTheMessageOnOneLineAndTheUsageAfterIt) {
  const StatusCase cases[] = {
      {[]() -> int { throw BadInput("key \"a\tb\"\nnext\x1b[2J"); }, kExitBadInput,
       "tool: error: key \"a\\tb\"\\nnext\\x1B[2J\n"},
      {[]() -> int { throw UsageError("no command given", "USAGE\n  tool list\n"); }, kExitBadInput,
       "tool: error: no command given\nUSAGE\n  tool list\n"},
  };
  for (const StatusCase& c : cases) {
    testing::internal::CaptureStderr();
    const int status = runTool("tool", c.body);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
    EXPECT_EQ(status, c.status);
  }
}

// `tool > /dev/full`: the report was lost, so the run failed, and the message says why, whether
// the report failed at the end (a short one, still in the buffer) or inside a print (a long one).
TEST(RunTool, FailsWhenStandardOutputCannotBeWritten) {
  for (const std::size_t length : {std::size_t(7), std::size_t(100000)}) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, STDOUT_FILENO);
    testing::internal::CaptureStderr();
    const int status = runTool("tool", [&] {
      std::fputs(std::string(length - 1, 'r').append("\n").c_str(), stdout);
      return kExitSuccess;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(full);
    EXPECT_EQ(status, kExitFailure) << length;
    EXPECT_EQ(err, "tool: error: cannot write standard output: No space left on device\n")
        << length;
  }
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
