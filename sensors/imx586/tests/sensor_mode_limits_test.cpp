// Line-count parity and analog-code limits per sensor mode.
#include <gtest/gtest.h>

#include "sensor_imx586.h"

namespace {

struct LineCountCase {
  uint32_t count;
  uint32_t limitedMode;  // modes 0 to 2
  uint32_t otherMode;    // modes above 2
};

constexpr LineCountCase kLineCounts[] = {
    {0, 4294967295u, 0}, {1, 1, 0},    {2, 1, 2},    {14, 13, 14},
    {15, 15, 14},        {16, 16, 16}, {17, 17, 16}, {1001, 1001, 1000},
};

TEST(GetLineCount, FollowsTheParityRuleOfEachMode) {
  for (const LineCountCase& c : kLineCounts) {
    for (uint32_t mode : {0u, 1u, 2u}) {
      EXPECT_EQ(GetLineCount(c.count, mode), c.limitedMode) << c.count << " mode " << mode;
    }
    for (uint32_t mode : {3u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
      EXPECT_EQ(GetLineCount(c.count, mode), c.otherMode) << c.count << " mode " << mode;
    }
  }
}

TEST(GetLineCount, LeavesLongCountsOfLimitedModesAloneAndEvensOthers) {
  EXPECT_EQ(GetLineCount(4294967295u, 0), 4294967295u);
  EXPECT_EQ(GetLineCount(4294967295u, 3), 4294967294u);
  EXPECT_EQ(GetLineCount(70000, 1), 70000u);
}

struct AnalogCase {
  uint32_t codeIn;
  uint32_t mode;
  uint32_t codeOut;
  float realGain;
};

constexpr AnalogCase kAnalogCases[] = {
    {0, 0, 0, 1.0f},
    {512, 0, 512, 2.0f},
    {768, 3, 768, 4.0f},
    {896, 2, 896, 8.0f},
    {960, 0, 960, 16.0f},
    {961, 2, 960, 16.0f},  // limited modes cap the code at 960
    {1008, 1, 960, 16.0f},
    {0xFFFFFFFFu, 0, 960, 16.0f},
    {1008, 3, 1008, 64.0f},
    {1016, 3, 1016, 64.0f},  // other modes keep the code, the gain is that of 1008
    {5000, 3, 5000, 64.0f},
    {0xFFFFFFFFu, 4, 0xFFFFFFFFu, 64.0f},
    // The real gain is formed in double and then rounded to single precision.
    {961, 3, 961, static_cast<float>(1024.0 / 63.0)},
    {1000, 3, 1000, static_cast<float>(1024.0 / 24.0)},
};

TEST(VerifyAnalogGain, LimitsTheCodePerModeAndWritesItsRealGain) {
  for (const AnalogCase& c : kAnalogCases) {
    uint32_t code = c.codeIn;
    float realGain = -1.0f;
    VerifyAnalogGain(&code, &realGain, c.mode);
    EXPECT_EQ(code, c.codeOut) << c.codeIn << " mode " << c.mode;
    EXPECT_EQ(realGain, c.realGain) << c.codeIn << " mode " << c.mode;
  }
}

}  // namespace
