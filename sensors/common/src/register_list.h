// Assembly of the register-write list that every exposure plug-in returns from
// FillExposureSettings: the host's pre-settings, the plug-in's generated writes, the host's
// post-settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sensor_records.h"

namespace sensor {

// Results of the list functions as the host reads them.
constexpr int32_t kDone = 1;
constexpr int32_t kFailed = 0;

// A finished list of this many entries or more is reported as failed.
constexpr uint32_t kRegisterListFailCount = 50;

// One generated register write: a 16-bit register address and one byte of data.
struct RegisterWrite {
  uint32_t address;
  uint32_t data;
};

// The writes a plug-in generates for one call, in order; fixed capacity, no allocation.
class GeneratedWrites {
 public:
  static constexpr std::size_t kCapacity = 32;

  // One register, one byte.
  void add(uint32_t address, uint32_t data);
  // A value wider than a byte: high byte at `address`, low byte at `address` + 1.
  void addPair(uint32_t address, uint32_t value);

  std::size_t size() const { return size_; }
  const RegisterWrite& operator[](std::size_t i) const { return writes_[i]; }

 private:
  RegisterWrite writes_[kCapacity] = {};
  std::size_t size_ = 0;
};

// True when both inner lists of the register map hold at most their capacity of entries;
// a larger count would make the copy read past the end of the host's 10-entry list.
bool settingsCountsValid(const ExposureRegisterInfo& info);

// Writes pre-settings, `generated` and post-settings into `list` and its count. Returns kDone
// for a finished list of at most 49 entries, else kFailed (the list is written all the same).
// A register map whose pre- or post-settings count exceeds 10 is refused with kFailed before
// anything is written.
int32_t assembleRegisterList(RegSettingList* list, const ExposureRegisterInfo& info,
                             const GeneratedWrites& generated);

}  // namespace sensor
