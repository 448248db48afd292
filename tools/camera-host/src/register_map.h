// The host's register map of a module: register addresses and the fixed pre- and post-settings
// that go around the generated writes. Read from JSON: a default per module ships with the tool
// and a user file may replace it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sensor_records.h"

namespace camera_host {

// Largest pre- or post-settings count a map may pass. The lists inside the record hold 10
// entries; a map may set a larger count on purpose to see how a library treats it.
constexpr uint32_t kMaxSettingsCount = 20;

// The record the libraries read, followed by host memory: a library that reads a list past its
// capacity, up to kMaxSettingsCount entries, still reads the host's own zeroed bytes.
struct HostRegisterInfo {
  ExposureRegisterInfo info;
  RegSetting overflow[kMaxSettingsCount - REG_SETTING_LIST_INNER_CAPACITY];
};

struct RegisterMap {
  std::string module;       // empty when the file names none
  std::string description;  // free text from the file
  std::string source;       // "built-in" or the file's path
  HostRegisterInfo registers{};
};

// Parses a map from JSON text. Throws InputError naming `source` and the fault.
RegisterMap parseRegisterMap(std::string_view text, const std::string& source);

// Reads and parses a user's map file. Throws InputError.
RegisterMap loadRegisterMapFile(const std::string& path);

// The map that ships for `module`. Throws InputError when there is none.
RegisterMap defaultRegisterMap(const std::string& module);

// True when the tool ships a map for `module`.
bool hasDefaultRegisterMap(const std::string& module);

// The map as JSON text in the file format, addresses in hex.
std::string registerMapToJson(const RegisterMap& map);

}  // namespace camera_host
