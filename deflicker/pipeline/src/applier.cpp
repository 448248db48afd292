// The applier: per frame, the 128 gains become per-band tables (linear light) or fixed-point
// factors (direct), and each plane's rows are scaled by their band's gain.
#include "applier.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "decode_table.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

float bounded_gain(float gain) {
  if (isnan(gain)) return 1.0f;
  if (gain < 0.0f) return 0.0f;
  return gain < kMostGain ? gain : kMostGain;
}

size_t table_entry_bytes(const DeflickerApplier& applier) {
  return applier.shape.bytes == 1 ? sizeof(uint8_t) : sizeof(int32_t);
}

size_t table_bytes(const DeflickerApplier& applier) {
  return static_cast<size_t>(DEFLICKER_GAIN_BANDS) * applier.table_entries *
         table_entry_bytes(applier);
}

// ---- Building the per-band tables (linear light) -------------------------------------------

// The sample value a table entry stands for: every 2^shift-th value, the last entry at the
// largest value.
uint32_t entry_value(const DeflickerApplier& applier, uint32_t entry) {
  const uint32_t value = entry << applier.table_shift;
  return value < applier.shape.max_value ? value : applier.shape.max_value;
}

// The identity: the table of a band whose gain is exactly 1.
template <typename Code>
void identity_table(const DeflickerApplier& applier, Code* table) {
  for (uint32_t entry = 0; entry < applier.table_entries; ++entry) {
    table[entry] = static_cast<Code>(entry_value(applier, entry));
  }
}

// Whether the gain leaves a value's light as it is: black, and in limited range the footroom
// below it, whose light is 0. Such a value keeps its code; the search would give the first code
// of the flat step the table has there (0, below black).
bool light_kept(const float* decode, uint32_t value, float light) {
  return light == decode[value];
}

// 8-bit samples: the nearest code of every value's light times the gain. The lights rise with
// the entries (the decode table does not fall and the gain is not negative), so the first code
// whose light is not below an entry's light is never below the previous entry's: one walk
// through the decode table beside the entries (a merge of two rising sequences) finds them
// all, where a search per entry would start over.
void build_band_table8(const DeflickerApplier& applier, float gain, uint8_t* table) {
  if (gain == 1.0f) {
    identity_table(applier, table);
    return;
  }
  const float* decode = applier.decode;
  const uint32_t last = applier.shape.max_value;
  uint32_t above = 0;
  // An entry per byte value; the values past the depth stand for the largest.
  for (uint32_t entry = 0; entry < applier.table_entries; ++entry) {
    const uint32_t value = entry < last ? entry : last;
    const float light = decode[value] * gain;
    while (above <= last && decode[above] < light) ++above;
    table[entry] = static_cast<uint8_t>(
        light_kept(decode, value, light) ? value : nearest_code(decode, last, above, light));
  }
}

// 16-bit samples: the same at every 2^shift-th value, and beyond the ends of the decode table
// the code its end steps extend to.
void build_band_table16(const DeflickerApplier& applier, float gain, int32_t* table) {
  if (gain == 1.0f) {
    identity_table(applier, table);
    return;
  }
  const uint32_t last = applier.shape.max_value;
  const float white = applier.decode[last];
  const float black = applier.decode[0];
  uint32_t above = 0;
  for (uint32_t entry = 0; entry < applier.table_entries; ++entry) {
    const uint32_t value = entry_value(applier, entry);
    const float light = applier.decode[value] * gain;
    if (light_kept(applier.decode, value, light)) {
      table[entry] = static_cast<int32_t>(value);
      continue;
    }
    if (light > white || light < black) {
      const double code = extended_code_of_light(applier.decode, last, applier.slopes, light);
      table[entry] = code < 0.0 ? -static_cast<int32_t>(round_to<uint32_t>(-code))
                                : static_cast<int32_t>(round_to<uint32_t>(code));
      continue;
    }
    above = first_not_below(applier.decode, last, above, light);
    table[entry] = static_cast<int32_t>(nearest_code(applier.decode, last, above, light));
  }
}

// The chroma gain in linear light: the factor the light table applies to the neutral value.
float chroma_gain_of(const DeflickerApplier& applier, float gain) {
  if (gain == 1.0f) return 1.0f;
  const uint32_t last = applier.shape.max_value;
  const double light = static_cast<double>(applier.decode[applier.neutral]) * gain;
  return static_cast<float>(code_of_light(applier.decode, last, light) / applier.neutral);
}

// ---- The row kernels ------------------------------------------------------------------------

// The gain taken to 1/65536, G = round(gain * 2^16) (at most 2^20), split with a signed
// fraction: the fraction is G's low 16 bits taken in -2^15 .. 2^15 - 1, the whole part what
// remains.
RowGain row_gain(float gain) {
  const auto scale = static_cast<int32_t>(round_to<uint32_t>(static_cast<double>(gain) * 65536.0));
  const int32_t fraction = ((scale + 32768) & 0xFFFF) - 32768;
  return RowGain{(scale - fraction) >> 16, fraction};
}

