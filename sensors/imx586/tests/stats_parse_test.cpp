// Statistics parsing: 24-bit group values, the fold of the histogram top into bin 119, the
// unfolded table, the header values and the host's bytes left alone.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "sensor_imx586.h"

namespace {

// Every byte of parsed_ starts as this value, so any byte the parser leaves alone still reads 0xA7
// afterwards and can be told apart from a written one.
constexpr unsigned char kHostByte = 0xA7;
// The same fill byte four times over, used for the histogram and table arrays so a bin the parser
// skips keeps this value rather than looking like a zero.
constexpr uint32_t kHostValue = 0xA7A7A7A7;

class Stats : public testing::Test {
 protected:
  // The memset must come before the two buffer pointers are set, or it would overwrite them; data_
  // is zeroed so that groups a test does not set read as 0.
  Stats() {
    std::memset(&parsed_, kHostByte, sizeof parsed_);
    histogram_.fill(kHostValue);
    table_.fill(kHostValue);
    parsed_.histogramBlock.buffers[0] = histogram_.data();
    parsed_.tableBlock.buffers[0] = table_.data();
    data_.fill(0);
  }

  // A group is five bytes: the first three carry the value and the last two default to 0xFF, which
  // the parser ignores. Group 128 is the first table group.
  void setGroup(uint32_t group, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3 = 0xFF,
                uint8_t b4 = 0xFF) {
    uint8_t* g = &data_[group * 5];
    g[0] = b0;
    g[1] = b1;
    g[2] = b2;
    g[3] = b3;
    g[4] = b4;
  }
  // The uint8_t casts keep only the low 24 bits, most significant byte first, so 0x123456 becomes
  // the bytes 0x12, 0x34, 0x56.
  void setGroupValue(uint32_t group, uint32_t value) {
    setGroup(group, static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value));
  }

  void parse() { StatsParse(data_.data(), &parsed_); }

  std::array<uint8_t, IMX586_STATS_BLOCK_BYTES> data_;
  std::array<uint32_t, IMX586_HISTOGRAM_BINS> histogram_;
  std::array<uint32_t, IMX586_TABLE_VALUES> table_;
  ParsedStats parsed_;
};

// Groups 0 and 1 differ only in their last two bytes yet give the same value, group 3 is never set
// and reads 0, and group 128 with 0x80 trailing bytes lands in table_[0].
TEST_F(Stats, GroupsCarryA24BitValueMostSignificantByteFirst) {
  setGroup(0, 0x12, 0x34, 0x56, 0xFF, 0xFF);
  setGroup(1, 0x12, 0x34, 0x56, 0x00, 0x00);
  setGroup(2, 0xFF, 0xFF, 0xFF);
  setGroup(128, 0x00, 0x00, 0x01, 0x80, 0x80);
  parse();
  EXPECT_EQ(histogram_[0], 0x123456u);
  EXPECT_EQ(histogram_[1], 0x123456u);
  EXPECT_EQ(histogram_[2], 0xFFFFFFu);
  EXPECT_EQ(histogram_[3], 0u);
  EXPECT_EQ(table_[0], 1u);
}

// Bins 119 to 127 each hold 1, so bin 119 ends as their sum, 9, and bins 120 to 127 are cleared to
// 0.
TEST_F(Stats, HistogramTopIsFoldedIntoBin119) {
  for (uint32_t k = 0; k < 128; ++k) setGroupValue(k, k < 119 ? 1000 + k : 1);
  parse();
  for (uint32_t k = 0; k < 119; ++k) EXPECT_EQ(histogram_[k], 1000 + k) << "bin " << k;
  EXPECT_EQ(histogram_[119], 9u);
  for (uint32_t k = 120; k < 128; ++k) EXPECT_EQ(histogram_[k], 0u) << "bin " << k;
}

// Nine full-scale values sum to 0x8FFFFF7, which fits in 32 bits; bin 118 is never set, so it
// stays 0.
TEST_F(Stats, FoldOfFullScaleBinsStaysExact) {
  for (uint32_t k = 119; k < 128; ++k) setGroupValue(k, 0xFFFFFF);
  parse();
  EXPECT_EQ(histogram_[119], 9u * 0xFFFFFFu);
  EXPECT_EQ(histogram_[118], 0u);
}

// Groups 128 to 143 fill table_[0..15] one to one; for k = 15 the value is 0x10000F, and no fold
// applies.
TEST_F(Stats, TableIsStoredUnfolded) {
  for (uint32_t k = 0; k < 16; ++k) setGroupValue(128 + k, 0x010000 * (k + 1) + k);
  parse();
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(table_[k], 0x010000 * (k + 1) + k) << k;
}

// The pointer-to-member picks which block of parsed_ one pass of the loop checks.
struct HeaderExpectation {
  StatsBlock ParsedStats::*block;
  uint32_t entryCount;
  uint32_t blockKind;
};

TEST_F(Stats, WritesTheHeadersAndLeavesTheHostsBytesAlone) {
  parse();
  for (const HeaderExpectation& h : {HeaderExpectation{&ParsedStats::histogramBlock, 128, 0},
                                     HeaderExpectation{&ParsedStats::tableBlock, 16, 3}}) {
    const StatsBlock& block = parsed_.*h.block;
    SCOPED_TRACE(h.blockKind);
    EXPECT_EQ(block.bufferKinds[0], 5u);
    EXPECT_EQ(block.entryCount, h.entryCount);
    EXPECT_EQ(block.fullScale, 12000000u);
    EXPECT_EQ(block.activeFlag, 1u);
    EXPECT_EQ(block.clearedWord, 0u);
    EXPECT_EQ(block.blockKind, h.blockKind);
    EXPECT_EQ(block.bufferCount, 1u);

    // Every byte outside the written fields (buffers[0] is the host's pointer, only read).
    bool written[sizeof(StatsBlock)] = {};
    // Flags the byte range of one written field; every byte left unflagged must still hold
    // kHostByte.
    const auto mark = [&](std::size_t offset, std::size_t width) {
      for (std::size_t b = offset; b < offset + width; ++b) written[b] = true;
    };
    // Bytes 0 to 7 are excluded from the untouched check; the buffer pointers are compared on
    // their own at the end.
    mark(0, 8);
    mark(offsetof(StatsBlock, bufferKinds), 4);
    mark(offsetof(StatsBlock, entryCount), 4);
    mark(offsetof(StatsBlock, fullScale), 4);
    mark(offsetof(StatsBlock, activeFlag), 2);
    mark(offsetof(StatsBlock, clearedWord), 4);
    mark(offsetof(StatsBlock, blockKind), 4);
    mark(offsetof(StatsBlock, bufferCount), 4);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
    for (std::size_t b = 0; b < sizeof(StatsBlock); ++b) {
      if (!written[b]) {
        EXPECT_EQ(bytes[b], kHostByte) << "byte " << b;
      }
    }
  }
  // The parser only reads buffers[0], so each block still points at the fixture's array.
  EXPECT_EQ(parsed_.histogramBlock.buffers[0], histogram_.data());
  EXPECT_EQ(parsed_.tableBlock.buffers[0], table_.data());
}

}  // namespace
