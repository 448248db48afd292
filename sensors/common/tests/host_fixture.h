// What the sensor tests share when they play the host: recognisable host entries for the pre-
// and post-settings, a fill byte for everything the host owns, an expected register write and
// the check of a generated entry.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "host_setting.h"
#include "sensor_records.h"

namespace sensor_test {

// Every byte the host owns starts as this value, so a stray write shows.
constexpr unsigned char kHostByte = 0xA7;

// A host entry whose every word differs from what a plug-in generates.
inline RegSetting hostSetting(uint32_t address, uint32_t data) {
  return ::hostSetting(address, data, 0x5C);
}

// Fills both inner lists with ten host entries (pre at 0x1000.., post at 0x2000..) and sets
// their counts, which may exceed the ten entries to try a refusal.
inline void setHostLists(ExposureRegisterInfo& info, uint32_t pre, uint32_t post) {
  info.preSettings.count = pre;
  info.postSettings.count = post;
  for (uint32_t i = 0; i < REG_SETTING_LIST_INNER_CAPACITY; ++i) {
    info.preSettings.entries[i] = hostSetting(0x1000 + i, 0x10 + i);
    info.postSettings.entries[i] = hostSetting(0x2000 + i, 0x20 + i);
  }
}

template <typename Record>
bool allBytesAre(const Record& record, unsigned char value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t b = 0; b < sizeof record; ++b) {
    if (bytes[b] != value) return false;
  }
  return true;
}

// One register write as a test expects it: the register's address and its byte.
struct Write {
  uint32_t address;
  uint32_t data;
  bool operator==(const Write&) const = default;
};

inline void PrintTo(const Write& w, std::ostream* os) {
  *os << std::hex << "{0x" << w.address << ", 0x" << w.data << "}" << std::dec;
}

// A generated entry: its address and byte, and the fixed words every plug-in writes.
inline void expectGenerated(const RegSetting& e, const Write& w) {
  EXPECT_EQ(e.registerAddress, w.address);
  EXPECT_EQ(e.registerData, w.data);
  EXPECT_EQ(e.addressType, 2u);
  EXPECT_EQ(e.dataType, 1u);
  EXPECT_EQ(e.auxWord, 0u);
}

}  // namespace sensor_test
