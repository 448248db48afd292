// The exposure register list: the long-exposure shift of the first count, the 9/15/21 generated
// writes, the fixed registers of the second and third exposures, and the host's settings
// around them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host_fixture.h"
#include "reg_setting_storage.h"
#include "sensor_imx586.h"

namespace {

using sensor_test::kHostByte;
using sensor_test::Write;

// A host with its register map and an output list of room for every entry.
class ExposureList : public testing::Test {
 protected:
  // Zeroes the register map and request so that only the fields set here matter: pre- and
  // post-settings stay empty, so generated write k is list entry k. The output is filled with the
  // host byte so that any entry or count the call leaves alone can be seen.
  ExposureList() {
    std::memset(&info_, 0, sizeof info_);
    info_.frameLengthLinesAddress = 0x0340;
    info_.exposureAddress = 0x0202;
    info_.secondExposureAddress = 0x0224;
    info_.analogGainAddress = 0x0204;
    info_.secondAnalogGainAddress = 0x0216;
    info_.digitalGainAddress = 0x020E;
    std::memset(&request_, 0, sizeof request_);
    request_.registerInfo = &info_;
    request_.frameLengthLines = 3000;
    request_.lineCount = 1000;
    std::memset(&out_, kHostByte, sizeof out_);
  }

  int32_t fill() { return FillExposureSettings(out_.list(), &request_); }

  // Stops at kCapacity as well as at the count, so a count still holding the host pattern cannot
  // read past the storage.
  std::vector<Write> writes() const {
    std::vector<Write> result;
    for (uint32_t i = 0; i < out_.count && i < kCapacity; ++i) {
      result.push_back({out_.entries[i].registerAddress, out_.entries[i].registerData});
    }
    return result;
  }

  // Generated write k (after the pre-settings).
  Write generated(uint32_t k) const {
    const RegSetting& e = out_.entries[info_.preSettings.count + k];
    return {e.registerAddress, e.registerData};
  }

  // Covers the count field too, so a refused call that only set the count still fails this check.
  bool outputUntouched() const { return sensor_test::allBytesAre(out_, kHostByte); }

  static constexpr std::size_t kCapacity = 64;
  ExposureRegisterInfo info_;
  ExposureFillRequest request_;
  RegSettingListStorage<kCapacity> out_;
};

TEST_F(ExposureList, ThreeExposuresProgramEveryRegisterInOrder) {
  request_.analogRegisterGain = 960;
  request_.digitalRegisterGain = 4095;
  request_.lineCount = 1001;
  request_.secondExposureEnabled = 1;
  request_.secondLineCount = 1001;
  request_.secondAnalogRegisterGain = 0x0123;
  request_.secondDigitalRegisterGain = 0x0456;
  request_.thirdExposureEnabled = 1;
  request_.thirdLineCount = 0x0789;
  request_.thirdAnalogRegisterGain = 0x0ABC;
  request_.thirdDigitalRegisterGain = 0x0DEF;
  request_.sensorMode = 3;

  ASSERT_EQ(fill(), 1);
  // 3000 is 0x0BB8. Mode 3 clears bit 0 of every count: 1001 becomes 0x03E8, and the odd third
  // count 0x789 becomes 0x788.
  const std::vector<Write> expected = {
      {0x0340, 0x0B}, {0x0341, 0xB8},  // frame length 3000, unchanged
      {0x3100, 0x00},                  // no shift
      {0x0202, 0x03}, {0x0203, 0xE8},  // 1001 adjusted to 1000 in mode 3
      {0x0204, 0x03}, {0x0205, 0xC0},  // analog 960
      {0x020E, 0x0F}, {0x020F, 0xFF},  // digital 4095
      {0x0224, 0x03}, {0x0225, 0xE8},  // second count adjusted to 1000
      {0x0216, 0x01}, {0x0217, 0x23}, {0x0218, 0x04}, {0x0219, 0x56},
      {0x3FE0, 0x07}, {0x3FE1, 0x88},  // third count 0x789 adjusted to 0x788
      {0x3FE2, 0x0A}, {0x3FE3, 0xBC}, {0x3FE4, 0x0D}, {0x3FE5, 0xEF},
  };
  EXPECT_EQ(writes(), expected);
  for (uint32_t i = 0; i < 21; ++i) {
    SCOPED_TRACE(i);
    sensor_test::expectGenerated(out_.entries[i], expected[i]);
  }
}

struct ShapeCase {
  uint32_t secondEnabled;
  uint32_t thirdEnabled;
  uint32_t generatedCount;
};

// Only a flag equal to 1 enables an exposure, and the third is read only when the second is
// enabled. So 2, 0xFFFFFFFF or a third flag without the second all give the nine first-exposure
// writes. Each later exposure adds six.
constexpr ShapeCase kShapes[] = {
    {0, 0, 9}, {0, 1, 9}, {2, 1, 9}, {0xFFFFFFFFu, 1, 9}, {1, 0, 15}, {1, 2, 15}, {1, 1, 21},
};

TEST_F(ExposureList, FlagsOfExactlyOneChooseNineFifteenOrTwentyOneWrites) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(testing::Message() << "second " << c.secondEnabled << " third " << c.thirdEnabled);
    request_.secondExposureEnabled = c.secondEnabled;
    request_.thirdExposureEnabled = c.thirdEnabled;
    std::memset(&out_, kHostByte, sizeof out_);
    EXPECT_EQ(fill(), 1);
    EXPECT_EQ(out_.count, c.generatedCount);
    const uint32_t lastAddress[] = {0x020F, 0x0219, 0x3FE5};
    // (count - 9) / 6 maps 9, 15 and 21 to 0, 1 and 2, the last pair of the first, second and
    // third exposures.
    EXPECT_EQ(generated(c.generatedCount - 1).address, lastAddress[(c.generatedCount - 9) / 6]);
    // The host byte repeated four times reads as 0xA7A7A7A7, so the entry just past the count was
    // never written.
    EXPECT_EQ(out_.entries[c.generatedCount].registerAddress, 0xA7A7A7A7u) << "no extra entry";
  }
}

