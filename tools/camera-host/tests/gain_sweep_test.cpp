// The sweep's gain steps and its check that the achieved gain never falls.
#include "gain_sweep.h"

#include <gtest/gtest.h>

namespace camera_host {
namespace {

TEST(SweepGains, IncludesBothEndsWithoutDriftingPastTheEnd) {
  EXPECT_EQ(sweepGains({1.0, 2.0, 0.25}), (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f, 2.0f}));
  // 0.1 is not exact in binary; the last step must still land on 2.0, not stop short of it.
  EXPECT_EQ(sweepGains({1.0, 2.0, 0.1}).size(), 11u);
  EXPECT_EQ(sweepGains({3.0, 3.0, 1.0}), (std::vector<float>{3.0f}));
}

struct FallsCase {
  std::vector<double> achieved;
  std::vector<bool> falls;
};

// The flags that a sweep gives its rows, one achieved gain after another.
std::vector<bool> fallFlags(const std::vector<double>& achieved) {
  std::vector<bool> falls;
  std::optional<double> previous;
  for (const double gain : achieved) {
    falls.push_back(achievedFalls(previous, gain));
    previous = gain;
  }
  return falls;
}

TEST(AchievedFalls, FlagsEveryDropAndNothingElse) {
  const FallsCase cases[] = {
      {{}, {}},
      {{1.0}, {false}},
      {{1.0, 2.0, 2.0, 3.0}, {false, false, false, false}},  // a plateau is not a fall
      {{1.0, 2.0, 1.5, 3.0}, {false, false, true, false}},
      {{10.6, 0.04, 0.05, 0.02}, {false, true, false, true}},
  };
  for (const FallsCase& c : cases) EXPECT_EQ(fallFlags(c.achieved), c.falls);
}

}  // namespace
}  // namespace camera_host