// 8-bit samples in 16-bit lanes (RowGain says why every term fits: at most 255 * 16 + 128 above
// 0 and -128 * 16 - 128 below). kCentred: a chroma plane, scaled around its neutral value and
// clamped below at 0; a light plane's result cannot fall below 0. kUnitWhole: the whole part is
// 1, as it is for every gain from 0.5 to 1.5 (the signed fraction takes the rest), which spares
// a multiply. Kept apart from its caller with 16-bit arguments, so that the vectoriser sees
// 16-bit multiplies.
template <bool kCentred, bool kUnitWhole>
__attribute__((noinline)) void scale_row8(uint8_t* __restrict row, uint32_t width, int16_t neutral,
                                          int16_t whole, int16_t fraction, int16_t most) {
  for (uint32_t x = 0; x < width; ++x) {
    const auto d = static_cast<int16_t>(kCentred ? row[x] - neutral : row[x]);
    const auto high = static_cast<int16_t>((static_cast<int32_t>(d) * fraction) >> 16);
    const auto low =
        static_cast<uint16_t>(static_cast<uint16_t>(d) * static_cast<uint16_t>(fraction));
    const auto scaled = static_cast<int16_t>(kUnitWhole ? d : d * whole);
    auto value = static_cast<int16_t>(scaled + high + (low >> 15));
    if (kCentred) {
      value = static_cast<int16_t>(value + neutral);
      value = value > 0 ? value : 0;
    }
    value = value < most ? value : most;
    row[x] = static_cast<uint8_t>(value);
  }
}

template <bool kCentred>
void scale_row8(uint8_t* row, uint32_t width, int16_t neutral, int16_t whole, int16_t fraction,
                int16_t most) {
  if (whole == 1) {
    scale_row8<kCentred, true>(row, width, neutral, whole, fraction, most);
  } else {
    scale_row8<kCentred, false>(row, width, neutral, whole, fraction, most);
  }
}

void scale_row8(uint8_t* row, uint32_t width, const RowGain& gain, uint32_t neutral,
                uint32_t max_value) {
  const auto whole = static_cast<int16_t>(gain.whole);
  const auto fraction = static_cast<int16_t>(gain.fraction);
  const auto most = static_cast<int16_t>(max_value);
  if (neutral == 0) {
    scale_row8<false>(row, width, 0, whole, fraction, most);
  } else {
    scale_row8<true>(row, width, static_cast<int16_t>(neutral), whole, fraction, most);
  }
}

// 16-bit samples in 32-bit lanes, the same way (|d * fraction| < 65536 * 32768 = 2^31).
void scale_row16(uint16_t* __restrict row, uint32_t width, const RowGain& gain, uint32_t neutral,
                 uint32_t max_value) {
  const auto centre = static_cast<int32_t>(neutral);
  const auto most = static_cast<int32_t>(max_value);
  for (uint32_t x = 0; x < width; ++x) {
    const int32_t d = static_cast<int32_t>(row[x]) - centre;
    const int32_t product = d * gain.fraction;
    int32_t value = centre + d * gain.whole + (product >> 16) + ((product & 0xFFFF) >> 15);
    value = value > 0 ? value : 0;
    row[x] = static_cast<uint16_t>(value < most ? value : most);
  }
}

// One table lookup per sample: unrolled by hand so that the lookups of four samples overlap, the
// table and the row declared apart (restrict) so that a store to the row does not hold up the
// next lookups. (GCC 12 for x86-64 goes further and gathers 16 lookups in general registers for
// one vector store; that measured about a fifth faster than the scalar loop.)
void lookup_row8(uint8_t* __restrict row, uint32_t width, const uint8_t* __restrict table) {
  uint8_t* sample = row;
  uint8_t* const past = row + width;
  for (; past - sample >= 4; sample += 4) {
    const uint8_t a = table[sample[0]];
    const uint8_t b = table[sample[1]];
    const uint8_t c = table[sample[2]];
    const uint8_t d = table[sample[3]];
    sample[0] = a;
    sample[1] = b;
    sample[2] = c;
    sample[3] = d;
  }
  for (; sample < past; ++sample) *sample = table[*sample];
}

// 16-bit samples through a table of every 2^shift-th value, interpolated in between and
// clamped.
void lookup_row16(uint16_t* row, uint32_t width, const int32_t* table, uint32_t shift,
                  uint32_t max_value) {
  const auto most = static_cast<int32_t>(max_value);
  const uint32_t mask = (1u << shift) - 1u;
  const int32_t half = shift > 0 ? 1 << (shift - 1) : 0;
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t value = row[x] < max_value ? row[x] : max_value;
    const int32_t low = table[value >> shift];
    const int32_t rise = table[(value >> shift) + (shift > 0 ? 1 : 0)] - low;
    int32_t code = low + ((rise * static_cast<int32_t>(value & mask) + half) >> shift);
    code = code > 0 ? code : 0;
    row[x] = static_cast<uint16_t>(code < most ? code : most);
  }
}

