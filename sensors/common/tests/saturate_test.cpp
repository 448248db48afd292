// The saturating float-to-integer conversion at the edges that the plug-ins rely on.
#include "saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using sensor::saturatingCast;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  double input;
  uint32_t asU32;
  int32_t asI32;
  uint64_t asU64;
};

constexpr uint32_t kU32Max = std::numeric_limits<uint32_t>::max();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();

// Each input with its expected result for three targets of different width and signedness.
constexpr Case kCases[] = {
    {0.0, 0, 0, 0},
    {-0.0, 0, 0, 0},
    {0.999, 0, 0, 0},
    {1.0, 1, 1, 1},
    {511.744, 511, 511, 511},
    {-0.5, 0, 0, 0},
    {-1.5, 0, -1, 0},
    {kNaN, 0, 0, 0},
    {kInf, kU32Max, kI32Max, kU64Max},
    {-kInf, 0, kI32Min, 0},
    {2147483647.5, 2147483647u, kI32Max, 2147483647u},
    {2147483648.0, 2147483648u, kI32Max, 2147483648u},
    {-2147483649.0, 0, kI32Min, 0},
    {4294967295.0, kU32Max, kI32Max, 4294967295u},
    {4294967296.0, kU32Max, kI32Max, 4294967296u},
    {1e30, kU32Max, kI32Max, kU64Max},
    {18446744073709551616.0, kU32Max, kI32Max, kU64Max},
};

TEST(SaturatingCast, TruncatesTowardZeroAndSaturatesFromDouble) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(saturatingCast<uint32_t>(c.input), c.asU32);
    EXPECT_EQ(saturatingCast<int32_t>(c.input), c.asI32);
    EXPECT_EQ(saturatingCast<uint64_t>(c.input), c.asU64);
  }
}

TEST(SaturatingCast, FloatSourceAgreesWhereTheValueIsExactInFloat) {
  for (const Case& c : kCases) {
    const float f = static_cast<float>(c.input);
    // Skips inputs that change when rounded to float, for example 2147483647.5 becomes 2^31. NaN
    // is kept even though it never compares equal.
    if (!(static_cast<double>(f) == c.input) && !std::isnan(c.input)) continue;
    SCOPED_TRACE(c.input);
    EXPECT_EQ(saturatingCast<uint32_t>(f), c.asU32);
    EXPECT_EQ(saturatingCast<int32_t>(f), c.asI32);
    EXPECT_EQ(saturatingCast<uint64_t>(f), c.asU64);
  }
}

TEST(SaturatingCast, LargestFloatBelowTheU32RangeConvertsExactly) {
  // 4294967040 is the largest float below 2^32.
  EXPECT_EQ(saturatingCast<uint32_t>(4294967040.0f), 4294967040u);
  // uint8 has 8 digits, so the bound is 256: 255.9 truncates to 255, and 256.0 saturates to 255.
  EXPECT_EQ(saturatingCast<uint8_t>(255.9f), 255u);
  EXPECT_EQ(saturatingCast<uint8_t>(256.0f), 255u);
}

}  // namespace
