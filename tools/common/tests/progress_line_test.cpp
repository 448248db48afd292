// The progress line's text: the items done of the total and the time left at the pace so far.
#include "tool_common/progress_line.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

using Seconds = std::chrono::duration<double>;

TEST(ProgressLine, SaysHowFarTheWorkHasComeAndHowLongItWillTake) {
  const struct {
    std::uint64_t done;
    std::uint64_t total;
    double elapsed_s;
    const char* text;
  } cases[] = {
      {0, 400, 0.0, "flicker-sim: frame 0 of 400, time left unknown"},
      {1, 400, 0.1, "flicker-sim: frame 1 of 400, about 40 s left"},
      {100, 400, 2.0, "flicker-sim: frame 100 of 400, about 6 s left"},
      {30, 60, 69.0, "flicker-sim: frame 30 of 60, about 1 min 9 s left"},
      {1, 60, 138.0, "flicker-sim: frame 1 of 60, about 2 h 15 min left"},
      {399, 400, 10.0, "flicker-sim: frame 399 of 400, about < 1 s left"},
      {400, 400, 10.0, "flicker-sim: frame 400 of 400, about < 1 s left"},
      {401, 400, 10.0, "flicker-sim: frame 401 of 400, about < 1 s left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progressText("flicker-sim", "frame", c.done, c.total, Seconds(c.elapsed_s)), c.text);
  }
}

TEST(ProgressLine, WritesTimesInTheirLargestUnits) {
  EXPECT_EQ(durationText(Seconds(0.4)), "< 1 s");
  EXPECT_EQ(durationText(Seconds(59.4)), "59 s");
  EXPECT_EQ(durationText(Seconds(60.0)), "1 min 0 s");
  EXPECT_EQ(durationText(Seconds(3599.0)), "59 min 59 s");
  EXPECT_EQ(durationText(Seconds(7380.0)), "2 h 3 min");
}

// Standard error of a test run is no terminal a person watches: nothing is drawn or erased.
TEST(ProgressLine, DrawsNothingWhereNobodyWatches) {
  testing::internal::CaptureStderr();
  {
    ProgressLine progress("tool", "item", 3, false);
    progress.update(1);
    progress.clear();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tools
