// Checks of planes and sample formats, and the band of a row.
#include "plane_shape.h"

namespace deflicker_pipeline {

// Depth 0 means every bit of the sample is significant. For example, bits 16 with depth 10 gives 2
// bytes and a max_value of 1023.
bool sample_format(uint32_t bits, uint32_t depth, PlaneShape* shape) {
  if (bits != 8 && bits != 16) return false;
  const uint32_t significant = depth == 0 ? bits : depth;
  if (significant > bits) return false;
  shape->bytes = bits / 8;
  shape->depth = significant;
  shape->max_value = (1u << significant) - 1u;
  return true;
}

bool plane_shape(const DeflickerPlane* plane, PlaneShape* shape) {
  if (plane == nullptr || plane->data == nullptr) return false;
  if (!sample_format(plane->bits, plane->depth, shape)) return false;
  if (plane->width == 0 || plane->height == 0) return false;
  // The row length is computed in size_t, so a wide 16-bit row cannot wrap in 32 bits.
  return plane->stride >= static_cast<size_t>(plane->width) * shape->bytes;
}

}  // namespace deflicker_pipeline

// The product is taken in 64 bits so row * 128 cannot overflow. For example, row 1079 of 1080
// gives 138112 / 1080 = band 127.
extern "C" uint32_t deflicker_band_of_row(uint32_t row, uint32_t rows) {
  if (rows == 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(row) * DEFLICKER_GAIN_BANDS / rows);
}
