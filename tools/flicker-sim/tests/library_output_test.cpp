// Reading the library's lines back: the detection lines as the library formats them, and the
// capture that keeps them apart from the tool's own report.
#include "library_output.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "formatted.h"
#include "tool_common/stdout_capture.h"

namespace flicker {
namespace {

// The lines of `text` as the simulated pipeline reads them: printed under the capture and read
// back.
std::vector<std::string> capturedLines(const std::string& text) {
  tools::StdoutCapture capture;
  std::fputs(text.c_str(), stdout);
  return capture.newLines();
}

TEST(FlickerSimLibraryOutput, ParsesBothDetectionLines) {
  const std::string plan = formatted(
      "\n++main_loop\n\t(df, dt_in_sec, require_frames, fft_N) = "
      "(%f, %f, %d, %d)\n",
      1.5625, 0.0003125, 20, 2048);
  const std::string result = formatted(
      "\n--detection_freq_phase()\n\t(N, df, idx_freq, freq, "
      "phase) = (%d, %f, %d, %f, %f)\n\n",
      2048, 1.5625, 64, 100.0, -1.25);
  std::optional<DetectionPlan> parsedPlan;
  std::optional<DetectionResult> parsedResult;
  for (const std::string& line : capturedLines(plan + result)) {
    if (auto p = parseDetectionPlan(line)) parsedPlan = p;
    if (auto r = parseDetectionResult(line)) parsedResult = r;
  }
  ASSERT_TRUE(parsedPlan.has_value());
  EXPECT_EQ(parsedPlan->fft_n, 2048);
  EXPECT_EQ(parsedPlan->require_frames, 20);
  EXPECT_NEAR(parsedPlan->dt_s, 0.0003125, 1e-6);
  ASSERT_TRUE(parsedResult.has_value());
  EXPECT_EQ(parsedResult->bin, 64);
  EXPECT_DOUBLE_EQ(parsedResult->flicker_hz, 100.0);
  EXPECT_NEAR(parsedResult->phase_rad, -1.25, 1e-6);
}

TEST(FlickerSimLibraryOutput, OtherLinesAreNotDetections) {
  for (const char* line : {"trying to allocate size 1055744", "++main_loop", "",
                           "\t(N, df, idx_freq, freq, phase) = (2048, 1.5)"}) {
    EXPECT_FALSE(parseDetectionPlan(line).has_value()) << line;
    EXPECT_FALSE(parseDetectionResult(line).has_value()) << line;
  }
}

// The capture the simulated pipeline reads the library's lines through, used as it uses it.
TEST(FlickerSimLibraryOutput, CapturesStandardOutputLineByLine) {
  std::vector<std::string> first, second;
  {
    tools::StdoutCapture capture;
    std::printf("trying to allocate size %d\npartial ", 42);
    first = capture.newLines();
    std::printf("line\n");
    second = capture.newLines();
  }
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], "trying to allocate size 42");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], "partial line");
}

}  // namespace
}  // namespace flicker
