// Float-to-integer conversion of the sensor plug-ins: truncation toward zero that saturates at
// the target's range instead of invoking undefined behaviour. NaN gives 0; a value below the
// range (any negative value for an unsigned target) gives the smallest value, one above it the
// largest.
#pragma once

#include <limits>
#include <type_traits>

namespace sensor {

template <typename Int, typename Float>
constexpr Int saturatingCast(Float value) {
  static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>);
  using Limits = std::numeric_limits<Int>;
  if (value != value) return 0;
  // 2^digits is the first value beyond the range; a power of two is exact in every float type.
  Float beyondRange = 1;
  for (int bit = 0; bit < Limits::digits; ++bit) beyondRange *= 2;
  if (value >= beyondRange) return Limits::max();
  if (value <= static_cast<Float>(Limits::min())) return Limits::min();
  return static_cast<Int>(value);
}

}  // namespace sensor
