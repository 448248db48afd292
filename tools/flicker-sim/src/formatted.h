// printf-style formatting into a std::string, for the report lines, labels and captions.
#pragma once

#include <cstdio>
#include <string>

namespace flicker {

template <typename... Values>
std::string formatted(const char* format, Values... values) {
  const int length = std::snprintf(nullptr, 0, format, values...);
  if (length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, values...);
  text.pop_back();
  return text;
}

// "1 condition", "2 conditions": a count with its noun, plural unless the count is one.
inline std::string counted(long long count, const char* noun) {
  return formatted("%lld %s%s", count, noun, count == 1 ? "" : "s");
}

}  // namespace flicker
