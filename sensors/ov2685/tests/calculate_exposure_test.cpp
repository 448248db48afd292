// OV2685 CalculateExposure: the 1/16 gain code, the sensor part 1.0/2.0/3.0 at the code
// boundaries, the two clamped ranges, NaN, the fields it leaves alone, and its silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sensor_ov2685.h"
#include "tool_common/stdout_capture.h"

namespace {

constexpr unsigned char kHostByte = 0xA5;

struct GainCase {
  float gain;
  uint32_t code;
  float sensorGain;
  float ispGain;
};

// Expected values worked out independently: code = gain x 16 truncated, sensor part from the
// code clamped to 16..63 (codes 16..31 give 1, 32..47 give 2, 48 and up give 3); above 15.5 the
// top code 248 with a sensor part of 3, below 1 the lowest code with the gain left whole.
constexpr GainCase kGainCases[] = {
    {0.5f, 16, 1.0f, 0.5f},          {0.0f, 16, 1.0f, 0.0f},
    {-1.0f, 16, 1.0f, -1.0f},        {1.0f, 16, 1.0f, 1.0f},
    {1.99f, 31, 1.0f, 1.99f},        {2.0f, 32, 2.0f, 1.0f},
    {2.5f, 40, 2.0f, 1.25f},         {2.99f, 47, 2.0f, 1.495f},
    {3.0f, 48, 3.0f, 1.0f},          {3.5f, 56, 3.0f, 1.16666663f},
    {4.0f, 64, 3.0f, 1.33333337f},   {8.0f, 128, 3.0f, 2.66666675f},
    {10.0f, 160, 3.0f, 3.33333325f}, {15.5f, 248, 3.0f, 5.16666651f},
    {16.0f, 248, 3.0f, 5.33333349f}, {27.0f, 248, 3.0f, 9.0f},
    {30.0f, 248, 3.0f, 10.0f},
};

class Ov2685CalculateExposure : public testing::Test {
 protected:
  Ov2685CalculateExposure() {
    std::memset(&result_, kHostByte, sizeof result_);
    std::memset(&request_, 0, sizeof request_);
    request_.lineCount = 0x0ABC;
  }

  int32_t calculate(float gain) {
    request_.realGain = gain;
    return CalculateExposure(&result_, &request_);
  }

  void expectBytesUntouched(std::size_t from, std::size_t to) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&result_);
    for (std::size_t b = from; b < to; ++b) EXPECT_EQ(bytes[b], kHostByte) << "result byte " << b;
  }

  ExposureResult result_;
  ExposureRequest request_;
};

TEST_F(Ov2685CalculateExposure, SplitsTheGainAtTheCodeBoundaries) {
  for (const GainCase& c : kGainCases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain);
    ASSERT_EQ(calculate(c.gain), 1);
    EXPECT_EQ(result_.analogRegisterGain, c.code);
    EXPECT_EQ(result_.analogRealGain, c.sensorGain);
    EXPECT_EQ(result_.ISPDigitalGain, c.ispGain);
    EXPECT_EQ(result_.digitalRegisterGain, 1u);
    EXPECT_EQ(result_.lineCount, 0x0ABCu);
  }
}

TEST_F(Ov2685CalculateExposure, NaNGainTakesTheMiddleCaseWithCodeZero) {
  ASSERT_EQ(calculate(std::numeric_limits<float>::quiet_NaN()), 1);
  EXPECT_EQ(result_.analogRegisterGain, 0u);
  EXPECT_EQ(result_.analogRealGain, 1.0f);
  EXPECT_TRUE(std::isnan(result_.ISPDigitalGain));
  EXPECT_EQ(result_.digitalRegisterGain, 1u);
}

TEST_F(Ov2685CalculateExposure, LeavesTheDigitalRealGainAndOtherExposuresAlone) {
  ASSERT_EQ(calculate(2.5f), 1);
  expectBytesUntouched(8, 12);   // digitalRealGain
  expectBytesUntouched(16, 48);  // second and third exposure
  expectBytesUntouched(52, 60);  // the host's bytes
  expectBytesUntouched(64, 72);  // second and third line counts
}

TEST_F(Ov2685CalculateExposure, NullPointerWritesNothing) {
  request_.realGain = 2.0f;
  EXPECT_EQ(CalculateExposure(nullptr, &request_), 0);
  EXPECT_EQ(CalculateExposure(&result_, nullptr), 0);
  expectBytesUntouched(0, sizeof result_);
}

TEST_F(Ov2685CalculateExposure, PrintsNothing) {
  const std::string printed = tools::printedBy([&] {
    calculate(2.5f);
    calculate(30.0f);
  });
  EXPECT_EQ(printed, "");
}

}  // namespace
