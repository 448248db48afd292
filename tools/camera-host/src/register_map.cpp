// Reading and writing register maps in JSON.
#include "register_map.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "default_maps.h"
#include "errors.h"

namespace camera_host {
namespace {

using nlohmann::json;

struct AddressField {
  const char* key;
  uint32_t ExposureRegisterInfo::*field;
};

constexpr AddressField kAddressFields[] = {
    {"frameLengthLinesAddress", &ExposureRegisterInfo::frameLengthLinesAddress},
    {"exposureAddress", &ExposureRegisterInfo::exposureAddress},
    {"secondExposureAddress", &ExposureRegisterInfo::secondExposureAddress},
    {"analogGainAddress", &ExposureRegisterInfo::analogGainAddress},
    {"secondAnalogGainAddress", &ExposureRegisterInfo::secondAnalogGainAddress},
    {"digitalGainAddress", &ExposureRegisterInfo::digitalGainAddress},
};

struct SettingsField {
  const char* key;
  const char* countKey;
  RegSettingList ExposureRegisterInfo::*list;
};

constexpr SettingsField kSettingsFields[] = {
    {"preSettings", "preSettingsCount", &ExposureRegisterInfo::preSettings},
    {"postSettings", "postSettingsCount", &ExposureRegisterInfo::postSettings},
};

constexpr const char* kEntryKeys[] = {"address", "data", "addressType", "dataType", "auxWord"};

class MapReader {
 public:
  explicit MapReader(const std::string& source) : source_(source) {}

  [[noreturn]] void fail(const std::string& detail) const {
    throw InputError("register map " + source_ + ": " + detail);
  }

  // A 32-bit unsigned value: a JSON integer, or a string in decimal or 0x-prefixed hex.
  uint32_t readU32(const json& value, const std::string& where) const {
    if (value.is_number_unsigned()) return checkedU32(value.get<uint64_t>(), where);
    if (value.is_number_integer()) fail(where + " is negative");
    if (value.is_string()) return parseU32Text(value.get<std::string>(), where);
    fail(where + " must be an integer or a string such as \"0x0340\"");
  }

  void checkKeys(const json& object, const std::string& where, const char* const* keys,
                 std::size_t keyCount) const {
    for (const auto& item : object.items()) {
      bool known = false;
      for (std::size_t i = 0; i < keyCount; ++i) known = known || item.key() == keys[i];
      if (!known) fail("unknown key \"" + item.key() + "\" in " + where);
    }
  }

 private:
  uint32_t checkedU32(uint64_t value, const std::string& where) const {
    if (value > std::numeric_limits<uint32_t>::max()) fail(where + " does not fit in 32 bits");
    return static_cast<uint32_t>(value);
  }

  uint32_t parseU32Text(const std::string& text, const std::string& where) const {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos ||
        digits.size() > 16) {
      fail(where + " \"" + text + "\" is not a number (decimal, or hex with 0x)");
    }
    return checkedU32(std::stoull(digits, nullptr, hex ? 16 : 10), where);
  }

