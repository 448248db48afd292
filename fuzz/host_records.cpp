// Host records and list checks shared by the sensor fuzz targets.
#include "host_records.h"

#include <cstdlib>
#include <cstring>

#include "fuzz_check.h"

namespace fuzz {
namespace {

// Every entry offset below starts from this header size, both in the live block and in the byte
// snapshots, so entry i of a snapshot lines up with entry i of the list.
constexpr std::size_t kListHeaderBytes = offsetof(RegSettingList, entries);
// A host table longer than the part the plug-ins know: nothing past byte 104 may change.
constexpr std::size_t kHostTableBytes = 128;

// Every generated write must carry these exact address and data types, with an auxWord of 0 and
// data that fits in one byte.
constexpr uint32_t kGeneratedAddressType = REG_SETTING_ADDRESS_TYPE_16BIT;
constexpr uint32_t kGeneratedDataType = REG_SETTING_DATA_TYPE_BYTE;
// A list of at most this many entries reports 1 and a longer one reports 0; for example, 10 + 21 +
// 10 = 41 entries expects 1, and a total of 50 would expect 0.
constexpr uint32_t kLastListCountDone = 49;

// The bytes of a RegSetting that no plug-in reads or writes.
void checkEntryReservedUnchanged(const RegSetting& before, const RegSetting& after) {
  // The reserved fields are compared byte by byte, so any change fails even where the values would
  // compare equal.
  FUZZ_CHECK(std::memcmp(before.reserved12, after.reserved12, sizeof before.reserved12) == 0);
  FUZZ_CHECK(std::memcmp(before.reserved20, after.reserved20, sizeof before.reserved20) == 0);
  FUZZ_CHECK(std::memcmp(before.reserved28, after.reserved28, sizeof before.reserved28) == 0);
}

// Reads entry i of a snapshot from bytes() at the same offset that HostList::entry uses on the
// live block.
const RegSetting& entryOf(const std::vector<uint8_t>& listBytes, std::size_t i) {
  return *reinterpret_cast<const RegSetting*>(listBytes.data() + kListHeaderBytes +
                                              i * sizeof(RegSetting));
}

// Every field is copied from the host's pre-setting, auxWord included, while the reserved bytes
// must still hold what the output list held before the call.
void checkPreSetting(const RegSetting& out, const RegSetting& in, const RegSetting& before) {
  FUZZ_CHECK(out.registerAddress == in.registerAddress);
  FUZZ_CHECK(out.addressType == in.addressType);
  FUZZ_CHECK(out.dataType == in.dataType);
  FUZZ_CHECK(out.auxWord == in.auxWord);
  FUZZ_CHECK(out.registerData == in.registerData);
  checkEntryReservedUnchanged(before, out);
}

// Post-settings keep the auxWord the output list held.
void checkPostSetting(const RegSetting& out, const RegSetting& in, const RegSetting& before) {
  FUZZ_CHECK(out.registerAddress == in.registerAddress);
  FUZZ_CHECK(out.addressType == in.addressType);
  FUZZ_CHECK(out.dataType == in.dataType);
  // In checkAssembledList, `before` is the constructor's kHostPattern fill, so a post-setting's
  // auxWord must be left as that pattern rather than copied from the input.
  FUZZ_CHECK(out.auxWord == before.auxWord);
  FUZZ_CHECK(out.registerData == in.registerData);
  checkEntryReservedUnchanged(before, out);
}

}  // namespace

// Paints every byte, header included, with kHostPattern, so a byte the plug-in never wrote can be
// told from one it wrote.
HostList::HostList(std::size_t capacity)
    : capacity_(capacity),
      block_(static_cast<uint8_t*>(std::malloc(kListHeaderBytes + capacity * sizeof(RegSetting)))) {
  std::memset(block_, kHostPattern, kListHeaderBytes + capacity * sizeof(RegSetting));
}

HostList::~HostList() {
  std::free(block_);
}

// Callers keep i below capacity(); an index past it leaves the heap block.
const RegSetting& HostList::entry(std::size_t i) const {
  return *reinterpret_cast<const RegSetting*>(block_ + kListHeaderBytes + i * sizeof(RegSetting));
}

// The count is the first four bytes of the header; before any call it reads as four kHostPattern
// bytes.
uint32_t HostList::count() const {
  uint32_t count;
  std::memcpy(&count, block_, sizeof count);
  return count;
}

// The copy spans the whole block, header and all capacity entries, so it can serve as the before
// and after snapshots of a call.
std::vector<uint8_t> HostList::bytes() const {
  return std::vector<uint8_t>(block_, block_ + kListHeaderBytes + capacity_ * sizeof(RegSetting));
}

bool HostList::unchangedSince(const std::vector<uint8_t>& before) const {
  return before == bytes();
}

// Every byte comes from the input, counts included, and bytes past the end of the input read as
// zero.
ExposureRegisterInfo takeRegisterInfo(FuzzInput& input) {
  ExposureRegisterInfo info;
  input.fill(&info, sizeof info);
  return info;
}

ExposureFillRequest takeFillRequest(FuzzInput& input, const ExposureRegisterInfo& info) {
  ExposureFillRequest request;
  input.fill(&request, sizeof request);
  // Overwritten after the fill, so the pointer never comes from input bytes; the request must not
  // outlive `info`.
  request.registerInfo = &info;
  return request;
}

void checkGeneratedEntries(const HostList& list, std::size_t first, std::size_t generated) {
  for (std::size_t i = first; i < first + generated; ++i) {
    const RegSetting& out = list.entry(i);
    FUZZ_CHECK(out.addressType == kGeneratedAddressType);
    FUZZ_CHECK(out.dataType == kGeneratedDataType);
    FUZZ_CHECK(out.auxWord == 0);
    // Single-byte data: 0 to 255.
    FUZZ_CHECK(out.registerData <= 0xFF);
  }
}

void checkAssembledList(const HostList& list, const std::vector<uint8_t>& before,
                        const ExposureRegisterInfo& info, std::size_t generated, int32_t result) {
  const uint32_t pre = info.preSettings.count;
  const uint32_t post = info.postSettings.count;
  // Refusal case: a count above the inner capacity yields 0 and no byte is written, not even the
  // list count.
  if (pre > REG_SETTING_LIST_INNER_CAPACITY || post > REG_SETTING_LIST_INNER_CAPACITY) {
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(list.unchangedSince(before));
    return;
  }
  // Layout example: 3 pre-settings, 9 generated and 2 post-settings give a total of 14, with
  // entries 0 to 2, 3 to 11 and 12 to 13, a count of 14 and a result of 1.
  const std::size_t total = pre + generated + post;
  // Guards the fuzzer's own sizing: the host list must be large enough for any accepted map.
  FUZZ_CHECK(total <= list.capacity());
  FUZZ_CHECK(list.count() == total);
  FUZZ_CHECK(result == (total <= kLastListCountDone ? 1 : 0));
  const std::vector<uint8_t> after = list.bytes();
  // The four header bytes after the count must keep the host's pattern.
  FUZZ_CHECK(std::memcmp(before.data() + 4, after.data() + 4, 4) == 0);

  for (uint32_t i = 0; i < pre; ++i) {
    checkPreSetting(list.entry(i), info.preSettings.entries[i], entryOf(before, i));
  }
  checkGeneratedEntries(list, pre, generated);
  for (std::size_t i = pre; i < pre + generated; ++i) {
    checkEntryReservedUnchanged(entryOf(before, i), list.entry(i));
  }
  for (uint32_t i = 0; i < post; ++i) {
    const std::size_t at = pre + generated + i;
    checkPostSetting(list.entry(at), info.postSettings.entries[i], entryOf(before, at));
  }
  // Entries past the total are compared whole: the call must not touch them at all.
  for (std::size_t i = total; i < list.capacity(); ++i) {
    FUZZ_CHECK(std::memcmp(&entryOf(before, i), &list.entry(i), sizeof(RegSetting)) == 0);
  }
}

// Bytes inside any half-open range are skipped; every other byte must match. The cost is size
// times the number of ranges.
void checkOnlyWritten(const void* before, const void* after, std::size_t size,
                      std::initializer_list<ByteRange> written) {
  const auto* was = static_cast<const uint8_t*>(before);
  const auto* is = static_cast<const uint8_t*>(after);
  for (std::size_t byte = 0; byte < size; ++byte) {
    bool mayChange = false;
    for (const ByteRange& range : written) {
      mayChange = mayChange || (byte >= range.offset && byte < range.offset + range.size);
    }
    if (!mayChange) FUZZ_CHECK(was[byte] == is[byte]);
  }
}

void checkApiTableFill(void (*getApis)(SensorLibraryAPITable*),
                       std::initializer_list<SlotValue> slots, FuzzInput& input) {
  uint8_t before[kHostTableBytes];
  input.fill(before, sizeof before);
  // Aligned like the record the host declares.
  alignas(SensorLibraryAPITable) uint8_t table[kHostTableBytes];
  std::memcpy(table, before, sizeof table);
  // The second call starts from the first call's output, so the fill must give the same bytes
  // whatever the slots already held.
  for (int call = 0; call < 2; ++call) {
    getApis(reinterpret_cast<SensorLibraryAPITable*>(table));
    uint64_t header;
    // The eight bytes at offset 4, read as one uint64_t, must equal 1.
    std::memcpy(&header, table + 4, sizeof header);
    FUZZ_CHECK(header == 1);
    for (const SlotValue& slot : slots) {
      const void* value;
      std::memcpy(&value, table + slot.offset, sizeof value);
      FUZZ_CHECK(value == slot.value);
      // The expected slot values and header are copied into `before`, so the final comparison
      // fails only on bytes outside them, including bytes 104 to 127 beyond the record.
      std::memcpy(before + slot.offset, table + slot.offset, sizeof value);
    }
    std::memcpy(before + 4, table + 4, sizeof header);
    FUZZ_CHECK(std::memcmp(before, table, sizeof table) == 0);
  }
}

}  // namespace fuzz