struct ShiftCase {
  uint32_t lineCount;
  uint32_t mode;
  uint32_t shift;
  uint32_t high;
  uint32_t low;
};

// 65536 in mode 0 exceeds 65535, and 65536 >> 1 = 32768 = 0x8000 with shift 1. For 65537 in mode
// 3, the adjusted 65536 triggers the shift, but the shifted value is 65537 >> 1, again 0x8000.
// 8388608 >> 7 is still 65536, so the count is held at 0xFFFF. A requested 0 in mode 0 wraps to
// 4294967295 and takes shift 1, yet 0 >> 1 programs 0. In limited mode 1, the short even count 2
// becomes 1.
constexpr ShiftCase kShifts[] = {
    {1000, 0, 0, 0x03, 0xE8},
    {65535, 0, 0, 0xFF, 0xFF},
    {65535, 3, 0, 0xFF, 0xFE},  // adjusted to 65534
    {65536, 0, 1, 0x80, 0x00},
    {65537, 3, 1, 0x80, 0x00},  // adjusted to 65536, divided from the requested count
    {100000, 0, 1, 0xC3, 0x50},
    {100001, 3, 1, 0xC3, 0x50},
    {131071, 0, 1, 0xFF, 0xFF},
    {131072, 0, 2, 0x80, 0x00},
    {200000, 0, 2, 0xC3, 0x50},
    {8388607, 0, 7, 0xFF, 0xFF},
    {8388608, 0, 7, 0xFF, 0xFF},  // beyond the largest shift: held at 65535
    {4294967295u, 3, 7, 0xFF, 0xFF},
    {0, 0, 1, 0x00, 0x00},  // adjusted to 4294967295, divided from the requested 0
    {0, 3, 0, 0x00, 0x00},
    {2, 1, 0, 0x00, 0x01},
};

TEST_F(ExposureList, LongFirstExposuresAreShiftedIntoTheRegisterRange) {
  for (const ShiftCase& c : kShifts) {
    SCOPED_TRACE(testing::Message() << "lineCount " << c.lineCount << " mode " << c.mode);
    request_.lineCount = c.lineCount;
    request_.sensorMode = c.mode;
    ASSERT_EQ(fill(), 1);
    EXPECT_EQ(generated(2), (Write{0x3100, c.shift}));
    EXPECT_EQ(generated(3), (Write{0x0202, c.high}));
    EXPECT_EQ(generated(4), (Write{0x0203, c.low}));
  }
}

struct LaterCountCase {
  uint32_t count;
  uint32_t mode;
  uint32_t high;
  uint32_t low;
};

// 70000 is 0x11170 and keeps 0x1170. In mode 2, the short even 14 becomes 13. A 0 in mode 0 wraps
// and keeps 0xFFFF.
constexpr LaterCountCase kLaterCounts[] = {
    {70000, 3, 0x11, 0x70},                                             // low 16 bits, no shift
    {1001, 0, 0x03, 0xE9},  {1001, 3, 0x03, 0xE8}, {0, 0, 0xFF, 0xFF},  // adjusted to 4294967295
    {14, 2, 0x00, 0x0D},
};

