// The shared register-list assembly, checked byte for byte: which words each kind of entry gets,
// which bytes stay the host's, the 49/50 result boundary and the refusal of oversized counts.
#include "register_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host_fixture.h"
#include "reg_setting_storage.h"

namespace {

using sensor::assembleRegisterList;
using sensor::GeneratedWrites;

using sensor_test::kHostByte;

// The register map is zeroed, so both host counts start at 0. The output has room for 64 entries,
// more than the largest list the assembly can write (10 + 32 + 10), and every byte starts as
// kHostByte.
struct Fixture {
  ExposureRegisterInfo info;
  RegSettingListStorage<64> out;

  Fixture() {
    std::memset(&info, 0, sizeof info);
    std::memset(&out, kHostByte, sizeof out);
  }
};

// Entry i goes to 0x3000 + i with data 0x30 + i. Beyond 32 entries, add drops writes without a
// signal.
GeneratedWrites makeGenerated(std::size_t n) {
  GeneratedWrites g;
  for (uint32_t i = 0; i < n; ++i) g.add(0x3000u + i, 0x30u + i);
  return g;
}

// Words that no step of the assembly may write: 12, 20 and 28..39 of every entry.
void expectHostBytesUntouched(const RegSetting& e) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&e);
  for (std::size_t b = 0; b < sizeof e; ++b) {
    // These ranges are reserved12, reserved20 and reserved28 of RegSetting.
    const bool untouched = (b >= 12 && b < 16) || (b >= 20 && b < 24) || b >= 28;
    if (untouched) {
      EXPECT_EQ(bytes[b], kHostByte) << "entry byte " << b;
    }
  }
}

// Four kHostByte bytes: the auxWord a post-setting must still show, because copyPostSetting never
// writes it.
uint32_t hostWord() {
  uint32_t w;
  std::memset(&w, kHostByte, sizeof w);
  return w;
}

TEST(RegisterListAssembly, PreGeneratedPostInOrderWithTheirOwnWordRules) {
  Fixture f;
  sensor_test::setHostLists(f.info, 2, 3);
  // 2 pre + 4 generated + 3 post gives 9 entries, well under 50, so the result is kDone.
  ASSERT_EQ(assembleRegisterList(f.out.list(), f.info, makeGenerated(4)), 1);
  ASSERT_EQ(f.out.count, 9u);

  for (uint32_t i = 0; i < 2; ++i) {
    const RegSetting& e = f.out.entries[i];
    EXPECT_EQ(e.registerAddress, 0x1000 + i);
    EXPECT_EQ(e.addressType, 7u);
    EXPECT_EQ(e.dataType, 9u);
    // hostSetting makes auxWord 0xAB00 + data, so pre entry i with data 0x10 + i carries 0xAB10 +
    // i.
    EXPECT_EQ(e.auxWord, 0xAB10 + i) << "a pre-setting carries its own auxWord";
    EXPECT_EQ(e.registerData, 0x10 + i);
    expectHostBytesUntouched(e);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const RegSetting& e = f.out.entries[2 + i];
    sensor_test::expectGenerated(e, {0x3000 + i, 0x30 + i});
    expectHostBytesUntouched(e);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    const RegSetting& e = f.out.entries[6 + i];
    EXPECT_EQ(e.registerAddress, 0x2000 + i);
    EXPECT_EQ(e.addressType, 7u);
    EXPECT_EQ(e.dataType, 9u);
    EXPECT_EQ(e.auxWord, hostWord()) << "a post-setting keeps the output list's auxWord";
    EXPECT_EQ(e.registerData, 0x20 + i);
    expectHostBytesUntouched(e);
  }
  // The four header bytes after count belong to the host and must keep their fill.
  for (unsigned char b : f.out.reserved4) EXPECT_EQ(b, kHostByte);
  // Nothing past the finished list is written.
  const auto* tail = reinterpret_cast<const unsigned char*>(&f.out.entries[9]);
  for (std::size_t b = 0; b < sizeof(RegSetting); ++b) EXPECT_EQ(tail[b], kHostByte);
}

