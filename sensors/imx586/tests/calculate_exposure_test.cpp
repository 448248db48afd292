// Gain split, line counts and the image processor's gain for one, two and three exposures, and
// the process-wide analog gain ceiling.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "sensor_imx586.h"

namespace {

constexpr unsigned char kHostByte = 0xA7;
constexpr double kCeilingAtLoad = 64.0;

ExposureRequest makeRequest(float realGain, uint32_t sensorMode) {
  ExposureRequest request{};
  request.realGain = realGain;
  request.lineCount = 1000;
  request.secondLineCount = 1000;
  request.sensorMode = sensorMode;
  return request;
}

// A result record as the host hands it over: every byte holds the host's pattern.
ExposureResult hostResult() {
  ExposureResult result;
  std::memset(&result, kHostByte, sizeof result);
  return result;
}

ExposureResult calculate(const ExposureRequest& request) {
  ExposureResult result = hostResult();
  EXPECT_EQ(CalculateExposure(&result, &request), 1);
  return result;
}

// Bytes [first, last) of the result still hold the host's pattern.
void expectUntouched(const ExposureResult& result, std::size_t first, std::size_t last) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&result);
  for (std::size_t b = first; b < last; ++b) EXPECT_EQ(bytes[b], kHostByte) << "byte " << b;
}

void expectThirdBlockUntouched(const ExposureResult& result) {
  expectUntouched(result, offsetof(ExposureResult, thirdAnalogRealGain),
                  offsetof(ExposureResult, ISPDigitalGain));
  expectUntouched(result, offsetof(ExposureResult, thirdLineCount), sizeof(ExposureResult));
}

struct GainSplitCase {
  float realGain;
  uint32_t mode;
  uint32_t analogCode;
  float analogGain;
  uint32_t digitalCode;
  float digitalGain;
  float ispGain;
};

// The first exposure's codes and real gains, and what is left for the image processor.
void expectGainSplit(const ExposureResult& r, const GainSplitCase& c) {
  EXPECT_EQ(r.analogRegisterGain, c.analogCode);
  EXPECT_EQ(r.analogRealGain, c.analogGain);
  EXPECT_EQ(r.digitalRegisterGain, c.digitalCode);
  EXPECT_EQ(r.digitalRealGain, c.digitalGain);
  EXPECT_FLOAT_EQ(r.ISPDigitalGain, c.ispGain);
}

constexpr GainSplitCase kFirstExposureCases[] = {
    {2.0f, 0, 512, 2.0f, 256, 1.0f, 1.0f},
    {20.0f, 0, 960, 16.0f, 320, 1.25f, 1.0f},
    {64.0f, 0, 960, 16.0f, 1024, 4.0f, 1.0f},
    {64.0f, 3, 1008, 64.0f, 256, 1.0f, 1.0f},
    {100.0f, 3, 1008, 64.0f, 400, 1.5625f, 1.0f},
    {1000.0f, 0, 960, 16.0f, 4095, 15.99609375f, 1000.0f / 255.9375f},
    {0.5f, 0, 0, 1.0f, 256, 1.0f, 1.0f},
    {-3.0f, 3, 0, 1.0f, 256, 1.0f, 1.0f},
    {1.0f, 0, 0, 1.0f, 256, 1.0f, 1.0f},
    // The digital code rounds down; what it leaves goes to the image processor.
    {16.016f, 0, 960, 16.0f, 256, 1.0f, 16.016f / 16.0f},
    {31.984f, 0, 960, 16.0f, 511, 1.99609375f, 31.984f / 31.9375f},
    {255.9375f, 1, 960, 16.0f, 4095, 15.99609375f, 1.0f},
};

TEST(CalculateExposure, SplitsTheFirstExposureGainByMode) {
  for (const GainSplitCase& c : kFirstExposureCases) {
    SCOPED_TRACE(testing::Message() << "realGain " << c.realGain << " mode " << c.mode);
    expectGainSplit(calculate(makeRequest(c.realGain, c.mode)), c);
  }
}

