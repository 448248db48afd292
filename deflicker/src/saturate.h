// libdeflicker's one float-to-integer conversion: truncation toward zero that saturates at the
// unsigned target's range instead of invoking undefined behaviour. NaN and every value at or
// below zero give 0; a value at or beyond the range gives the largest value.
#pragma once

#include <limits>
#include <type_traits>

namespace deflicker {

// 2^digits, the first value beyond the range; a power of two is exact in a float.
template <typename Unsigned>
constexpr float first_value_beyond_range() {
  float beyond = 1.0f;
  for (int bit = 0; bit < std::numeric_limits<Unsigned>::digits; ++bit) beyond *= 2.0f;
  return beyond;
}

template <typename Unsigned>
constexpr Unsigned saturating_cast(float value) {
  static_assert(std::is_integral_v<Unsigned> && std::is_unsigned_v<Unsigned>);
  if (!(value > 0.0f)) return 0;
  // A constant: the per-frame path converts 128 band offsets with it.
  constexpr float beyondRange = first_value_beyond_range<Unsigned>();
  if (value >= beyondRange) return std::numeric_limits<Unsigned>::max();
  return static_cast<Unsigned>(value);
}

}  // namespace deflicker
