// Capturing standard output: per call, for a whole run with a thread that prints at any time,
// and with the original standard output still at hand.
#include "tool_common/stdout_capture.h"

#include <gtest/gtest.h>

#include <thread>

namespace tools {
namespace {

using Lines = std::vector<std::string>;

TEST(StdoutCapture, CollectsTheLinesOfOneCallAndItsResult) {
  Lines lines = {"kept"};
  const int result = captureStdout(lines, [] {
    std::printf("first %d\n", 1);
    std::puts("second");
    std::printf("no line end");
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_EQ(lines, (Lines{"kept", "first 1", "second", "no line end"}));
  captureStdout(lines, [] {});
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_EQ(printedBy([] { std::printf("a\nno line end"); }), "a\nno line end");
  EXPECT_EQ(printedBy([] {}), "");
}

TEST(StdoutCapture, HandsOutCompleteLinesAndKeepsAPartOneForLater) {
  StdoutCapture capture;
  std::printf("a\nb");
  EXPECT_EQ(capture.newLines(), (Lines{"a"}));
  std::printf("c\n");
  EXPECT_EQ(capture.newLines(), (Lines{"bc"}));
  EXPECT_EQ(capture.newLines(), Lines{});
  EXPECT_EQ(capture.text(), "a\nbc\n");
}

// A worker thread prints while the main thread reads; more than a pipe would hold must not
// block the writer, and no line may be lost or torn.
TEST(StdoutCapture, TakesEveryLineOfAnotherThread) {
  constexpr int kLines = 20000;
  StdoutCapture capture;
  Lines lines;
  std::thread worker([] {
    for (int i = 0; i < kLines; ++i) std::printf("worker line %05d\n", i);
  });
  for (int round = 0; round < 50; ++round) {
    for (std::string& line : capture.newLines()) lines.push_back(std::move(line));
  }
  worker.join();
  for (std::string& line : capture.remainingLines()) lines.push_back(std::move(line));
  ASSERT_EQ(lines.size(), std::size_t(kLines));
  char expected[32];
  for (int i = 0; i < kLines; i += 997) {
    std::snprintf(expected, sizeof expected, "worker line %05d", i);
    EXPECT_EQ(lines[i], expected);
  }
}

// The tool's report goes to what standard output was: here an outer capture stands for it.
TEST(StdoutCapture, OriginalStreamReachesTheFormerStandardOutput) {
  StdoutCapture outer;
  {
    StdoutCapture inner;
    std::printf("from the library\n");
    std::fprintf(inner.original(), "report line\n");
    EXPECT_EQ(inner.newLines(), (Lines{"from the library"}));
  }
  std::printf("after\n");
  EXPECT_EQ(outer.newLines(), (Lines{"report line", "after"}));
}

}  // namespace
}  // namespace tools