TEST(CalculateExposure, ProgramsTheAdjustedFirstCountUnshortened) {
  ExposureRequest request = makeRequest(64.0f, 0);
  request.lineCount = 1001;
  EXPECT_EQ(calculate(request).lineCount, 1001u);
  request.sensorMode = 3;
  EXPECT_EQ(calculate(request).lineCount, 1000u);
  request.realGain = 0.01f;  // a gain below unity never shortens the first exposure
  EXPECT_EQ(calculate(request).lineCount, 1000u);
}

TEST(CalculateExposure, NullPointersGiveZeroAndWriteNothing) {
  const ExposureRequest request = makeRequest(2.0f, 0);
  ExposureResult result = hostResult();
  EXPECT_EQ(CalculateExposure(nullptr, &request), 0);
  EXPECT_EQ(CalculateExposure(&result, nullptr), 0);
  expectUntouched(result, 0, sizeof result);
}

struct SecondExposureCase {
  float realGain;
  uint32_t mode;
  float secondGain;
  uint32_t secondLines;
  uint32_t expectedLines;
  uint32_t analogCode;
  uint32_t digitalCode;
  bool shortened;
};

constexpr SecondExposureCase kTwoExposureCases[] = {
    // Below unity the second exposure is shortened instead, at unity codes.
    {64.0f, 0, 0.5f, 1000, 500, 0, 256, true},
    {64.0f, 0, 0.0f, 1000, 1, 0, 256, true},
    {64.0f, 0, -2.0f, 1000, 1, 0, 256, true},
    {64.0f, 0, 0.001f, 100, 1, 0, 256, true},
    {64.0f, 0, 0.5f, 1, 1, 0, 256, true},
    // Shortening starts from the adjusted count.
    {64.0f, 3, 0.5f, 1001, 500, 0, 256, true},
    // The second gain is first divided by the first exposure's leftover gain (about 3.9072).
    {1000.0f, 0, 2.0f, 1000, 511, 0, 256, true},
    // The count is converted to single precision before the product: 33554435 becomes 33554436.
    {1.0f, 0, 0.5f, 33554435, 16777218, 0, 256, true},
    // At unity or above the count stays the adjusted one and the gain is split as usual.
    {64.0f, 0, 8.0f, 1001, 1001, 896, 256, false},
    {64.0f, 3, 8.0f, 1001, 1000, 896, 256, false},
    {64.0f, 0, 100.0f, 1000, 1000, 960, 1600, false},
    {1.0f, 3, 100.0f, 1000, 1000, 1008, 400, false},
    // A first gain below unity leaves nothing over: the second gain is used as requested.
    {0.5f, 0, 0.9f, 1000, 900, 0, 256, true},
};

TEST(CalculateExposure, TwoExposurePathShortensOrSplitsTheSecondExposure) {
  for (const SecondExposureCase& c : kTwoExposureCases) {
    SCOPED_TRACE(testing::Message() << "realGain " << c.realGain << " mode " << c.mode << " second "
                                    << c.secondGain << " x " << c.secondLines);
    ExposureRequest request = makeRequest(c.realGain, c.mode);
    request.secondRealGain = c.secondGain;
    request.secondLineCount = c.secondLines;
    const ExposureResult r = calculate(request);
    EXPECT_EQ(r.secondLineCount, c.expectedLines);
    EXPECT_EQ(r.secondAnalogRegisterGain, c.analogCode);
    EXPECT_EQ(r.secondDigitalRegisterGain, c.digitalCode);
    if (c.shortened) {
      EXPECT_EQ(r.secondAnalogRealGain, 1.0f);
      EXPECT_EQ(r.secondDigitalRealGain, 1.0f);
    }
    expectThirdBlockUntouched(r);
    expectUntouched(r, 52, 60);
  }
}

