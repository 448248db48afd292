// The verdict on a run: detection judged on the spectral peak, not on the snapped label, and the
// matrix's tally of what the gains did.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "detection_verdict.h"
#include "matrix_summary.h"
#include "tool_common/stdout_capture.h"

namespace flicker {
namespace {

// Stands for a missing value: an unpublished result's phase or a run with no measured change.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// With fft_n 2048 and df 1.5625 Hz, bin 64 is 100 Hz; each bin is 1.5625 Hz wide.
DeflickerTraceResult result(int bin, double df, double label, double phase = 0.5) {
  DeflickerTraceResult r;
  r.fft_n = 2048;
  r.df_hz = df;
  r.bin = bin;
  r.flicker_hz = label;
  r.phase_rad = phase;
  return r;
}

struct VerdictCase {
  const char* what;
  std::vector<DeflickerTraceResult> results;
  double true_hz;
  bool reaches_sensor;
  Detection expected;
};

// In these cases, bin 65 (101.56 Hz) still counts as Locked while bin 66 (103.125 Hz) is Wrong,
// and bin 19 (29.69 Hz) is Wrong despite its 100 Hz label; one wrong result makes the whole run
// Wrong, a NaN phase counts as no result, and no flicker at the sensor overrides everything.
TEST(FlickerSimVerdict, DetectionIsJudgedOnThePeak) {
  const VerdictCase cases[] = {
      {"peak on the banding", {result(64, 1.5625, 100.0)}, 100.0, true, Detection::Locked},
      {"peak one bin off", {result(65, 1.5625, 100.0)}, 100.0, true, Detection::Locked},
      {"peak two bins off", {result(66, 1.5625, 100.0)}, 100.0, true, Detection::Wrong},
      {"frame-rate line snapped to 100",
       {result(19, 1.5625, 100.0)},
       100.0,
       true,
       Detection::Wrong},
      {"120 Hz banding labelled 100", {result(77, 1.5625, 100.0)}, 120.0, true, Detection::Wrong},
      {"one of two results wrong",
       {result(64, 1.5625, 100.0), result(19, 1.5625, 100.0)},
       100.0,
       true,
       Detection::Wrong},
      {"no result", {}, 100.0, true, Detection::None},
      {"only an unpublished line", {result(64, 1.5625, 100.0, kNaN)}, 100.0, true, Detection::None},
      {"nothing reaches the sensor",
       {result(64, 1.5625, 100.0)},
       100.0,
       false,
       Detection::NoFlicker},
  };
  for (const VerdictCase& c : cases) {
    EXPECT_EQ(judgeDetections(c.results, c.true_hz, c.reaches_sensor), c.expected) << c.what;
  }
}

Summary summaryOf(double changeDb, Detection detection) {
  Summary summary;
  summary.change_db = changeDb;
  summary.detection = detection;
  return summary;
}

TEST(FlickerSimVerdict, MatrixTallyCountsOutcomesAndTheMedian) {
  const std::vector<Summary> summaries = {
      summaryOf(-9.0, Detection::Locked),     summaryOf(-0.5, Detection::Wrong),
      summaryOf(+4.0, Detection::Wrong),      summaryOf(-3.0, Detection::NoFlicker),
      summaryOf(+60.0, Detection::NoFlicker), summaryOf(kNaN, Detection::None),
  };
  // Each summary is counted once by detection and once by what its change did.
  const MatrixSummary tally = tallyConditions(summaries);
  EXPECT_EQ(tally.conditions, 6);
  EXPECT_EQ(tally.locked, 1);
  EXPECT_EQ(tally.wrong, 2);
  EXPECT_EQ(tally.none, 1);
  EXPECT_EQ(tally.no_flicker, 2);
  EXPECT_EQ(tally.helped, 1);  // a gain without flicker is not help
  EXPECT_EQ(tally.harmed, 2);  // harm is judged with or without flicker
  // The neutral two are the -0.5 dB run and the -3 dB run without flicker, so a -0.5 dB drop is
  // too small to count as help while -9 dB counts.
  EXPECT_EQ(tally.neutral, 2);
  // The NaN change counts here and is left out of both medians.
  EXPECT_EQ(tally.no_result, 1);
  EXPECT_DOUBLE_EQ(tally.median_change_db, -0.5);               // of -9, -3, -0.5, 4, 60
  EXPECT_DOUBLE_EQ(tally.median_change_db_with_flicker, -0.5);  // of -9, -0.5, 4
}

TEST(FlickerSimVerdict, SummarySaysConditionInTheSingularForOne) {
  const struct {
    size_t conditions;
    const char* line;
  } cases[] = {{1, "# summary: 1 condition\n"}, {2, "# summary: 2 conditions\n"}};
  for (const auto& c : cases) {
    const std::vector<Summary> summaries(c.conditions, summaryOf(-9.0, Detection::Locked));
    // printedBy returns what the lambda wrote to standard output.
    const std::string printed = tools::printedBy([&] { printMatrixSummaries(stdout, summaries); });
    // rfind with position 0 only matches at the start, so the summary line must open the output.
    EXPECT_EQ(printed.rfind(c.line, 0), 0u) << printed;
  }
}

}  // namespace
}  // namespace flicker
