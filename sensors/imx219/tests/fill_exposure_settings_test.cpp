// IMX219 FillExposureSettings: the analog code re-derived from the single-precision real gain,
// the split into analog code 231 and the 8.8 digital gain that carries the rest of the gain above
// 10.66, the sensor gain programmed for every request code, the byte order of every
// write, the list shapes, the null pointers and the "vemlo-4"/"vemlo-5" trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "reg_setting_storage.h"
#include "sensor_imx219.h"
#include "tool_common/stdout_capture.h"

namespace {

using sensor_test::expectGenerated;
using sensor_test::kHostByte;
using sensor_test::Write;
constexpr uint32_t kFrameLengthAddress = 0x3100;
constexpr uint32_t kExposureAddress = 0x3200;
constexpr uint32_t kAnalogGainAddress = 0x3300;
constexpr uint32_t kDigitalGainAddress = 0x3400;

class Imx219FillExposureSettings : public testing::Test {
 protected:
  Imx219FillExposureSettings() {
    std::memset(&info_, 0, sizeof info_);
    info_.frameLengthLinesAddress = kFrameLengthAddress;
    info_.exposureAddress = kExposureAddress;
    info_.analogGainAddress = kAnalogGainAddress;
    info_.digitalGainAddress = kDigitalGainAddress;
    std::memset(&out_, kHostByte, sizeof out_);
    std::memset(&request_, 0, sizeof request_);
    request_.registerInfo = &info_;
    request_.frameLengthLines = 0x1234;
    request_.lineCount = 0x0ABC;
    request_.digitalRegisterGain = 256;
  }

  void setHostLists(uint32_t pre, uint32_t post) { sensor_test::setHostLists(info_, pre, post); }

  // Runs FillExposureSettings with the given list and request; returns what it printed and
  // keeps its result in returned_.
  std::string fill(RegSettingList* list, ExposureFillRequest* request) {
    return tools::printedBy([&] { returned_ = FillExposureSettings(list, request); });
  }
  std::string fill(uint32_t requestCode) {
    request_.analogRegisterGain = requestCode;
    return fill(out_.list(), &request_);
  }

  bool outputUntouched() const { return sensor_test::allBytesAre(out_, kHostByte); }