TEST(CalculateExposure, TwoExposurePathDividesTheSecondGainByTheLeftover) {
  ExposureRequest request = makeRequest(1000.0f, 0);  // leaves 1000 / 255.9375 over
  request.secondRealGain = 8.0f;                      // about 2.0475 after the division
  const ExposureResult r = calculate(request);
  EXPECT_FLOAT_EQ(r.ISPDigitalGain, 1000.0f / 255.9375f);
  EXPECT_EQ(r.secondAnalogRegisterGain, 523u);  // 1024 - 1024 / 2.0475
  EXPECT_EQ(r.secondLineCount, 1000u);
}

struct PathCase {
  const char* name;
  float thirdGain;
  uint32_t thirdLines;
  uint32_t mode;
  bool threeExposures;
  uint32_t programmedThirdLines;
};

constexpr PathCase kPathCases[] = {
    {"third exposure", 4.0f, 500, 3, true, 500},
    {"negative third gain", -1.0f, 500, 3, true, 500},
    {"no third gain", 0.0f, 500, 3, false, 0},
    {"negative zero third gain", -0.0f, 500, 3, false, 0},
    {"third count 0 stays 0", 4.0f, 0, 3, false, 0},
    {"third count 1 becomes 0", 4.0f, 1, 3, false, 0},
    {"third count 0 wraps in mode 0", 4.0f, 0, 0, true, 4294967295u},
};

TEST(CalculateExposure, ThirdGainAndAdjustedThirdCountChooseThePath) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(c.name);
    ExposureRequest request = makeRequest(64.0f, c.mode);
    request.secondRealGain = 0.5f;
    request.thirdRealGain = c.thirdGain;
    request.thirdLineCount = c.thirdLines;
    const ExposureResult r = calculate(request);
    if (c.threeExposures) {
      EXPECT_EQ(r.thirdLineCount, c.programmedThirdLines);
      EXPECT_EQ(r.secondLineCount, 1000u) << "not shortened with three exposures";
    } else {
      expectThirdBlockUntouched(r);
      EXPECT_EQ(r.secondLineCount, 500u) << "shortened with two exposures";
    }
  }
}

TEST(CalculateExposure, ThreeExposurePathSplitsEachGainAndLeavesNothingOver) {
  ExposureRequest request = makeRequest(64.0f, 3);
  request.secondRealGain = 0.5f;
  request.thirdRealGain = 4.0f;
  request.thirdLineCount = 501;
  const ExposureResult r = calculate(request);
  EXPECT_EQ(r.secondLineCount, 1000u);
  EXPECT_EQ(r.secondAnalogRegisterGain, 0u);
  EXPECT_EQ(r.secondAnalogRealGain, 1.0f);
  EXPECT_EQ(r.secondDigitalRegisterGain, 256u);
  EXPECT_EQ(r.secondDigitalRealGain, 1.0f);
  EXPECT_EQ(r.thirdAnalogRegisterGain, 768u);
  EXPECT_EQ(r.thirdAnalogRealGain, 4.0f);
  EXPECT_EQ(r.thirdDigitalRegisterGain, 256u);
  EXPECT_EQ(r.thirdDigitalRealGain, 1.0f);
  EXPECT_EQ(r.thirdLineCount, 500u);
  EXPECT_EQ(r.ISPDigitalGain, 1.0f);
  expectUntouched(r, 52, 60);

  request.realGain = 1000.0f;  // even a first gain beyond the sensor leaves nothing over
  request.sensorMode = 0;
  request.thirdRealGain = 20.0f;
  const ExposureResult capped = calculate(request);
  EXPECT_EQ(capped.ISPDigitalGain, 1.0f);
  EXPECT_EQ(capped.thirdAnalogRegisterGain, 960u);
  EXPECT_EQ(capped.thirdDigitalRegisterGain, 320u);
  EXPECT_EQ(capped.thirdLineCount, 501u);
}

// Changes the process-wide ceiling and puts back the value the library starts with.
class AnalogGainCeiling : public testing::Test {
 protected:
  void TearDown() override { UpdateMaxAnalogGain(kCeilingAtLoad); }
};

struct CeilingCase {
  double ceiling;
  GainSplitCase split;
};

