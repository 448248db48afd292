// Register-list assembly shared by the exposure plug-ins.
#include "register_list.h"

namespace sensor {
namespace {

// The output list has the host's capacity, not the 10 entries of the declared record, so its
// entries are addressed through a plain pointer.
RegSetting* outputEntries(RegSettingList* list) {
  return &list->entries[0];
}

// Pre-settings carry everything the host set, auxWord included.
void copyPreSetting(RegSetting& out, const RegSetting& in) {
  out.registerAddress = in.registerAddress;
  out.addressType = in.addressType;
  out.dataType = in.dataType;
  out.auxWord = in.auxWord;
  out.registerData = in.registerData;
}

// Post-settings keep the auxWord that the output list already held.
void copyPostSetting(RegSetting& out, const RegSetting& in) {
  out.registerAddress = in.registerAddress;
  out.addressType = in.addressType;
  out.dataType = in.dataType;
  out.registerData = in.registerData;
}

void writeGenerated(RegSetting& out, const RegisterWrite& write) {
  out.registerAddress = write.address;
  out.registerData = write.data;
  out.addressType = REG_SETTING_ADDRESS_TYPE_16BIT;
  out.dataType = REG_SETTING_DATA_TYPE_BYTE;
  out.auxWord = 0;
}

}  // namespace

void GeneratedWrites::add(uint32_t address, uint32_t data) {
  if (size_ == kCapacity) return;
  writes_[size_++] = RegisterWrite{address, data & 0xFFu};
}

void GeneratedWrites::addPair(uint32_t address, uint32_t value) {
  add(address, (value >> 8) & 0xFFu);
  add(address + 1u, value & 0xFFu);
}

bool settingsCountsValid(const ExposureRegisterInfo& info) {
  return info.preSettings.count <= REG_SETTING_LIST_INNER_CAPACITY &&
         info.postSettings.count <= REG_SETTING_LIST_INNER_CAPACITY;
}

int32_t assembleRegisterList(RegSettingList* list, const ExposureRegisterInfo& info,
                             const GeneratedWrites& generated) {
  if (!settingsCountsValid(info)) return kFailed;
  RegSetting* out = outputEntries(list);
  uint32_t index = 0;
  for (uint32_t i = 0; i < info.preSettings.count; ++i) {
    copyPreSetting(out[index++], info.preSettings.entries[i]);
  }
  for (std::size_t i = 0; i < generated.size(); ++i) {
    writeGenerated(out[index++], generated[i]);
  }
  for (uint32_t i = 0; i < info.postSettings.count; ++i) {
    copyPostSetting(out[index++], info.postSettings.entries[i]);
  }
  list->count = index;
  return index < kRegisterListFailCount ? kDone : kFailed;
}

}  // namespace sensor
