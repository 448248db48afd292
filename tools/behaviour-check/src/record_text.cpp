// Text forms of values and records in a transcript.
#include "record_text.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace behaviour {
namespace {

// A word equal to kPatternWord reads "." whatever its kind, so a float whose bits equal the
// pattern also reads ".". Kind 'f' copies the bits into a float and prints it with floatText, 'u'
// prints decimal, and any other letter prints hex.
std::string wordText(uint32_t word, char kind) {
  if (word == kPatternWord) return ".";
  switch (kind) {
    case 'f': {
      float value;
      std::memcpy(&value, &word, sizeof value);
      return floatText(value);
    }
    case 'u':
      return std::to_string(word);
    default:
      return hexText(word);
  }
}

}  // namespace

std::string hexText(uint64_t value) {
  char text[24];
  // PRIx64 gives lower-case hex with no "0x" and no leading zeros. At most 16 digits are written,
  // so 24 bytes leave room.
  std::snprintf(text, sizeof text, "%" PRIx64, value);
  return text;
}

std::string floatText(float value) {
  if (std::isnan(value)) return "nan";
  char text[32];
  // The float is widened to double for printf. The widening is exact, so nine significant digits
  // still name the float's own value.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string doubleText(double value) {
  if (std::isnan(value)) return "nan";
  char text[40];
  // Seventeen significant digits are enough for a double to read back to the same value.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

uint32_t canonicalFloatBits(uint32_t bits) {
  constexpr uint32_t kExponent = 0x7F800000u;
  constexpr uint32_t kFraction = 0x007FFFFFu;
  constexpr uint32_t kQuietNaN = 0x7FC00000u;
  // A NaN has an all-ones exponent and a non-zero fraction. Infinities, which have a zero
  // fraction, keep their bits. Any NaN loses its sign and payload, so 0xFFC00001 and 0x7F800001
  // both give kQuietNaN.
  const bool nan = (bits & kExponent) == kExponent && (bits & kFraction) != 0;
  return nan ? kQuietNaN : bits;
}

void canonicaliseFloats(uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) words[i] = canonicalFloatBits(words[i]);
}

std::string canonicalNaNText(std::string text) {
  const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // A match is rewritten only when no letter or digit touches it on either side. Erasing the '-'
  // leaves "nan" at the same offset, so the next search starts there and cannot match it again. A
  // rejected match skips all four characters. Example: "x=-nan(0x1)" becomes "x=nan(0x1)", while
  // "a-nan" is left as it is.
  for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
    const bool starts = at == 0 || !isWordChar(text[at - 1]);
    const bool ends = at + 4 == text.size() || !isWordChar(text[at + 4]);
    if (starts && ends) {
      text.erase(at, 1);
    } else {
      at += 4;
    }
  }
  return text;
}

uint32_t wordAt(const void* data, std::size_t index) {
  uint32_t word;
  // The word starts at byte 4*index and is read with memcpy, so data need not be 4-byte aligned.
  std::memcpy(&word, static_cast<const uint8_t*>(data) + 4 * index, sizeof word);
  return word;
}

// One word is read per letter of kinds, so data must hold at least 4*kinds.size() bytes. The words
// are joined by single spaces.
std::string renderWords(const void* data, std::string_view kinds) {
  std::string text;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i != 0) text += ' ';
    text += wordText(wordAt(data, i), kinds[i]);
  }
  return text;
}

std::string renderRuns(const uint32_t* words, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count;) {
    std::size_t run = 1;
    while (i + run < count && words[i + run] == words[i]) ++run;
    if (!text.empty()) text += ' ';
    text += wordText(words[i], 'x');
    if (run > 1) text += '*' + std::to_string(run);
    i += run;
  }
  return text;
}

std::string escapedLine(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\\') {
      escaped += "\\\\";
    } else if (byte < 0x20 || byte > 0x7e) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace behaviour
