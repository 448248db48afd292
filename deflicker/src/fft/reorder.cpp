// Bit-reversal reordering of the FFT input, tile by tile and in place.
//
// An index of n = 2^bits samples splits into hi (top 4 bits), mid (bits - 8 bits) and lo (low
// 4 bits); its reversal is rev4(lo) | rev(mid) | rev4(hi) in the same places. So the 16 lines
// of 16 samples (hi, mid, 0..15) of source tile `mid` hold exactly the samples of the 16
// output lines (a, rev(mid), 0..15): sample p of output line a is source row rev4(p), column
// rev4(a), a 16 x 16 transposition with rows and columns renumbered. Tiles mid and rev(mid)
// swap their lines, so reading both before writing either keeps the reordering in place, and
// every line is read and written once.
//
// The result equals exchanging the table's pairs one after another only when the table is the
// swap-partner table (disjoint pairs {i, rev(i)}, named at the lower index). Each tile pair's
// entries are checked before the pair is moved; at the first entry that differs, the pairs
// already moved are moved back (the reordering is its own inverse) and the caller falls back to
// the exchanges.
#include "reorder.h"

#include <string.h>

#include <bit>

#include "simd_transpose.h"

namespace deflicker {
namespace {

constexpr uint32_t kLine = 16;
constexpr uint32_t kSmallestLength = kLine * kLine;
// Longer transforms (beyond the library's buffers) take the exchange-by-exchange path.
constexpr uint32_t kLargestLength = 65536;
constexpr uint32_t kReverse4[kLine] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

uint32_t reverse_bits(uint32_t value, uint32_t bits) {
  uint32_t reversed = 0;
  for (uint32_t b = 0; b < bits; ++b) {
    reversed = (reversed << 1) | (value & 1u);
    value >>= 1;
  }
  return reversed;
}

struct TileGeometry {
  explicit TileGeometry(uint32_t n)
      : row_stride(n / kLine), mid_bits(static_cast<uint32_t>(std::countr_zero(n)) - 8) {
    for (uint32_t lo = 0; lo < kLine; ++lo) reversed_lo[lo] = kReverse4[lo] * row_stride;
  }
  uint32_t tiles() const { return 1u << mid_bits; }
  uint32_t line_start(uint32_t hi, uint32_t mid) const { return hi * row_stride + mid * kLine; }

  uint32_t row_stride;  // distance between rows hi and hi + 1
  uint32_t mid_bits;
  uint32_t reversed_lo[kLine];  // rev4(lo) * row_stride: the output row of column lo
};

// Whether the entries of source tile `mid` are max(i, rev(i)), the form get_bit_rev_table
// writes. Indices stay below 2^31, so a signed comparison is exact.
bool tile_entries_are_partners(const uint32_t* table, const TileGeometry& g, uint32_t mid,
                               uint32_t partner) {
  uint32_t difference = 0;
  for (uint32_t hi = 0; hi < kLine; ++hi) {
    const uint32_t start = g.line_start(hi, mid);
    const uint32_t* entries = table + start;
    const uint32_t reversedRest = partner * kLine + kReverse4[hi];
    // Kept rolled so that it is vectorised along the row.
#pragma GCC unroll 1
    for (uint32_t lo = 0; lo < kLine; ++lo) {
      const int32_t index = static_cast<int32_t>(start + lo);
      const int32_t reversed = static_cast<int32_t>(g.reversed_lo[lo] + reversedRest);
      difference |= entries[lo] ^ static_cast<uint32_t>(reversed > index ? reversed : index);
    }
  }
  return difference == 0;
}

// Source tile `mid` with its rows renumbered: row p is source row rev4(p).
struct Tile {
  float rows[kLine][kLine];
};

void load_tile(const float* real, const TileGeometry& g, uint32_t mid, Tile& tile) {
  for (uint32_t p = 0; p < kLine; ++p) {
    memcpy(tile.rows[p], real + g.line_start(kReverse4[p], mid), sizeof tile.rows[p]);
  }
}

// Writes column L of the tile as output line rev4(L) of the destination mid, four columns and
// four samples at a time.
void store_transposed(const Tile& tile, const TileGeometry& g, uint32_t destination_mid,
                      float* real) {
  const uint32_t midStart = destination_mid * kLine;
  for (uint32_t column = 0; column < kLine; column += 4) {
    float* lines[4];
    for (uint32_t j = 0; j < 4; ++j) lines[j] = real + g.reversed_lo[column + j] + midStart;
    for (uint32_t p = 0; p < kLine; p += 4) {
      float* const out[4] = {lines[0] + p, lines[1] + p, lines[2] + p, lines[3] + p};
      transpose_4x4(&tile.rows[p][column], kLine, out);
    }
  }
}

// Exchanges the lines of tiles mid and partner (partner = rev(mid), possibly mid itself).
void move_tile_pair(float* real, const TileGeometry& g, uint32_t mid, uint32_t partner) {
  Tile tiles[2];
  load_tile(real, g, mid, tiles[0]);
  if (partner != mid) load_tile(real, g, partner, tiles[1]);
  store_transposed(tiles[0], g, partner, real);
  if (partner != mid) store_transposed(tiles[1], g, mid, real);
}

void move_tile_pairs_before(float* real, const TileGeometry& g, uint32_t end_mid) {
  for (uint32_t mid = 0; mid < end_mid; ++mid) {
    const uint32_t partner = reverse_bits(mid, g.mid_bits);
    if (partner >= mid) move_tile_pair(real, g, mid, partner);
  }
}

}  // namespace

bool reorder_by_swap_partners(uint32_t n, float* real, const uint32_t* bit_rev) {
  if (n < kSmallestLength || n > kLargestLength || (n & (n - 1)) != 0) return false;
  const TileGeometry g(n);
  for (uint32_t mid = 0; mid < g.tiles(); ++mid) {
    const uint32_t partner = reverse_bits(mid, g.mid_bits);
    if (partner < mid) continue;  // moved together with its partner
    if (!tile_entries_are_partners(bit_rev, g, mid, partner) ||
        !tile_entries_are_partners(bit_rev, g, partner, mid)) {
      move_tile_pairs_before(real, g, mid);  // back to the input order
      return false;
    }
    move_tile_pair(real, g, mid, partner);
  }
  return true;
}

}  // namespace deflicker
