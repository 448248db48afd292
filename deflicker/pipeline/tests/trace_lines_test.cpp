// The library's trace lines read back: lines printed with the worker's own formats parse into
// the numbers printed (to the printed digits), and no other line parses.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "deflicker_pipeline.h"
#include "deflicker_trace_lines.h"

namespace {

// Splits the text at each newline with getline, which drops the newline itself; each printed line
// becomes one entry, so a test can count how many of them parse.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Formats into a 256-byte buffer; snprintf cuts off anything longer, so every format tested here
// must print less than that.
std::string printed(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

TEST(TraceLines, ThePlanLineAsTheWorkerPrintsItParses) {
  const std::string text = printed(DEFLICKER_TRACE_PLAN_PRINT, 1.5625f, 0.0003125f, 20, 2048);
  int parsed = 0;
  for (const std::string& line : linesOf(text)) {
    DeflickerTracePlan plan{};
    // A line that fails to parse is skipped rather than failed, because the format may print more
    // lines than the one line expected to parse.
    if (deflicker_trace_parse_plan(line.c_str(), &plan) != 0) continue;
    ++parsed;
    EXPECT_DOUBLE_EQ(plan.df_hz, 1.5625);
    EXPECT_DOUBLE_EQ(plan.dt_in_sec, 0.000312);  // six decimals, as printed
    EXPECT_EQ(plan.require_frames, 20);
    EXPECT_EQ(plan.fft_n, 2048);
  }
  // Exactly one printed line may parse: zero means the parser rejects the worker's own format, two
  // means it accepts a line it should not.
  EXPECT_EQ(parsed, 1);
}

TEST(TraceLines, TheResultLineAsTheWorkerPrintsItParses) {
  const std::string text =
      printed(DEFLICKER_TRACE_RESULT_PRINT, 2048, 1.5625f, 64, 100.0f, -0.785398f);
  int parsed = 0;
  for (const std::string& line : linesOf(text)) {
    DeflickerTraceResult result{};
    if (deflicker_trace_parse_result(line.c_str(), &result) != 0) continue;
    ++parsed;
    EXPECT_EQ(result.fft_n, 2048);
    EXPECT_DOUBLE_EQ(result.df_hz, 1.5625);
    EXPECT_EQ(result.bin, 64);
    EXPECT_DOUBLE_EQ(result.flicker_hz, 100.0);
    EXPECT_DOUBLE_EQ(result.phase_rad, -0.785398);
  }
  EXPECT_EQ(parsed, 1);
  // The line end may stay on the line.
  DeflickerTraceResult result{};
  EXPECT_EQ(
      deflicker_trace_parse_result(
          "\t(N, df, idx_freq, freq, phase) = (8, 2.000000, 3, 120.000000, 0.100000)\n", &result),
      0);
  // The bin comes from the third field, so 3 shows that the fields are read in their printed
  // order.
  EXPECT_EQ(result.bin, 3);
}

TEST(TraceLines, OtherLinesDoNotParse) {
  // The last two parse-like entries are near misses: a plan line with three values instead of
  // four, and a result line whose bin is not a number.
  const char* lines[] = {"trying to allocate size 1055744",
                         "++main_loop",
                         "--detection_freq_phase()",
                         "",
                         "\t(df, dt_in_sec, require_frames, fft_N) = (1.0, 2.0, 3)",
                         "\t(N, df, idx_freq, freq, phase) = (8, 2.0, x, 120.0, 0.1)",
                         "(num_data_between_sof * require_frames) > DEFLICKER_SIGNAL_NUM_MAX",
                         "not supported row_num: 513, should be less than 512"};
  for (const char* line : lines) {
    // Every field is preset to 7, so the checks below also show that a rejected line leaves the
    // output untouched.
    DeflickerTracePlan plan{7.0, 7.0, 7, 7};
    DeflickerTraceResult result{7, 7.0, 7, 7.0, 7.0};
    EXPECT_EQ(deflicker_trace_parse_plan(line, &plan), -1) << line;
    EXPECT_EQ(deflicker_trace_parse_result(line, &result), -1) << line;
    EXPECT_EQ(plan.fft_n, 7) << line;
    EXPECT_EQ(result.bin, 7) << line;
  }
  DeflickerTracePlan plan{};
  // A null line or a null output is rejected with -1, the same result as a line that does not
  // match.
  EXPECT_EQ(deflicker_trace_parse_plan(nullptr, &plan), -1);
  EXPECT_EQ(deflicker_trace_parse_plan("x", nullptr), -1);
  DeflickerTraceResult result{};
  EXPECT_EQ(deflicker_trace_parse_result(nullptr, &result), -1);
  EXPECT_EQ(deflicker_trace_parse_result("x", nullptr), -1);
}

}  // namespace