TEST_F(ExposureList, SecondAndThirdCountsAreAdjustedAndCutTo16Bits) {
  request_.secondExposureEnabled = 1;
  request_.thirdExposureEnabled = 1;
  for (const LaterCountCase& c : kLaterCounts) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " mode " << c.mode);
    request_.secondLineCount = c.count;
    request_.thirdLineCount = c.count;
    request_.sensorMode = c.mode;
    ASSERT_EQ(fill(), 1);
    EXPECT_EQ(generated(9), (Write{0x0224, c.high}));
    EXPECT_EQ(generated(10), (Write{0x0225, c.low}));
    EXPECT_EQ(generated(15), (Write{0x3FE0, c.high}));
    EXPECT_EQ(generated(16), (Write{0x3FE1, c.low}));
    // The first count stays 1000 here, so the shift register reads 0 whatever the later counts
    // are.
    EXPECT_EQ(generated(2).data, 0u) << "the later exposures have no shift";
  }
}

TEST_F(ExposureList, ValuesWiderThan16BitsKeepTheirLowTwoBytes) {
  // Each pair takes bits 15..8 and 7..0 only: 0x12345 gives 0x23 and 0x45, and 0xFFFF0100 gives
  // 0x01 and 0x00.
  request_.frameLengthLines = 0x12345;
  request_.analogRegisterGain = 0xABCDE;
  request_.digitalRegisterGain = 0xFFFF0100;
  ASSERT_EQ(fill(), 1);
  EXPECT_EQ(generated(0), (Write{0x0340, 0x23}));
  EXPECT_EQ(generated(1), (Write{0x0341, 0x45}));
  EXPECT_EQ(generated(5), (Write{0x0204, 0xBC}));
  EXPECT_EQ(generated(6), (Write{0x0205, 0xDE}));
  EXPECT_EQ(generated(7), (Write{0x020E, 0x01}));
  EXPECT_EQ(generated(8), (Write{0x020F, 0x00}));
}

TEST_F(ExposureList, FullHostSettingsAroundThreeExposuresMakeFortyOneEntries) {
  sensor_test::setHostLists(info_, 10, 10);
  request_.secondExposureEnabled = 1;
  request_.thirdExposureEnabled = 1;
  EXPECT_EQ(fill(), 1);
  // 10 pre-settings, 21 generated writes and 10 post-settings give 41. The generated block runs
  // from entry 10 to entry 30, between the last pre-setting at 9 and the first post-setting at 31.
  ASSERT_EQ(out_.count, 41u);
  EXPECT_EQ(out_.entries[9].registerAddress, 0x1009u);
  EXPECT_EQ(out_.entries[10].registerAddress, 0x0340u);
  EXPECT_EQ(out_.entries[30].registerAddress, 0x3FE5u);
  EXPECT_EQ(out_.entries[31].registerAddress, 0x2000u);
  EXPECT_EQ(out_.entries[40].registerAddress, 0x2009u);
  EXPECT_EQ(out_.entries[41].registerAddress, 0xA7A7A7A7u) << "nothing written past the list";
}

TEST_F(ExposureList, OversizedHostSettingsAreRefusedBeforeWriting) {
  // One more pre-setting than the ten the previous test accepts. The call returns 0 and leaves
  // every output byte, the count included, as the host left it.
  info_.preSettings.count = 11;
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(outputUntouched());
}

TEST_F(ExposureList, NullPointersGiveZeroAndWriteNothing) {
  EXPECT_EQ(FillExposureSettings(nullptr, &request_), 0);
  EXPECT_EQ(FillExposureSettings(out_.list(), nullptr), 0);
  // Even with a valid list and request, a missing register map is refused before anything is
  // written.
  request_.registerInfo = nullptr;
  EXPECT_EQ(fill(), 0);
  EXPECT_TRUE(outputUntouched());
}

TEST_F(ExposureList, TheRequestIsOnlyRead) {
  request_.secondExposureEnabled = 1;
  request_.thirdExposureEnabled = 1;
  // 200000 needs shift 2. The test checks that the shift and the shifted count appear only in the
  // writes, never written back into the request.
  request_.lineCount = 200000;
  const ExposureFillRequest before = request_;
  ASSERT_EQ(fill(), 1);
  EXPECT_EQ(std::memcmp(&before, &request_, sizeof before), 0);
}

}  // namespace
