// A register write as a host puts it into its pre- or post-settings, recognisable wherever it
// lands in a finished list: every word differs from what a plug-in generates (address type 7,
// data type 9, an aux word made from the data), and the bytes that no plug-in reads hold `fill`.
#pragma once

#include <cstdint>
#include <cstring>

#include "sensor_records.h"

inline RegSetting hostSetting(uint32_t address, uint32_t data, unsigned char fill) {
  RegSetting setting;
  std::memset(&setting, fill, sizeof setting);
  setting.registerAddress = address;
  setting.addressType = 7;
  setting.dataType = 9;
  setting.auxWord = 0xAB00 + data;
  setting.registerData = data;
  return setting;
}
