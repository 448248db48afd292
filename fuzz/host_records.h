// The camera host's side of the sensor fuzz targets: records filled from the fuzz input, a
// register-write list of exactly the capacity a call may fill (so that AddressSanitizer sees any
// write past it), and the checks every returned list and record must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "camera_sensors.h"
#include "fuzz_input.h"
#include "sensor_records.h"

namespace fuzz {

// Bytes the host puts into every output record before a call; untouched bytes must keep it.
constexpr uint8_t kHostPattern = 0xA5;

// Largest register-write list a FillExposureSettings may return: both host lists full around
// the most writes a plug-in generates.
constexpr std::size_t kLargestExposureList = camera_sensors::kLargestRegisterList;

// A host list of `capacity` entries in a heap block of exactly that size.
class HostList {
 public:
  explicit HostList(std::size_t capacity);
  ~HostList();
  HostList(const HostList&) = delete;
  HostList& operator=(const HostList&) = delete;

  RegSettingList* list() { return reinterpret_cast<RegSettingList*>(block_); }
  const RegSetting& entry(std::size_t i) const;
  uint32_t count() const;
  std::size_t capacity() const { return capacity_; }
  std::vector<uint8_t> bytes() const;
  bool unchangedSince(const std::vector<uint8_t>& before) const;

 private:
  std::size_t capacity_;
  uint8_t* block_;
};

// A register map from the input, every byte of it, counts included (so counts above the inner
// capacity of 10 occur).
ExposureRegisterInfo takeRegisterInfo(FuzzInput& input);

// A fill request from the input that points at `info`.
ExposureFillRequest takeFillRequest(FuzzInput& input, const ExposureRegisterInfo& info);

// Checks a FillExposureSettings result against what the host's register map allows: a map with
// more than 10 pre- or post-settings is refused with nothing written; otherwise the list holds
// the pre-settings, `generated` entries with the fixed fields, and the post-settings, every byte
// outside these fields unchanged, and the result says whether it holds at most 49 entries.
void checkAssembledList(const HostList& list, const std::vector<uint8_t>& before,
                        const ExposureRegisterInfo& info, std::size_t generated, int32_t result);

// Checks that the generated entries of a finished list (after `first` pre-settings) carry
// the fixed fields of generated writes and single-byte data.
void checkGeneratedEntries(const HostList& list, std::size_t first, std::size_t generated);

// Checks that `after` equals `before` in every byte outside the listed [offset, offset + size)
// ranges of a record.
struct ByteRange {
  std::size_t offset;
  std::size_t size;
};
void checkOnlyWritten(const void* before, const void* after, std::size_t size,
                      std::initializer_list<ByteRange> written);

// One slot of SensorLibraryAPITable and the pointer a plug-in must put there.
struct SlotValue {
  std::size_t offset;
  const void* value;
};

// Fills a host table larger than the record from the input, calls `getApis` twice and checks
// that header words 1 and 2 read 1 and 0, the slots hold their values, and every other byte keeps
// the host's.
void checkApiTableFill(void (*getApis)(SensorLibraryAPITable*),
                       std::initializer_list<SlotValue> slots, FuzzInput& input);

}  // namespace fuzz