  std::string source_;
};

std::vector<std::string> topLevelKeys() {
  std::vector<std::string> keys = {"module", "description"};
  for (const AddressField& field : kAddressFields) keys.push_back(field.key);
  for (const SettingsField& field : kSettingsFields) {
    keys.push_back(field.key);
    keys.push_back(field.countKey);
  }
  return keys;
}

void checkTopLevelKeys(const MapReader& reader, const json& root) {
  const std::vector<std::string> keys = topLevelKeys();
  std::vector<const char*> names;
  for (const std::string& key : keys) names.push_back(key.c_str());
  reader.checkKeys(root, "the map", names.data(), names.size());
}

RegSetting readEntry(const MapReader& reader, const json& item, const std::string& where) {
  if (!item.is_object()) reader.fail(where + " must be an object with \"address\" and \"data\"");
  reader.checkKeys(item, where, kEntryKeys, std::size(kEntryKeys));
  if (!item.contains("address") || !item.contains("data")) {
    reader.fail(where + " needs both \"address\" and \"data\"");
  }
  RegSetting entry{};
  entry.registerAddress = reader.readU32(item["address"], where + ".address");
  entry.registerData = reader.readU32(item["data"], where + ".data");
  entry.addressType = item.contains("addressType")
                          ? reader.readU32(item["addressType"], where + ".addressType")
                          : REG_SETTING_ADDRESS_TYPE_16BIT;
  entry.dataType = item.contains("dataType") ? reader.readU32(item["dataType"], where + ".dataType")
                                             : REG_SETTING_DATA_TYPE_BYTE;
  entry.auxWord =
      item.contains("auxWord") ? reader.readU32(item["auxWord"], where + ".auxWord") : 0u;
  return entry;
}

void readSettings(const MapReader& reader, const json& root, const SettingsField& field,
                  ExposureRegisterInfo& info) {
  RegSettingList& list = info.*field.list;
  if (root.contains(field.key)) {
    const json& items = root[field.key];
    if (!items.is_array()) reader.fail(std::string(field.key) + " must be an array");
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

std::string readText(const MapReader& reader, const json& root, const char* key) {
  if (!root.contains(key)) return {};
  if (!root[key].is_string()) reader.fail(std::string(key) + " must be a string");
  return root[key].get<std::string>();
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says enough.
std::string withoutExceptionTag(const std::string& message) {
  const std::size_t end = message.find("] ");
  return message.starts_with("[json.exception") && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

std::string hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

nlohmann::ordered_json settingsToJson(const RegSettingList& list) {
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  const uint32_t stored = std::min<uint32_t>(list.count, REG_SETTING_LIST_INNER_CAPACITY);
  for (uint32_t i = 0; i < stored; ++i) {
    const RegSetting& entry = list.entries[i];
    items.push_back({{"address", hex(entry.registerAddress, 4)},
                     {"data", hex(entry.registerData, 2)},
                     {"addressType", entry.addressType},
                     {"dataType", entry.dataType},
                     {"auxWord", entry.auxWord}});
  }
  return items;
}

}  // namespace

RegisterMap parseRegisterMap(std::string_view text, const std::string& source) {
  const MapReader reader(source);
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& error) {
    reader.fail("not valid JSON: " + withoutExceptionTag(error.what()));
  }
  if (!root.is_object()) reader.fail("the map must be a JSON object");
  checkTopLevelKeys(reader, root);

  RegisterMap map;
  map.source = source;
  map.module = readText(reader, root, "module");
  map.description = readText(reader, root, "description");
  ExposureRegisterInfo& info = map.registers.info;
  for (const AddressField& field : kAddressFields) {
    if (root.contains(field.key)) info.*field.field = reader.readU32(root[field.key], field.key);
  }
  for (const SettingsField& field : kSettingsFields) readSettings(reader, root, field, info);
  return map;
}

RegisterMap loadRegisterMapFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError("register map " + path + ": cannot open the file");
  std::ostringstream text;
  text << file.rdbuf();
  return parseRegisterMap(text.str(), path);
}

bool hasDefaultRegisterMap(const std::string& module) {
  return defaultMapText(module).has_value();
}

RegisterMap defaultRegisterMap(const std::string& module) {
  const std::optional<std::string_view> text = defaultMapText(module);
  if (!text)
    throw InputError("no register map ships for module " + module + "; give one with --map");
  return parseRegisterMap(*text, "built-in");
}

std::string registerMapToJson(const RegisterMap& map) {
  const ExposureRegisterInfo& info = map.registers.info;
  nlohmann::ordered_json root = nlohmann::ordered_json::object();
  if (!map.module.empty()) root["module"] = map.module;
  if (!map.description.empty()) root["description"] = map.description;
  for (const AddressField& field : kAddressFields) root[field.key] = hex(info.*field.field, 4);
  for (const SettingsField& field : kSettingsFields) {
    const RegSettingList& list = info.*field.list;
    root[field.key] = settingsToJson(list);
    if (list.count > REG_SETTING_LIST_INNER_CAPACITY) root[field.countKey] = list.count;
  }
  return root.dump(2);
}

}  // namespace camera_host