TEST(RegisterListAssembly, EmptyHostListsGiveOnlyTheGeneratedEntries) {
  Fixture f;
  ASSERT_EQ(assembleRegisterList(f.out.list(), f.info, makeGenerated(7)), 1);
  EXPECT_EQ(f.out.count, 7u);
  EXPECT_EQ(f.out.entries[0].registerAddress, 0x3000u);
  EXPECT_EQ(f.out.entries[6].registerAddress, 0x3006u);
}

TEST(RegisterListAssembly, ResultIsDoneUpTo49EntriesAndFailedFrom50WithTheListWritten) {
  struct Case {
    std::size_t generated;
    uint32_t count;
    int32_t result;
  };
  // With 10 host entries on each side, 29 generated writes give 49 entries (done), 30 give 50
  // (failed), and 32 give 52.
  for (const Case c : {Case{29, 49, 1}, Case{30, 50, 0}, Case{32, 52, 0}}) {
    SCOPED_TRACE(c.generated);
    Fixture f;
    sensor_test::setHostLists(f.info, 10, 10);
    EXPECT_EQ(assembleRegisterList(f.out.list(), f.info, makeGenerated(c.generated)), c.result);
    EXPECT_EQ(f.out.count, c.count);
    // Even when the result is failed, the last post-setting, 0x2000 + 9, sits at the end of the
    // list.
    EXPECT_EQ(f.out.entries[c.count - 1].registerAddress, 0x2009u);
  }
}

TEST(RegisterListAssembly, HostCountAboveTenIsRefusedAndNothingIsWritten) {
  struct Case {
    uint32_t pre;
    uint32_t post;
  };
  // Very large counts are rejected by the count check itself, before any entry is copied.
  for (const Case c : {Case{11, 0}, Case{0, 11}, Case{0xFFFFFFFF, 2}, Case{3, 0x80000000}}) {
    SCOPED_TRACE(testing::Message() << c.pre << "/" << c.post);
    Fixture f;
    sensor_test::setHostLists(f.info, c.pre, c.post);
    EXPECT_EQ(assembleRegisterList(f.out.list(), f.info, makeGenerated(7)), 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&f.out);
    // ASSERT stops at the first changed byte, which keeps the output short when the refusal
    // breaks.
    for (std::size_t b = 0; b < sizeof f.out; ++b) ASSERT_EQ(bytes[b], kHostByte) << b;
  }
}

TEST(RegisterListAssembly, TenEntriesOnBothSidesAreAccepted) {
  Fixture f;
  sensor_test::setHostLists(f.info, 10, 10);
  // 10 + 21 + 10 = 41 entries: both inner lists at full capacity are accepted.
  EXPECT_EQ(assembleRegisterList(f.out.list(), f.info, makeGenerated(21)), 1);
  EXPECT_EQ(f.out.count, 41u);
}

TEST(RegisterPairRule, HighByteAtTheLowerAddressAndBytesMasked) {
  struct Case {
    uint32_t value;
    uint32_t high;
    uint32_t low;
  };
  // 0x11170 >> 8 is 0x111, masked to 0x11, with low byte 0x70. For 0xFFFFFFFF, both halves mask to
  // 0xFF.
  for (const Case c : {Case{0x1234, 0x12, 0x34}, Case{0x00FF, 0x00, 0xFF}, Case{0xFFFF, 0xFF, 0xFF},
                       Case{0x11170, 0x11, 0x70}, Case{0xFFFFFFFF, 0xFF, 0xFF}}) {
    GeneratedWrites g;
    g.addPair(0x0340, c.value);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].address, 0x0340u);
    EXPECT_EQ(g[0].data, c.high);
    EXPECT_EQ(g[1].address, 0x0341u);
    EXPECT_EQ(g[1].data, c.low);
  }
}

}  // namespace
