// Reading and writing register maps in JSON.
#include "register_map.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "default_maps.h"
#include "map_json_reader.h"
#include "module_catalog.h"
#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

using nlohmann::json;

// Pairs a map key with a pointer to the ExposureRegisterInfo member it fills, so key checking,
// reading and registerMapToJson all work from one table.
struct AddressField {
  const char* key;
  uint32_t ExposureRegisterInfo::*field;
};

// This order sets the order in which addresses are read, named in a "lacks" message and written by
// registerMapToJson.
constexpr AddressField kAddressFields[] = {
    {"frameLengthLinesAddress", &ExposureRegisterInfo::frameLengthLinesAddress},
    {"exposureAddress", &ExposureRegisterInfo::exposureAddress},
    {"secondExposureAddress", &ExposureRegisterInfo::secondExposureAddress},
    {"analogGainAddress", &ExposureRegisterInfo::analogGainAddress},
    {"secondAnalogGainAddress", &ExposureRegisterInfo::secondAnalogGainAddress},
    {"digitalGainAddress", &ExposureRegisterInfo::digitalGainAddress},
};

// Each list has two keys: its entries and a count that may override the number of entries given.
struct SettingsField {
  const char* key;
  const char* countKey;
  RegSettingList ExposureRegisterInfo::*list;
};

constexpr SettingsField kSettingsFields[] = {
    {"preSettings", "preSettingsCount", &ExposureRegisterInfo::preSettings},
    {"postSettings", "postSettingsCount", &ExposureRegisterInfo::postSettings},
};

// The largest register address of the 2-byte address type and the largest datum of the one-byte
// data type, the types the records define; a map may give entries of other types, which pass as
// they are.
constexpr uint32_t kMostTwoByteAddress = 0xFFFF;
constexpr uint32_t kMostByteDatum = 0xFF;

// A value beyond the register type it is written with would program another register (an
// address) or lose its high bits (data): refused by key.
void requireFits(const MapJsonReader& reader, uint32_t value, uint32_t most,
                 const std::string& where, const std::string& type) {
  // A value that is too large is shown with at least four hex digits and the limit with at least
  // two: 0x12345 against 0xFFFF gives "0x12345 does not fit … (at most 0xFFFF)".
  if (value <= most) return;
  reader.fail(where + " " + registerHex(value, 4) + " does not fit " + type + " (at most " +
              registerHex(most, 2) + ")");
}

