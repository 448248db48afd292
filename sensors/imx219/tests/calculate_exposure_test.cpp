// IMX219 CalculateExposure: the three gain cases at their single-precision boundaries, the
// fixed sensor digital gain, the fields left to the host and the "vemlo-3" trace line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "sensor_imx219.h"
#include "tool_common/stdout_capture.h"

namespace {

constexpr unsigned char kHostByte = 0xA5;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct GainCase {
  float gain;
  uint32_t code;
  float analogGain;
  float ispGain;
};

// Expected values worked out independently in single/double precision as the module's gain
// encoding prescribes: below 1 everything goes to the image processor, above 27 the top code
// (25.6x) with the quotient left over, in between the code 256 - 256/g truncated.
constexpr GainCase kGainCases[] = {
    {0.5f, 0, 1.0f, 0.5f},
    {1.0f, 0, 1.0f, 1.0f},
    {1.99f, 127, 1.98449612f, 1.0027734f},
    {2.0f, 128, 2.0f, 1.0f},
    {10.0f, 230, 9.846154f, 1.015625f},
    {15.5f, 239, 15.0588236f, 1.02929688f},
    {16.0f, 240, 16.0f, 1.0f},
    {27.0f, 246, 25.6f, 1.0546875f},  // still the formula: 27 is not above the range
    {30.0f, 246, 25.6f, 1.171875f},   // above the range: fixed 25.6 and the quotient
    {0.0f, 0, 1.0f, 0.0f},
    {-2.0f, 0, 1.0f, -2.0f},
};

class Imx219CalculateExposure : public testing::Test {
 protected:
  Imx219CalculateExposure() {
    std::memset(&result_, kHostByte, sizeof result_);
    std::memset(&request_, 0, sizeof request_);
    request_.lineCount = 0x0ABC;
  }

  // Runs CalculateExposure on `gain`; returns what it printed, keeps its result in returned_.
  std::string calculate(float gain) {
    request_.realGain = gain;
    return tools::printedBy([&] { returned_ = CalculateExposure(&result_, &request_); });
  }

  void expectBytesUntouched(std::size_t from, std::size_t to) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&result_);
    for (std::size_t b = from; b < to; ++b) EXPECT_EQ(bytes[b], kHostByte) << "result byte " << b;
  }

  ExposureResult result_;
  ExposureRequest request_;
  int32_t returned_ = -1;
};

TEST_F(Imx219CalculateExposure, SplitsTheGainAtTheRangeBoundaries) {
  for (const GainCase& c : kGainCases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain);
    calculate(c.gain);
    ASSERT_EQ(returned_, 1);
    EXPECT_EQ(result_.analogRegisterGain, c.code);
    EXPECT_EQ(result_.analogRealGain, c.analogGain);
    EXPECT_EQ(result_.ISPDigitalGain, c.ispGain);
    EXPECT_EQ(result_.digitalRegisterGain, 256u);
    EXPECT_EQ(result_.digitalRealGain, 1.0f);
    EXPECT_EQ(result_.lineCount, 0x0ABCu);
  }
}

TEST_F(Imx219CalculateExposure, NaNGainTakesTheFormulaAndGivesCodeZero) {
  calculate(kNaN);
  ASSERT_EQ(returned_, 1);
  EXPECT_EQ(result_.analogRegisterGain, 0u);
  EXPECT_EQ(result_.analogRealGain, 1.0f);
  EXPECT_TRUE(std::isnan(result_.ISPDigitalGain));
  EXPECT_EQ(result_.digitalRegisterGain, 256u);
}

TEST_F(Imx219CalculateExposure, InfiniteGainTakesTheTopCode) {
  calculate(std::numeric_limits<float>::infinity());
  ASSERT_EQ(returned_, 1);
  EXPECT_EQ(result_.analogRegisterGain, 246u);
  EXPECT_EQ(result_.analogRealGain, 25.6f);
  EXPECT_TRUE(std::isinf(result_.ISPDigitalGain));
}

TEST_F(Imx219CalculateExposure, LeavesTheSecondAndThirdExposureAndHostBytesAlone) {
  calculate(30.0f);
  ASSERT_EQ(returned_, 1);
  expectBytesUntouched(16, 48);  // second and third exposure
  expectBytesUntouched(52, 60);  // the host's bytes
  expectBytesUntouched(64, 72);  // second and third line counts
}

TEST_F(Imx219CalculateExposure, PrintsTheVemlo3Line) {
  struct TraceCase {
    float gain;
    const char* line;
  };
  const TraceCase cases[] = {
      {0.5f, "vemlo-3 realgain:0.500000 ,digitalRealGain: 1.000000, ISPDigitalGain: 0.500000\n"},
      {10.0f, "vemlo-3 realgain:10.000000 ,digitalRealGain: 1.000000, ISPDigitalGain: 1.015625\n"},
      {30.0f, "vemlo-3 realgain:30.000000 ,digitalRealGain: 1.000000, ISPDigitalGain: 1.171875\n"},
      // The request's gain is printed widened from single precision.
      {1.99f, "vemlo-3 realgain:1.990000 ,digitalRealGain: 1.000000, ISPDigitalGain: 1.002773\n"},
      {kNaN, "vemlo-3 realgain:nan ,digitalRealGain: 1.000000, ISPDigitalGain: nan\n"},
  };
  for (const TraceCase& c : cases) {
    EXPECT_EQ(calculate(c.gain), c.line);
  }
}

TEST_F(Imx219CalculateExposure, NullPointerWritesAndPrintsNothing) {
  request_.realGain = 2.0f;
  std::string printed = tools::printedBy([&] {
    EXPECT_EQ(CalculateExposure(nullptr, &request_), 0);
    EXPECT_EQ(CalculateExposure(&result_, nullptr), 0);
  });
  EXPECT_EQ(printed, "");
  expectBytesUntouched(0, sizeof result_);
}

}  // namespace
