// Strict reading of a JSON map file: every key once per object, numbers as JSON integers or
// "0x" hex strings, and every fault reported as tools::BadInput naming the file and the place.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace camera_host {

class MapJsonReader {
 public:
  explicit MapJsonReader(std::string source) : source_(std::move(source)) {}

  // Parses the whole of `text`, to its length: refuses a byte that JSON text does not hold (a NUL
  // included, which the parser would take for the end of the text), nesting beyond a register
  // map's three levels, invalid JSON and a key given twice in one object.
  nlohmann::json parse(std::string_view text) const;

  // Throws tools::BadInput "register map <source>: <detail>".
  [[noreturn]] void fail(const std::string& detail) const;

  // A 32-bit unsigned value: a JSON integer, or a string "0x" followed by 1 to 8 hex digits.
  // A decimal string is refused: "0202" could mean octal, decimal or hex, "202" reads as hex
  // to anyone who knows the register map. `where` names the value in messages.
  uint32_t readU32(const nlohmann::json& value, const std::string& where) const;

  // Refuses any key of `object` that is not among `keys`; `where` names the object.
  void checkKeys(const nlohmann::json& object, const std::string& where,
                 const std::vector<std::string_view>& keys) const;

 private:
  uint32_t parseU32Text(const std::string& text, const std::string& where) const;

  std::string source_;
};

}  // namespace camera_host
