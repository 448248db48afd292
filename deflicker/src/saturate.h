// libdeflicker's one float-to-integer conversion: truncation toward zero that saturates at the
// unsigned target's range instead of invoking undefined behaviour. NaN and every value at or
// below zero give 0; a value at or beyond the range gives the largest value.
#pragma once

#include <limits>
#include <type_traits>

namespace deflicker {

template <typename Unsigned>
constexpr Unsigned saturatingCast(float value) {
  static_assert(std::is_integral_v<Unsigned> && std::is_unsigned_v<Unsigned>);
  if (!(value > 0.0f)) return 0;
  // 2^digits is the first value beyond the range; a power of two is exact in a float.
  float beyondRange = 1.0f;
  for (int bit = 0; bit < std::numeric_limits<Unsigned>::digits; ++bit) beyondRange *= 2.0f;
  if (value >= beyondRange) return std::numeric_limits<Unsigned>::max();
  return static_cast<Unsigned>(value);
}

}  // namespace deflicker
