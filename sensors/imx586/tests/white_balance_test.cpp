// White-balance list: eight writes in the gain order of the four register pairs, 8.8 codes with
// only their low 16 bits programmed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host_fixture.h"
#include "reg_setting_storage.h"
#include "sensor_imx586.h"

namespace {

using sensor_test::kHostByte;
// Each pair holds a 16-bit code, with the high byte at the listed address and the low byte at the
// next one. The four pairs therefore cover 0x0B8E to 0x0B95 in eight writes.
constexpr uint32_t kPairAddresses[] = {0x0B8E, 0x0B90, 0x0B92, 0x0B94};

class WhiteBalance : public testing::Test {
 protected:
  // Filling out_ with the host byte makes any entry or byte the function skips detectable.
  WhiteBalance() { std::memset(&out_, kHostByte, sizeof out_); }

  // Code written to the register pair `pair` (high byte at the lower address).
  uint32_t pairCode(int pair) const {
    // Reads entries 2*pair and 2*pair+1, checks their addresses, and checks that each value fits
    // in a byte before joining them. For example, 0x01 and 0x80 give 0x0180.
    const RegSetting& high = out_.entries[2 * pair];
    const RegSetting& low = out_.entries[2 * pair + 1];
    EXPECT_EQ(high.registerAddress, kPairAddresses[pair]);
    EXPECT_EQ(low.registerAddress, kPairAddresses[pair] + 1);
    EXPECT_LE(high.registerData, 0xFFu);
    EXPECT_LE(low.registerData, 0xFFu);
    return high.registerData << 8 | low.registerData;
  }

  // Sixteen slots, more than the eight written, so that entries[8] can show it was left alone.
  RegSettingListStorage<16> out_;
};

// Gain 1.5 times 256 is 0x0180, which goes to pairs 0 and 3. Gain 1.0 gives 0x0100 for pair 1, and
// gain 0.5 gives 0x0080 for pair 2.
TEST_F(WhiteBalance, SecondGainDrivesTheOuterPairsFirstAndThirdTheInnerOnes) {
  ASSERT_EQ(FillAutoWhiteBalanceSettings(out_.list(), 1.0f, 1.5f, 0.5f), 1);
  ASSERT_EQ(out_.count, 8u);
  const uint32_t expected[] = {0x01, 0x80, 0x01, 0x00, 0x00, 0x80, 0x01, 0x80};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    sensor_test::expectGenerated(out_.entries[i], {0x0B8Eu + i, expected[i]});
    const auto* bytes = reinterpret_cast<const unsigned char*>(&out_.entries[i]);
    for (std::size_t b : {12, 13, 14, 15, 20, 21, 22, 23, 28, 35, 39}) {
      EXPECT_EQ(bytes[b], kHostByte) << "entry " << i << " byte " << b;
    }
  }
  EXPECT_EQ(out_.entries[8].registerAddress, 0xA7A7A7A7u);
  EXPECT_EQ(out_.reserved4[0], kHostByte);
}

struct CodeCase {
  float gain;
  uint32_t code;
};

// The code is gain times 256, truncated and clamped to the 32-bit range, then cut to its low 16
// bits. Negative and NaN gains give 0 and infinity gives 0xFFFFFFFF.
const CodeCase kCodes[] = {
    {1.0f, 0x0100},
    {1.999f, 0x01FF},  // 511.744 truncated
    {0.00390625f, 0x0001},
    {0.0039f, 0x0000},
    {-1.0f, 0x0000},
    {255.99609375f, 0xFFFF},
    {256.0f, 0x0000},  // 0x10000 keeps its low 16 bits
    {300.5f, 0x2C80},  // 76928 = 0x12C80
    {std::numeric_limits<float>::quiet_NaN(), 0x0000},
    {std::numeric_limits<float>::infinity(), 0xFFFF},  // saturated at the 32-bit maximum
    {1.0e10f, 0xFFFF},
};

// Each gain is tried in each argument position. The fixed gains 2.0 and 3.0 fill the other pairs,
// so only the pair driven by that argument is checked.
TEST_F(WhiteBalance, GainsBecome88CodesOfWhichTheLow16BitsAreWritten) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(c.gain);
    ASSERT_EQ(FillAutoWhiteBalanceSettings(out_.list(), c.gain, 2.0f, 3.0f), 1);
    EXPECT_EQ(pairCode(1), c.code);
    ASSERT_EQ(FillAutoWhiteBalanceSettings(out_.list(), 2.0f, c.gain, 3.0f), 1);
    EXPECT_EQ(pairCode(0), c.code);
    EXPECT_EQ(pairCode(3), c.code);
    ASSERT_EQ(FillAutoWhiteBalanceSettings(out_.list(), 2.0f, 3.0f, c.gain), 1);
    EXPECT_EQ(pairCode(2), c.code);
  }
}

// A count of 50 already in the list is replaced, not added to.
TEST_F(WhiteBalance, CountIsAlwaysEight) {
  out_.count = 50;
  EXPECT_EQ(FillAutoWhiteBalanceSettings(out_.list(), 1.0f, 1.0f, 1.0f), 1);
  EXPECT_EQ(out_.count, 8u);
}

TEST_F(WhiteBalance, NullListGivesZero) {
  EXPECT_EQ(FillAutoWhiteBalanceSettings(nullptr, 1.0f, 1.0f, 1.0f), 0);
}

}  // namespace
