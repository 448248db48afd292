// OV2685 FillExposureSettings: the line count x 16 spread over three registers around the
// exposure address, frame length and gain high byte first, list shapes and null pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_fixture.h"
#include "reg_setting_storage.h"
#include "sensor_ov2685.h"
#include "tool_common/stdout_capture.h"

namespace {

using sensor_test::expectGenerated;
using sensor_test::kHostByte;
using sensor_test::Write;
// The addresses are spaced far apart, so the writes at exposure address minus one and plus one
// cannot collide with another field's registers.
constexpr uint32_t kFrameLengthAddress = 0x3100;
constexpr uint32_t kExposureAddress = 0x3200;  // the middle one of the three registers
constexpr uint32_t kAnalogGainAddress = 0x3300;
constexpr uint32_t kDigitalGainAddress = 0x3400;  // never written: the module has none

class Ov2685FillExposureSettings : public testing::Test {
 protected:
  // digitalRegisterGain is set to 0x5A5A, a value that never appears in the output, since the
  // module writes no digital gain.
  Ov2685FillExposureSettings() {
    std::memset(&info_, 0, sizeof info_);
    info_.frameLengthLinesAddress = kFrameLengthAddress;
    info_.exposureAddress = kExposureAddress;
    info_.analogGainAddress = kAnalogGainAddress;
    info_.digitalGainAddress = kDigitalGainAddress;
    std::memset(&out_, kHostByte, sizeof out_);
    std::memset(&request_, 0, sizeof request_);
    request_.registerInfo = &info_;
    request_.frameLengthLines = 0x0ABC;
    request_.lineCount = 0x1234;
    request_.analogRegisterGain = 248;
    request_.digitalRegisterGain = 0x5A5A;
  }

  void setHostLists(uint32_t pre, uint32_t post) { sensor_test::setHostLists(info_, pre, post); }

  int32_t fill() { return FillExposureSettings(out_.list(), &request_); }

  // True only if no byte of the storage changed, including its count, which is how a refused call
  // must leave it.
  bool outputUntouched() const { return sensor_test::allBytesAre(out_, kHostByte); }

