// Strict JSON for register maps: the duplicate-key check rides on the parser's callback.
#include "map_json_reader.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "tool_common/exit_status.h"

namespace camera_host {
namespace {

using nlohmann::json;

// Follows the parser through nested objects and arrays and notes the first key that an object
// repeats, with the place of that object ("the map", "preSettings[1]").
class DuplicateKeyFinder {
 public:
  bool operator()(int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        frames_.push_back({event == json::parse_event_t::array_start, childName()});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        frames_.pop_back();
        countElement();
        break;
      case json::parse_event_t::key:
        noteKey(parsed.get<std::string>());
        break;
      case json::parse_event_t::value:
        countElement();
        break;
    }
    return true;
  }

  const std::optional<std::string>& duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool array;
    std::string name;
    std::set<std::string> keys{};
    std::string lastKey{};
    std::size_t elements = 0;
  };

  std::string childName() const {
    if (frames_.empty()) return "the map";
    const Frame& parent = frames_.back();
    return parent.array ? parent.name + "[" + std::to_string(parent.elements) + "]"
                        : parent.lastKey;
  }

  void countElement() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().elements;
  }

  void noteKey(const std::string& key) {
    Frame& object = frames_.back();
    if (!object.keys.insert(key).second && !duplicate_) {
      duplicate_ = "duplicate key \"" + key + "\" in " + object.name;
    }
    object.lastKey = key;
  }

  std::vector<Frame> frames_;
  std::optional<std::string> duplicate_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says enough.
std::string withoutExceptionTag(const std::string& message) {
  const std::size_t end = message.find("] ");
  return message.starts_with("[json.exception") && end != std::string::npos
             ? message.substr(end + 2)
             : message;
}

bool isDecimal(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

json MapJsonReader::parse(std::string_view text) const {
  DuplicateKeyFinder finder;
  json root;
  try {
    root = json::parse(text, std::ref(finder));
  } catch (const json::parse_error& error) {
    fail("not valid JSON: " + withoutExceptionTag(error.what()));
  }
  if (finder.duplicate()) fail(*finder.duplicate() + " (a key may appear once per object)");
  return root;
}

void MapJsonReader::fail(const std::string& detail) const {
  throw tools::BadInput("register map " + source_ + ": " + detail);
}

uint32_t MapJsonReader::readU32(const json& value, const std::string& where) const {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > std::numeric_limits<uint32_t>::max()) fail(where + " does not fit in 32 bits");
    return static_cast<uint32_t>(number);
  }
  if (value.is_number_integer()) fail(where + " is negative");
  if (value.is_string()) return parseU32Text(value.get<std::string>(), where);
  fail(where + " must be a JSON integer or a \"0x\" hex string such as \"0x0340\"");
}

uint32_t MapJsonReader::parseU32Text(const std::string& text, const std::string& where) const {
  const std::string quoted = "\"" + text + "\"";
  if (isDecimal(text) && text.size() > 1 && text[0] == '0') {
    fail(where + " " + quoted + " is ambiguous (a leading zero): write \"0x" + text +
         "\" for hex or a JSON integer for decimal");
  }
  if (isDecimal(text)) {
    fail(where + " " + quoted + " is a decimal string: write the JSON integer " + text +
         " or a \"0x\" hex string");
  }
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : std::string();
  if (!hex || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    fail(where + " " + quoted + " is not a JSON integer or a \"0x\" hex string");
  }
  if (digits.size() > 8) fail(where + " " + quoted + " does not fit in 32 bits");
  return static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
}

void MapJsonReader::checkKeys(const json& object, const std::string& where,
                              const std::vector<std::string_view>& keys) const {
  for (const auto& item : object.items()) {
    if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
      fail("unknown key \"" + item.key() + "\" in " + where);
    }
  }
}

}  // namespace camera_host