// The module's registerAddresses list decides which address keys a map must give and which it may
// not give.
bool moduleReads(const ModuleInfo& module, std::string_view key) {
  const auto& keys = module.registerAddresses;
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The keys a map may give: its module, its description and the fields of the tables above.
void checkTopLevelKeys(const MapJsonReader& reader, const json& root) {
  // Every key either table defines is allowed here, whatever the module is; readAddresses then
  // refuses the address keys that this module does not read.
  std::vector<std::string_view> keys = {"module", "description"};
  for (const AddressField& field : kAddressFields) keys.push_back(field.key);
  for (const SettingsField& field : kSettingsFields) {
    keys.insert(keys.end(), {field.key, field.countKey});
  }
  reader.checkKeys(root, "the map", keys);
}

// An absent key gives an empty string, so a missing description reads the same as an empty one; a
// key that is present but is not a string fails.
std::string readText(const MapJsonReader& reader, const json& root, const char* key) {
  if (!root.contains(key)) return {};
  if (!root[key].is_string()) reader.fail(std::string(key) + " must be a string");
  return root[key].get<std::string>();
}

// The map says which module it is for, and it must be the one in use.
void checkModule(const MapJsonReader& reader, const json& root, const std::string& module) {
  // This check comes before readText, because readText would turn an absent key into "" and the
  // fault would then read as a map for module "".
  if (!root.contains("module")) {
    reader.fail("names no module; a map says which module it is for, e.g. \"module\": \"" + module +
                "\"");
  }
  const std::string named = readText(reader, root, "module");
  if (named != module) {
    reader.fail("is for module " + tools::quotedValue(named) + ", not \"" + module + "\"");
  }
}

// Every address the module reads, and no other: a missing one would silently be address 0.
void readAddresses(const MapJsonReader& reader, const json& root, const ModuleInfo& module,
                   ExposureRegisterInfo& info) {
  std::string missing;
  // Each fault for an address the module does not read stops at once; missing addresses are
  // collected instead, so a single message names all of them, e.g. "lacks exposureAddress,
  // analogGainAddress".
  for (const AddressField& field : kAddressFields) {
    const bool given = root.contains(field.key);
    if (!moduleReads(module, field.key)) {
      if (given) {
        reader.fail(std::string(field.key) + " is not read by the " + std::string(module.name) +
                    " plug-in; leave it out");
      }
      continue;
    }
    if (given) {
      // The value is written through the member pointer, and the key alone names it in messages:
      // "exposureAddress does not fit in 32 bits".
      info.*field.field = reader.readU32(root[field.key], field.key);
      requireFits(reader, info.*field.field, kMostTwoByteAddress, field.key,
                  "the 2-byte addresses of the writes the plug-in generates");
    } else {
      missing += std::string(missing.empty() ? "" : ", ") + field.key;
    }
  }
  if (!missing.empty()) {
    reader.fail("lacks " + missing + "; the " + std::string(module.name) +
                " plug-in reads every address of a complete map (camera-host map " +
                std::string(module.name) + " prints one to start from)");
  }
}

// Unknown keys are refused before the required ones are checked, so an entry with a misspelt
// "adress" is reported for the unknown key.
RegSetting readEntry(const MapJsonReader& reader, const json& item, const std::string& where) {
  if (!item.is_object()) reader.fail(where + " must be an object with \"address\" and \"data\"");
  reader.checkKeys(item, where, {"address", "data", "addressType", "dataType", "auxWord"});
  if (!item.contains("address") || !item.contains("data")) {
    reader.fail(where + " needs both \"address\" and \"data\"");
  }
  // An absent key takes the fallback; a present one is named like "preSettings[0].auxWord" in
  // messages.
  auto optional = [&](const char* key, uint32_t fallback) {
    return item.contains(key) ? reader.readU32(item[key], where + "." + key) : fallback;
  };
  RegSetting entry{};
  entry.registerAddress = reader.readU32(item["address"], where + ".address");
  entry.registerData = reader.readU32(item["data"], where + ".data");
  entry.addressType = optional("addressType", REG_SETTING_ADDRESS_TYPE_16BIT);
  entry.dataType = optional("dataType", REG_SETTING_DATA_TYPE_BYTE);
  entry.auxWord = optional("auxWord", 0u);
  // An address of 0x10000 fails under the default addressType, but the same address with any other
  // addressType is stored as it is.
  if (entry.addressType == REG_SETTING_ADDRESS_TYPE_16BIT) {
    requireFits(reader, entry.registerAddress, kMostTwoByteAddress, where + ".address",
                "its 2-byte address type (addressType 2)");
  }
  if (entry.dataType == REG_SETTING_DATA_TYPE_BYTE) {
    requireFits(reader, entry.registerData, kMostByteDatum, where + ".data",
                "its one-byte data type (dataType 1)");
  }
  return entry;
}

void readSettings(const MapJsonReader& reader, const json& root, const SettingsField& field,
                  ExposureRegisterInfo& info) {
  // The list takes its count from the number of entries given; a count key, if present, replaces
  // that count afterwards.
  RegSettingList& list = info.*field.list;
  if (root.contains(field.key)) {
    const json& items = root[field.key];
    if (!items.is_array()) reader.fail(std::string(field.key) + " must be an array");
    // Checked before the loop, so list.entries is never written past its capacity.
    if (items.size() > REG_SETTING_LIST_INNER_CAPACITY) {
      reader.fail(std::string(field.key) + " has " + std::to_string(items.size()) +
                  " entries; the list holds at most " +
                  std::to_string(REG_SETTING_LIST_INNER_CAPACITY));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      list.entries[i] =
          readEntry(reader, items[i], std::string(field.key) + "[" + std::to_string(i) + "]");
    }
    list.count = static_cast<uint32_t>(items.size());
  }
  // The count may differ from the number of entries given: three entries with a count of 12 pass
  // 12, and the entries not given stay zeroed. A count key with no list gives a count over zeroed
  // entries.
  if (root.contains(field.countKey)) {
    const uint32_t count = reader.readU32(root[field.countKey], field.countKey);
    if (count > kMaxSettingsCount) {
      reader.fail(std::string(field.countKey) + " " + std::to_string(count) +
                  " is above the largest count this host passes, " +
                  std::to_string(kMaxSettingsCount));
    }
    list.count = count;
  }
}

// At most the list's capacity is written; a larger count is written separately, under the count
// key, by registerMapToJson.
nlohmann::ordered_json settingsToJson(const RegSettingList& list) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  const uint32_t stored = std::min<uint32_t>(list.count, REG_SETTING_LIST_INNER_CAPACITY);
  for (uint32_t i = 0; i < stored; ++i) {
    const RegSetting& entry = list.entries[i];
    items.push_back({{"address", registerHex(entry.registerAddress, 4)},
                     {"data", registerHex(entry.registerData, 2)},
                     {"addressType", entry.addressType},
                     {"dataType", entry.dataType},
                     {"auxWord", entry.auxWord}});
  }
  return items;
}

}  // namespace