  ExposureRegisterInfo info_;
  RegSettingListStorage<64> out_;
  ExposureFillRequest request_;
  int32_t returned_ = -1;
};

// The top analog code and the real gain of a code, as the host decodes the registers.
constexpr uint32_t kTopAnalogCode = 246;
double analogGainOfCode(uint32_t code) {
  return 256.0 / (256.0 - static_cast<double>(code));
}

struct GainCase {
  uint32_t requestCode;
  uint32_t analogCode;  // programmed and written back
  uint32_t digitalHigh;
  uint32_t digitalLow;
};

// The real gain of the request's code is rounded to single precision before the code is derived
// again, which moves some codes down by one; above 10.66 the analog code stays at 231 (10.24x)
// and the digital gain is the quotient left over, gain x 25 / 256, in 8.8 fixed point.
constexpr GainCase kGainCases[] = {
    {0, 0, 0x01, 0x00},
    {1, 1, 0x01, 0x00},
    {2, 1, 0x01, 0x00},
    {100, 100, 0x01, 0x00},
    {200, 200, 0x01, 0x00},
    {201, 200, 0x01, 0x00},
    {230, 230, 0x01, 0x00},
    {231, 230, 0x01, 0x00},
    {232, 231, 1, 10},
    {233, 231, 1, 22},
    {234, 231, 1, 34},
    {235, 231, 1, 48},
    {236, 231, 1, 64},
    {237, 231, 1, 80},
    {238, 231, 1, 99},
    {239, 231, 1, 120},
    {240, 231, 1, 144},
    {241, 231, 1, 170},
    {242, 231, 1, 201},
    {243, 231, 1, 236},
    {244, 231, 2, 21},
    {245, 231, 2, 69},
    {246, 231, 2, 128},
    // Codes above the top one are read as 246.
    {247, 231, 2, 128},
    {250, 231, 2, 128},
    {0xFFFFFFFF, 231, 2, 128},
};

TEST_F(Imx219FillExposureSettings, ProgramsAndWritesBackTheRederivedGain) {
  for (const GainCase& c : kGainCases) {
    SCOPED_TRACE(testing::Message() << "request code " << c.requestCode);
    fill(c.requestCode);
    ASSERT_EQ(returned_, 1);
    ASSERT_EQ(out_.count, 7u);
    EXPECT_EQ(request_.analogRegisterGain, c.analogCode);
    EXPECT_EQ(out_.entries[4].registerData, c.analogCode);
    EXPECT_EQ(out_.entries[5].registerData, c.digitalHigh);
    EXPECT_EQ(out_.entries[6].registerData, c.digitalLow);
  }
}

// The sensor gain that the list programs (analog x digital) for every request code, against the
// gain the code asks for. Up to 10.66 the analog code carries it all, one code lower exactly where
// rounding the code's gain to single precision lowered it; above 10.66 analog code 231 and the
// digital gain together program the gain, rounded down by less than 1/256 of it. The programmed
// gain never falls as the request code rises.
TEST_F(Imx219FillExposureSettings, ProgrammedSensorGainFollowsEveryRequestCode) {
  std::vector<uint32_t> codes;
  for (uint32_t code = 0; code <= 260; ++code) codes.push_back(code);
  codes.push_back(0xFFFFFFFF);
  double previous = 0.0;
  for (const uint32_t code : codes) {
    SCOPED_TRACE(testing::Message() << "request code " << code);
    fill(code);
    ASSERT_EQ(returned_, 1);
    const uint32_t read = std::min(code, kTopAnalogCode);
    const double codeGain = analogGainOfCode(read);
    // The code's gain rounded to single precision, as the request carries it.
    const double requested = static_cast<float>(codeGain);
    const uint32_t analog = out_.entries[4].registerData;
    const double digital =
        out_.entries[5].registerData + static_cast<double>(out_.entries[6].registerData) / 256.0;
    const double programmed = analogGainOfCode(analog) * digital;
    EXPECT_EQ(request_.analogRegisterGain, analog) << "the programmed code is written back";
    if (requested <= 10.66) {
      EXPECT_EQ(analog, requested < codeGain ? read - 1 : read);
      EXPECT_EQ(digital, 1.0);
    } else {
      EXPECT_EQ(analog, 231u);
      EXPECT_LE(programmed, requested);
      EXPECT_LT(requested - programmed, requested / 256.0);
    }
    EXPECT_GE(programmed, previous) << "the programmed gain falls";
    previous = programmed;
  }
}

TEST_F(Imx219FillExposureSettings, WritesFrameLengthLinesAndGainsHighByteFirst) {
  fill(250);
  ASSERT_EQ(returned_, 1);
  ASSERT_EQ(out_.count, 7u);
  const Write expected[] = {
      {kFrameLengthAddress, 0x12},     {kFrameLengthAddress + 1, 0x34}, {kExposureAddress, 0x0A},
      {kExposureAddress + 1, 0xBC},    {kAnalogGainAddress, 231},       {kDigitalGainAddress, 0x02},
      {kDigitalGainAddress + 1, 0x80},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    expectGenerated(out_.entries[i], expected[i]);
  }
}

TEST_F(Imx219FillExposureSettings, KeepsOnlyTheLow16BitsOfFrameLengthAndLineCount) {
  request_.frameLengthLines = 0xABCDEF12;
  request_.lineCount = 0x00010203;
  fill(0);
  ASSERT_EQ(returned_, 1);
  EXPECT_EQ(out_.entries[0].registerData, 0xEFu);
  EXPECT_EQ(out_.entries[1].registerData, 0x12u);
  EXPECT_EQ(out_.entries[2].registerData, 0x02u);
  EXPECT_EQ(out_.entries[3].registerData, 0x03u);
}

TEST_F(Imx219FillExposureSettings, FullHostListsSurroundTheGeneratedEntries) {
  setHostLists(10, 10);
  fill(100);
  ASSERT_EQ(returned_, 1);
  ASSERT_EQ(out_.count, 27u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(out_.entries[i].registerAddress, 0x1000 + i);
    EXPECT_EQ(out_.entries[i].auxWord, 0xAB10 + i) << "pre-settings carry their auxWord";
    EXPECT_EQ(out_.entries[17 + i].registerAddress, 0x2000 + i);
    EXPECT_EQ(out_.entries[17 + i].addressType, 7u);
  }
  expectGenerated(out_.entries[10], {kFrameLengthAddress, 0x12});
  expectGenerated(out_.entries[14], {kAnalogGainAddress, 100});
  expectGenerated(out_.entries[16], {kDigitalGainAddress + 1, 0x00});
}

TEST_F(Imx219FillExposureSettings, OversizedHostListIsRefusedBeforeTheWriteBack) {
  struct Case {
    uint32_t pre;
    uint32_t post;
  };
  for (const Case c : {Case{11, 0}, Case{0, 11}}) {
    SCOPED_TRACE(testing::Message() << c.pre << "/" << c.post);
    setHostLists(c.pre, c.post);
    const std::string printed = fill(201);
    EXPECT_EQ(returned_, 0);
    EXPECT_EQ(request_.analogRegisterGain, 201u) << "nothing written back";
    EXPECT_TRUE(outputUntouched());
    EXPECT_EQ(printed.rfind("vemlo-4 ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("vemlo-5"), std::string::npos) << printed;
  }
}

TEST_F(Imx219FillExposureSettings, NullRequestOrRegisterMapPrintsAndWritesNothing) {
  request_.analogRegisterGain = 201;
  EXPECT_EQ(fill(out_.list(), nullptr), "");
  EXPECT_EQ(returned_, 0);

  request_.registerInfo = nullptr;
  EXPECT_EQ(fill(out_.list(), &request_), "");
  EXPECT_EQ(returned_, 0);
  EXPECT_EQ(request_.analogRegisterGain, 201u);
  EXPECT_TRUE(outputUntouched());
}

TEST_F(Imx219FillExposureSettings, NullListPrintsTheRequestLineAndKeepsTheRequest) {
  request_.analogRegisterGain = 201;
  const std::string printed = fill(nullptr, &request_);
  EXPECT_EQ(returned_, 0);
  EXPECT_EQ(printed,
            "vemlo-4 realgain:4.654545 A_gain:201 , line_cnt:2748 , frameLengthLines:4660\n");
  EXPECT_EQ(request_.analogRegisterGain, 201u);
}

TEST_F(Imx219FillExposureSettings, PrintsTheRequestAndRegisterLines) {
  struct TraceCase {
    uint32_t requestCode;
    const char* lines;
  };
  const TraceCase cases[] = {
      {232,
       "vemlo-4 realgain:10.666667 A_gain:232 , line_cnt:2748 , frameLengthLines:4660\n"
       "vemlo-5 VTS-addr:0x3100 , exp_addr:0x3200 , gain_addr:0x3300, Dgain_addr:0x3400 "
       "frameLL:4660 ,lineCount:2748 ,RegGain:232, RealGain:10.666667, Dgain:256\n"},
      // The unclamped code is printed as a signed number; its gain is that of code 246.
      {0xFFFFFFFF,
       "vemlo-4 realgain:25.600000 A_gain:-1 , line_cnt:2748 , frameLengthLines:4660\n"
       "vemlo-5 VTS-addr:0x3100 , exp_addr:0x3200 , gain_addr:0x3300, Dgain_addr:0x3400 "
       "frameLL:4660 ,lineCount:2748 ,RegGain:-1, RealGain:25.600000, Dgain:256\n"},
  };
  for (const TraceCase& c : cases) {
    EXPECT_EQ(fill(c.requestCode), c.lines);
  }
}

}  // namespace