  ExposureRegisterInfo info_;
  RegSettingListStorage<64> out_;
  ExposureFillRequest request_;
};

// Line count 0x1234 gives 0x1234 >> 12 = 0x01, (0x1234 >> 4) & 0xFF = 0x23 and (0x1234 & 0xF) << 4
// = 0x40. Frame length 0x0ABC and gain 248 (0xF8) each go out high byte first.
TEST_F(Ov2685FillExposureSettings, WritesTheSevenEntriesInOrder) {
  ASSERT_EQ(fill(), 1);
  ASSERT_EQ(out_.count, 7u);
  const Write expected[] = {
      {kFrameLengthAddress, 0x0A},    {kFrameLengthAddress + 1, 0xBC}, {kExposureAddress - 1, 0x01},
      {kExposureAddress, 0x23},       {kExposureAddress + 1, 0x40},    {kAnalogGainAddress, 0x00},
      {kAnalogGainAddress + 1, 0xF8},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    expectGenerated(out_.entries[i], expected[i]);
  }
}

TEST_F(Ov2685FillExposureSettings, SpreadsTheLineCountTimesSixteenOverThreeRegisters) {
  struct Case {
    uint32_t lineCount;
    uint32_t first;
    uint32_t middle;
    uint32_t last;
  };
  // 0xFFFF gives 0x0F, 0xFF, 0xF0. For 0x123456, shifting right by 12 gives 0x123, of which only
  // the low byte 0x23 is kept.
  const Case cases[] = {
      {0x0, 0x00, 0x00, 0x00},
      {0x1234, 0x01, 0x23, 0x40},
      {0xFFFF, 0x0F, 0xFF, 0xF0},
      // The first register takes L >> 12 without a four-bit limit.
      {0x12345, 0x12, 0x34, 0x50},
      {0xFFFFF, 0xFF, 0xFF, 0xF0},
      // A register write carries one byte: beyond 20 bits only the low byte of L >> 12 remains.
      {0x123456, 0x23, 0x45, 0x60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.lineCount);
    request_.lineCount = c.lineCount;
    ASSERT_EQ(fill(), 1);
    EXPECT_EQ(out_.entries[2].registerData, c.first);
    EXPECT_EQ(out_.entries[3].registerData, c.middle);
    EXPECT_EQ(out_.entries[4].registerData, c.last);
  }
}

TEST_F(Ov2685FillExposureSettings, WritesFrameLengthAndGainCodeHighByteFirst) {
  struct Case {
    uint32_t frameLength;
    uint32_t gainCode;
    Write bytes[4];  // frame length high, low; gain high, low (addresses unused)
  };
  // Frame length 0x12345 shows only its low 16 bits as 0x23 and 0x45, and gain code 0x1FF splits
  // into 0x01 and 0xFF.
  const Case cases[] = {
      {0x0ABC, 248, {{0, 0x0A}, {0, 0xBC}, {0, 0x00}, {0, 0xF8}}},
      {0x0000, 16, {{0, 0x00}, {0, 0x00}, {0, 0x00}, {0, 0x10}}},
      {0x12345, 0x1FF, {{0, 0x23}, {0, 0x45}, {0, 0x01}, {0, 0xFF}}},
  };
  for (const Case& c : cases) {
    request_.frameLengthLines = c.frameLength;
    request_.analogRegisterGain = c.gainCode;
    ASSERT_EQ(fill(), 1);
    EXPECT_EQ(out_.entries[0].registerData, c.bytes[0].data);
    EXPECT_EQ(out_.entries[1].registerData, c.bytes[1].data);
    EXPECT_EQ(out_.entries[5].registerData, c.bytes[2].data);
    EXPECT_EQ(out_.entries[6].registerData, c.bytes[3].data);
  }
}

// Ten pre-settings, seven generated writes and ten post-settings make 27 entries. The pre-settings
// sit at 0 to 9, the generated writes at 10 to 16 and the post-settings at 17 to 26.
TEST_F(Ov2685FillExposureSettings, FullHostListsSurroundTheGeneratedEntries) {
  setHostLists(10, 10);
  ASSERT_EQ(fill(), 1);
  ASSERT_EQ(out_.count, 27u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(out_.entries[i].registerAddress, 0x1000 + i);
    EXPECT_EQ(out_.entries[17 + i].registerAddress, 0x2000 + i);
  }
  expectGenerated(out_.entries[10], {kFrameLengthAddress, 0x0A});
  expectGenerated(out_.entries[12], {kExposureAddress - 1, 0x01});
  expectGenerated(out_.entries[16], {kAnalogGainAddress + 1, 0xF8});
}

// Ten entries in a host list are accepted and eleven in either list are refused. The output
// storage is then left fully untouched.
TEST_F(Ov2685FillExposureSettings, OversizedHostListIsRefusedAndNothingIsWritten) {
  setHostLists(11, 0);
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(outputUntouched());
  setHostLists(0, 11);
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(outputUntouched());
}

// A null list, a null request and a request whose registerInfo is null each return 0. Together
// they write nothing.
TEST_F(Ov2685FillExposureSettings, NullPointersWriteNothing) {
  EXPECT_EQ(FillExposureSettings(nullptr, &request_), 0);
  EXPECT_EQ(FillExposureSettings(out_.list(), nullptr), 0);
  request_.registerInfo = nullptr;
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(outputUntouched());
}

// The request is passed as a non-const pointer, yet its bytes must match the copy taken before the
// call, and nothing may be printed.
TEST_F(Ov2685FillExposureSettings, LeavesTheRequestAloneAndPrintsNothing) {
  ExposureFillRequest before;
  std::memcpy(&before, &request_, sizeof before);
  int32_t returned = -1;
  const std::string printed = tools::printedBy([&] { returned = fill(); });
  ASSERT_EQ(returned, 1);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(std::memcmp(&before, &request_, sizeof before), 0);
}

}  // namespace
