// What a DeflickerPlane describes, checked once: sample size, significant bits and the largest
// value, and a row's address. Every entry point that takes a plane goes through plane_shape().
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deflicker_pipeline.h"

namespace deflicker_pipeline {

struct PlaneShape {
  uint32_t bytes;      // per sample: 1 or 2
  uint32_t depth;      // significant bits
  uint32_t max_value;  // 2^depth - 1
};

// Resolves depth 0 to bits; false for bits other than 8 or 16 or a depth outside 1..bits.
bool sample_format(uint32_t bits, uint32_t depth, PlaneShape* shape);

// False for a null plane or data, a zero size, or a stride shorter than a row.
bool plane_shape(const DeflickerPlane* plane, PlaneShape* shape);

template <typename Sample>
inline Sample* plane_row(const DeflickerPlane& plane, uint32_t row) {
  return reinterpret_cast<Sample*>(static_cast<unsigned char*>(plane.data) + row * plane.stride);
}

}  // namespace deflicker_pipeline