// The module is checked before the text is parsed, so an unknown module fails with the list of
// known ones whatever the text holds.
RegisterMap parseRegisterMap(std::string_view text, const std::string& source,
                             const std::string& module) {
  const ModuleInfo& info = requireModule(module);
  const MapJsonReader reader(source);
  const json root = reader.parse(text);
  if (!root.is_object()) reader.fail("the map must be a JSON object");
  checkTopLevelKeys(reader, root);
  checkModule(reader, root, module);

  // map.registers is value-initialised, so addresses the module does not read and list entries not
  // given stay zero.
  RegisterMap map;
  map.source = source;
  map.module = module;
  map.description = readText(reader, root, "description");
  readAddresses(reader, root, info, map.registers.info);
  for (const SettingsField& field : kSettingsFields) {
    readSettings(reader, root, field, map.registers.info);
  }
  return map;
}

// The file's size is limited to kMaxRegisterMapBytes, and its path becomes the source that fault
// messages name.
RegisterMap loadRegisterMapFile(const std::string& path, const std::string& module) {
  const std::string text = tools::readRegularFile(path, "register map", kMaxRegisterMapBytes);
  return parseRegisterMap(text, path, module);
}

// The text that ships goes through the same parser as a user's file, so it must meet the same
// rules.
RegisterMap defaultRegisterMap(const std::string& module) {
  const std::optional<std::string_view> text = defaultMapText(module);
  if (!text) {
    throw tools::BadInput("no register map ships for module " + module + "; give one with --map");
  }
  return parseRegisterMap(*text, "built-in", module);
}

// Both lists are always written, even when empty; the count key appears only when the count
// exceeds what the list can hold, since the entries written already imply any smaller count.
std::string registerMapToJson(const RegisterMap& map) {
  const ModuleInfo& module = requireModule(map.module);
  const ExposureRegisterInfo& info = map.registers.info;
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  root["module"] = map.module;
  if (!map.description.empty()) root["description"] = map.description;
  for (const AddressField& field : kAddressFields) {
    if (moduleReads(module, field.key)) root[field.key] = registerHex(info.*field.field, 4);
  }
  for (const SettingsField& field : kSettingsFields) {
    const RegSettingList& list = info.*field.list;
    root[field.key] = settingsToJson(list);
    if (list.count > REG_SETTING_LIST_INNER_CAPACITY) root[field.countKey] = list.count;
  }
  return root.dump(2);
}

// The width is a minimum, and digits are uppercase: registerHex(0x340, 4) is "0x0340",
// registerHex(0x12345, 4) is "0x12345". Sixteen bytes hold "0x", eight digits and the terminator.
std::string registerHex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace camera_host
