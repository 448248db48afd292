// The plane rows a statistics row takes its samples from: every row of it, or with subsampling
// only those whose number is a multiple of the step.
#pragma once

#include <stdint.h>

namespace deflicker_pipeline {

// Calls visit(row) for every sampled row of the statistics row of `height` rows from `top`.
template <typename Visit>
inline void for_sampled_rows(uint32_t top, uint32_t height, uint32_t subsample, Visit visit) {
  const uint32_t step = subsample > 1 ? subsample : 1;
  for (uint32_t y = (top + step - 1) / step * step; y < top + height; y += step) visit(y);
}

}  // namespace deflicker_pipeline
