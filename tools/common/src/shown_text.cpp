// Escaping and shortening text for messages.
#include "tool_common/shown_text.h"

#include <algorithm>
#include <cstdio>

namespace tools {
namespace {

// The length of the valid UTF-8 character that starts at `at`, or 0 when none does there.
std::size_t utf8CharacterLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned int lowest = 0;  // the smallest code point that needs this many bytes
  // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 and above would go past
  // U+10FFFF, so none of them starts a valid character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    lowest = 0x10000;
  } else {
    return 0;
  }
  // A character cut off by the end of the text is invalid here, so its bytes are escaped one by
  // one.
  if (at + length > text.size()) return 0;
  // Keeps the payload bits of the lead byte: the mask is 0x1F for 2 bytes, 0x0F for 3 and 0x07 for
  // 4.
  unsigned int code = lead & (0x3Fu >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3Fu);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates, and code points above
  // 0x10FFFF.
  return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

std::string escapedByte(unsigned char byte) {
  switch (byte) {
    case '\0':
      return "\\0";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    // Any other control or invalid byte is shown in hex; 0x7F, for example, becomes \x7F.
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      return hex;
    }
  }
}

// Where to cut `text` so that at most `limit` bytes remain, never inside a UTF-8 character.
std::size_t cutPoint(std::string_view text, std::size_t limit) {
  std::size_t at = 0;
  while (at < text.size()) {
    // An invalid byte counts as length 1 so the loop always advances. A valid character is never
    // split: with limit 4 and "ab€", the 3-byte € starting at 2 would end at 5, so the cut is at
    // 2.
    const std::size_t length = std::max<std::size_t>(utf8CharacterLength(text, at), 1);
    if (at + length > limit) break;
    at += length;
  }
  return at;
}

std::string shortened(std::string_view text, std::size_t limit, bool quoted) {
  const std::string mark = quoted ? "\"" : "";
  // The limit counts raw bytes before escaping, so the shown text can be longer than the limit.
  if (text.size() <= limit) return mark + escapedText(text) + mark;
  // The ellipsis and the full byte count show the reader that text was cut and how much there was.
  return mark + escapedText(text.substr(0, cutPoint(text, limit))) + "\u2026" + mark + " (" +
         std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string escapedText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // Printable ASCII and valid multibyte UTF-8 pass through. Everything else, including tab and
    // newline, is escaped, so a message stays on one line.
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text[at++];
    } else if (const std::size_t length = utf8CharacterLength(text, at); length > 0) {
      shown.append(text.substr(at, length));
      at += length;
    } else {
      shown += escapedByte(byte);
      ++at;
    }
  }
  return shown;
}

std::string shortenedText(std::string_view text, std::size_t limit) {
  return shortened(text, limit, false);
}

std::string quotedValue(std::string_view text) {
  return shortened(text, kShownValueBytes, true);
}

std::string shownPath(std::string_view path) {
  // An empty path is shown as a pair of quotes so that it is not invisible in the message.
  if (path.empty()) return "\"\"";
  return shortened(path, kShownPathBytes, false);
}

}  // namespace tools
