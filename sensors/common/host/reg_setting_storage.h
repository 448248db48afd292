// Host-side storage for a register-write list of a chosen capacity. The plug-ins see it through
// a RegSettingList pointer: same header, entries without gaps, only the capacity differs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor_records.h"

template <std::size_t Capacity>
struct RegSettingListStorage {
  uint32_t count;
  uint8_t reserved4[4];
  RegSetting entries[Capacity];

  RegSettingList* list() { return reinterpret_cast<RegSettingList*>(this); }
};

static_assert(offsetof(RegSettingListStorage<64>, count) == offsetof(RegSettingList, count));
static_assert(offsetof(RegSettingListStorage<64>, entries) == offsetof(RegSettingList, entries));