void apply_row(const DeflickerApplier& applier, const DeflickerPlane& plane, uint32_t y, int role) {
  const uint32_t band = deflicker_band_of_row(y, plane.height);
  const bool chroma = role == DEFLICKER_PLANE_CHROMA;
  const float gain = chroma ? applier.chroma_gain[band] : applier.gain[band];
  if (gain == 1.0f) return;
  if (applier.linear && !chroma) {
    if (applier.shape.bytes == 1) {
      const auto* table = static_cast<const uint8_t*>(applier.tables) +
                          static_cast<size_t>(band) * applier.table_entries;
      lookup_row8(plane_row<uint8_t>(plane, y), plane.width, table);
    } else {
      const auto* table = static_cast<const int32_t*>(applier.tables) +
                          static_cast<size_t>(band) * applier.table_entries;
      lookup_row16(plane_row<uint16_t>(plane, y), plane.width, table, applier.table_shift,
                   applier.shape.max_value);
    }
    return;
  }
  const RowGain fixed = row_gain(gain);
  const uint32_t neutral = chroma ? applier.neutral : 0;
  if (applier.shape.bytes == 1) {
    scale_row8(plane_row<uint8_t>(plane, y), plane.width, fixed, neutral, applier.shape.max_value);
  } else {
    scale_row16(plane_row<uint16_t>(plane, y), plane.width, fixed, neutral,
                applier.shape.max_value);
  }
}

bool same_format(const PlaneShape& a, const PlaneShape& b) {
  return a.bytes == b.bytes && a.depth == b.depth;
}

}  // namespace
}  // namespace deflicker_pipeline

using namespace deflicker_pipeline;

extern "C" DeflickerApplier* deflicker_applier_create(const DeflickerApplierSetup* setup) {
  PlaneShape shape;
  if (setup == nullptr || !sample_format(setup->bits, setup->depth, &shape)) return nullptr;
  const uint32_t values = shape.max_value + 1;
  const bool linear = setup->decode != nullptr;
  if (linear && !decode_table_usable(setup->decode, values)) return nullptr;
  DeflickerApplier layout{};
  layout.shape = shape;
  layout.linear = linear;
  layout.neutral = values / 2;
  if (linear) {
    layout.table_shift =
        shape.bytes == 1 || shape.depth <= kTableBits ? 0 : shape.depth - kTableBits;
    layout.table_entries = shape.bytes == 1 ? 256 : (values >> layout.table_shift) + 1;
  }
  const size_t decode_bytes = linear ? values * sizeof(float) : 0;
  const size_t bytes = sizeof(DeflickerApplier) + decode_bytes + table_bytes(layout);
  auto* applier = static_cast<DeflickerApplier*>(calloc(1, bytes));
  if (applier == nullptr) return nullptr;
  *applier = layout;
  unsigned char* after = reinterpret_cast<unsigned char*>(applier + 1);
  if (linear) {
    applier->decode = reinterpret_cast<float*>(after);
    memcpy(applier->decode, setup->decode, decode_bytes);
    applier->slopes = end_slopes(applier->decode, shape.max_value);
    applier->tables = after + decode_bytes;
  }
  for (int band = 0; band < DEFLICKER_GAIN_BANDS; ++band) {
    applier->gain[band] = 1.0f;
    applier->chroma_gain[band] = 1.0f;
  }
  return applier;
}

extern "C" void deflicker_applier_destroy(DeflickerApplier* applier) {
  free(applier);
}

extern "C" int deflicker_applier_prepare(DeflickerApplier* applier,
                                         const DeflickerGainTable* table) {
  if (applier == nullptr || table == nullptr) return -1;
  for (uint32_t band = 0; band < DEFLICKER_GAIN_BANDS; ++band) {
    const float gain = bounded_gain(table->gain[band]);
    applier->gain[band] = gain;
    applier->chroma_gain[band] = applier->linear ? chroma_gain_of(*applier, gain) : gain;
    if (!applier->linear) continue;
    const size_t offset = static_cast<size_t>(band) * applier->table_entries;
    if (applier->shape.bytes == 1) {
      build_band_table8(*applier, gain, static_cast<uint8_t*>(applier->tables) + offset);
    } else {
      build_band_table16(*applier, gain, static_cast<int32_t*>(applier->tables) + offset);
    }
  }
  return 0;
}

extern "C" int deflicker_applier_apply(const DeflickerApplier* applier, const DeflickerPlane* plane,
                                       int role) {
  PlaneShape shape;
  if (applier == nullptr || !plane_shape(plane, &shape) || !same_format(shape, applier->shape)) {
    return -1;
  }
  if (role != DEFLICKER_PLANE_LIGHT && role != DEFLICKER_PLANE_CHROMA) return -1;
  for (uint32_t y = 0; y < plane->height; ++y) apply_row(*applier, *plane, y, role);
  return 0;
}
