// The module's one float-to-integer conversion: truncates toward zero and saturates, so that a
// negative value or NaN gives 0 and a value beyond the target's range gives its largest value.
#pragma once

#include <stdint.h>

namespace deflicker_pipeline {

template <typename Unsigned>
inline Unsigned saturate_to(double value) {
  constexpr double kLargest = static_cast<double>(static_cast<Unsigned>(~Unsigned{0}));
  if (!(value > 0.0)) return 0;
  if (value >= kLargest) return static_cast<Unsigned>(~Unsigned{0});
  return static_cast<Unsigned>(value);
}

// Nearest value, halves up, within 0 .. largest.
template <typename Unsigned>
inline Unsigned round_to(double value) {
  return saturate_to<Unsigned>(value + 0.5);
}

}  // namespace deflicker_pipeline
