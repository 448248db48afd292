// Strict JSON for register maps: the duplicate-key check rides on the parser's callback.
#include "map_json_reader.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace camera_host {
namespace {

using nlohmann::json;

// A register map nests three levels at most: the map, a settings list, an entry.
constexpr std::size_t kMostNesting = 3;
// Keys as they appear in the names of places, and the parser's messages, are cut to this.
constexpr std::size_t kShownKeyBytes = 64;
constexpr std::size_t kShownParserMessageBytes = 200;

// Bytes that JSON text holds outside its strings: white space, the structural characters, the
// quote, and what numbers and the literals true, false and null are made of.
constexpr std::string_view kBytesOutsideStrings = " \t\n\r{}[]:,\"-+.0123456789eEtrufalsn";

// "byte 0x9C at line 1, column 7 is not JSON text": a byte that no JSON text holds where it
// stands, a NUL anywhere (the parser would take it for the end of the text and ignore the rest)
// and a control character inside a string (which JSON escapes) included.
std::string notJsonText(unsigned char byte, bool inString, std::size_t line, std::size_t column) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", byte);
  return "not valid JSON: byte " + std::string(hex) + (byte == 0 ? " (NUL)" : "") + " at line " +
         std::to_string(line) + ", column " + std::to_string(column) + " is not JSON text" +
         (inString ? " (a control character in a string is written escaped)" : "");
}

// The first place where the text is no JSON a register map can be, counted on the raw text
// before the parser builds anything: a byte that JSON text does not hold there, or a fourth
// level of arrays or objects. The parser's time and memory grow with the depth, so a small file
// nested a hundred thousand levels deep would take seconds and gigabytes to be refused; and bytes
// that are not JSON at all are named as such, not by the brackets that happen to be among them.
std::optional<std::string> notARegisterMapText(std::string_view text) {
  std::size_t depth = 0;
  std::size_t line = 1;
  std::size_t column = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    ++column;
    const auto byte = static_cast<unsigned char>(c);
    const bool held = inString
                          ? byte >= 0x20
                          : byte != 0 && kBytesOutsideStrings.find(c) != std::string_view::npos;
    if (!held) return notJsonText(byte, inString, line, column);
    if (c == '\n') {
      ++line;
      column = 0;
    }
    if (inString) {
      inString = escaped || c != '"';
      escaped = !escaped && c == '\\';
      continue;
    }
    if (c == '"') inString = true;
    if (c == ']' || c == '}') depth -= depth > 0 ? 1 : 0;
    if ((c == '[' || c == '{') && ++depth > kMostNesting) {
      return "nested " + std::to_string(depth) + " levels deep at line " + std::to_string(line) +
             ", column " + std::to_string(column) + "; a register map nests at most " +
             std::to_string(kMostNesting) + " (the map, a settings list, an entry)";
    }
  }
  return std::nullopt;
}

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
                        : shownKey(parent.lastKey);
  }

 public:
  // The place of the value being read: "exposureAddress", "preSettings[0].auxWord".
  std::string currentPlace() const {
    if (frames_.empty()) return "the map";
    const Frame& parent = frames_.back();
    if (parent.array) return childName();
    if (frames_.size() == 1) return shownKey(parent.lastKey);
    return parent.name + "." + shownKey(parent.lastKey);
  }

 private:
  static std::string shownKey(const std::string& key) {
    return tools::shortenedText(key, kShownKeyBytes);
  }

  void countElement() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().elements;
  }

  void noteKey(const std::string& key) {
    Frame& object = frames_.back();
    if (!object.keys.insert(key).second && !duplicate_) {
      duplicate_ = "duplicate key " + tools::quotedValue(key) + " in " + object.name;
    }
    object.lastKey = key;
  }

  std::vector<Frame> frames_;
  std::optional<std::string> duplicate_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] "; the rest says enough,
// once cut to a line's length (it quotes the token it stopped at, which may be long).
std::string withoutExceptionTag(const std::string& message) {
  const std::size_t end = message.find("] ");
  const std::string text = message.starts_with("[json.exception") && end != std::string::npos
                               ? message.substr(end + 2)
                               : message;
  return tools::shortenedText(text, kShownParserMessageBytes);
}

bool isDecimal(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

json MapJsonReader::parse(std::string_view text) const {
  if (const auto fault = notARegisterMapText(text)) fail(*fault);
  DuplicateKeyFinder finder;
  json root;
  try {
    root = json::parse(text, std::ref(finder));
  } catch (const json::parse_error& error) {
    fail("not valid JSON: " + withoutExceptionTag(error.what()));
  } catch (const json::out_of_range&) {
    // A number beyond what a double holds (1e999): the parser stops at it.
    fail(finder.currentPlace() + ": a number beyond the range of any register value");
  } catch (const json::exception& error) {
    fail(finder.currentPlace() + ": " + withoutExceptionTag(error.what()));
  }
  if (finder.duplicate()) fail(*finder.duplicate() + " (a key may appear once per object)");
  return root;
}

void MapJsonReader::fail(const std::string& detail) const {
  throw tools::BadInput("register map " + tools::shownPath(source_) + ": " + detail);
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
  const std::string quoted = tools::quotedValue(text);
  const std::string digitsShown = tools::shortenedText(text, kShownKeyBytes);
  if (isDecimal(text) && text.size() > 1 && text[0] == '0') {
    fail(where + " " + quoted + " is ambiguous (a leading zero): write \"0x" + digitsShown +
         "\" for hex or a JSON integer for decimal");
  }
  if (isDecimal(text)) {
    fail(where + " " + quoted + " is a decimal string: write the JSON integer " + digitsShown +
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
      fail("unknown key " + tools::quotedValue(item.key()) + " in " + where);
    }
  }
}

}  // namespace camera_host
