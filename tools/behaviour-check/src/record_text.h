// How values and records are written in a transcript. Every byte a call may write is shown:
// records are filled with a pattern byte before the call and shown word by word, a word that
// still holds the pattern as ".". Floats are written so that the text names exactly one value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace behaviour {

// Fill byte of every output record before a call; a word of four of them reads ".".
constexpr uint8_t kPatternByte = 0xA5;
constexpr uint32_t kPatternWord = 0xA5A5A5A5u;

template <typename Record>
void fillPattern(Record& record) {
  std::memset(static_cast<void*>(&record), kPatternByte, sizeof record);
}

std::string hexText(uint64_t value);

// Nine significant digits name one float exactly. Every NaN is written "nan": the NaN a
// processor makes of an invalid operation has its sign bit set on x86_64 and clear on aarch64,
// so its sign and payload are the machine's, not the library's.
std::string floatText(float value);
std::string doubleText(double value);

// The same for floats shown as bits: any NaN becomes 7fc00000.
uint32_t canonicalFloatBits(uint32_t bits);
void canonicaliseFloats(uint32_t* words, std::size_t count);

// A printed line with every "-nan" written "nan", for the same reason.
std::string canonicalNaNText(std::string text);

uint32_t wordAt(const void* data, std::size_t index);

// Words of a record, one letter per 32-bit word: 'f' float, 'u' unsigned decimal, 'x' hex.
// A word that still holds the fill pattern is written ".".
std::string renderWords(const void* data, std::string_view kinds);

// An array of 32-bit words in hex, runs of one value written once with their length ("0*12");
// pattern words read ".".
std::string renderRuns(const uint32_t* words, std::size_t count);

// A line a library printed, with control bytes and bytes above 0x7e escaped ("\t", "\x01").
std::string escapedLine(std::string_view text);

}  // namespace behaviour