// The digital gain takes what the bounded analog gain leaves, so nothing is left over.
constexpr CeilingCase kCeilingCases[] = {
    {128.0, {200.0f, 3, 1016, 64.0f, 800, 3.125f, 1.0f}},
    {128.0, {200.0f, 0, 960, 16.0f, 3200, 12.5f, 1.0f}},
    {128.0, {100.0f, 3, 1013, 64.0f, 400, 1.5625f, 1.0f}},  // below the ceiling: 1024 - 10.24
    {4.0, {8.0f, 3, 768, 4.0f, 512, 2.0f, 1.0f}},
    {4.0, {4.0f, 3, 768, 4.0f, 256, 1.0f, 1.0f}},
    // A ceiling below unity makes the code negative, which gives 0.
    {0.5, {2.0f, 3, 0, 1.0f, 512, 2.0f, 1.0f}},
    {0.0, {2.0f, 3, 0, 1.0f, 512, 2.0f, 1.0f}},
};

TEST_F(AnalogGainCeiling, BoundsTheGainThatAnalogCodesAreComputedFrom) {
  for (const CeilingCase& c : kCeilingCases) {
    SCOPED_TRACE(testing::Message() << "ceiling " << c.ceiling << " realGain " << c.split.realGain
                                    << " mode " << c.split.mode);
    UpdateMaxAnalogGain(c.ceiling);
    expectGainSplit(calculate(makeRequest(c.split.realGain, c.split.mode)), c.split);
  }
}

TEST_F(AnalogGainCeiling, AppliesToEveryExposure) {
  UpdateMaxAnalogGain(4.0);
  ExposureRequest request = makeRequest(8.0f, 3);
  request.secondRealGain = 8.0f;
  request.thirdRealGain = 8.0f;
  request.thirdLineCount = 500;
  const ExposureResult three = calculate(request);
  EXPECT_EQ(three.analogRegisterGain, 768u);
  EXPECT_EQ(three.secondAnalogRegisterGain, 768u);
  EXPECT_EQ(three.thirdAnalogRegisterGain, 768u);
  EXPECT_EQ(three.thirdDigitalRegisterGain, 512u);

  request.thirdRealGain = 0.0f;
  const ExposureResult two = calculate(request);
  EXPECT_EQ(two.secondAnalogRegisterGain, 768u);
  EXPECT_EQ(two.secondDigitalRegisterGain, 512u);
}

TEST_F(AnalogGainCeiling, TakesEffectFromTheNextCalculationAndStays) {
  const ExposureRequest request = makeRequest(200.0f, 3);
  EXPECT_EQ(calculate(request).analogRegisterGain, 1008u);
  UpdateMaxAnalogGain(128.0);
  EXPECT_EQ(calculate(request).analogRegisterGain, 1016u);
  EXPECT_EQ(calculate(request).analogRegisterGain, 1016u);
  UpdateMaxAnalogGain(kCeilingAtLoad);
  EXPECT_EQ(calculate(request).analogRegisterGain, 1008u);
}

// The host may change the ceiling on one thread while frames are computed on another: every
// code must come from one whole ceiling value (the race itself shows under ThreadSanitizer).
TEST_F(AnalogGainCeiling, UpdatesWhileCalculatingSeeOneWholeValue) {
  constexpr int kCalculations = 20000;
  std::atomic<bool> updating{false};
  std::atomic<bool> stop{false};
  std::thread updater([&] {
    updating.store(true);
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      UpdateMaxAnalogGain(i % 2 ? 128.0 : 96.5);
    }
  });
  while (!updating.load()) std::this_thread::yield();

  const ExposureRequest request = makeRequest(200.0f, 3);
  int unexpected = 0;
  for (int i = 0; i < kCalculations; ++i) {
    ExposureResult result;
    CalculateExposure(&result, &request);
    // 1024 - 1024 / 128 and 1024 - 1024 / 96.5, or the value at load before the first update.
    const uint32_t code = result.analogRegisterGain;
    if (code != 1016 && code != 1013 && code != 1008) ++unexpected;
  }
  stop.store(true);
  updater.join();
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
