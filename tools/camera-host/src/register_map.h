// The host's register map of a module: register addresses and the fixed pre- and post-settings
// that go around the generated writes. Read from JSON: a default per module ships with the tool
// and a user file may replace it.
//
// A map names the module it is for and is complete: it gives every address that module's
// FillExposureSettings reads, and no other. Numbers are JSON integers or "0x" hex strings; a
// decimal string ("202") or one with a leading zero ("0202") is refused as ambiguous. A key may
// appear once per object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sensor_records.h"

namespace camera_host {

// Largest pre- or post-settings count a map may pass. The lists inside the record hold 10
// entries; a map may set a larger count on purpose to see how a library treats it.
constexpr uint32_t kMaxSettingsCount = 20;

// Largest register map file read.
constexpr std::uint64_t kMaxRegisterMapBytes = 1 << 20;

// The record the libraries read, followed by host memory: a library that reads a list past its
// capacity, up to kMaxSettingsCount entries, still reads the host's own zeroed bytes.
struct HostRegisterInfo {
  ExposureRegisterInfo info;
  RegSetting overflow[kMaxSettingsCount - REG_SETTING_LIST_INNER_CAPACITY];
};

struct RegisterMap {
  std::string module;
  std::string description;  // free text from the file
  std::string source;       // "built-in" or the file's path
  HostRegisterInfo registers{};
};

// Parses a map for `module` from JSON text. Throws tools::BadInput naming `source` and the
// fault.
RegisterMap parseRegisterMap(std::string_view text, const std::string& source,
                             const std::string& module);

// Reads and parses a user's map file for `module`. Throws tools::BadInput.
RegisterMap loadRegisterMapFile(const std::string& path, const std::string& module);

// The map that ships for `module`. Throws tools::BadInput when there is none.
RegisterMap defaultRegisterMap(const std::string& module);

// The map as JSON text in the file format: the addresses its module reads, in hex.
std::string registerMapToJson(const RegisterMap& map);

// How every report writes a register address or register data in JSON: "0x0340", "0x12".
std::string registerHex(uint32_t value, int digits);

}  // namespace camera_host
