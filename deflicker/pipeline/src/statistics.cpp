// Region statistics of a plane: one pass over the rows of each grid row, every row summed
// region by region into 32-bit accumulators (the sum bound is checked before the pass).
//
// The pass is the statistics' whole cost, so its row kernels are chosen per call for the
// plane's format: contiguous samples summed by a loop the compiler vectorises, or looked up in
// the linear-light table by an unrolled loop with independent accumulators; the clamps of
// samples and table entries are taken out of the loop wherever the format allows.
#include "plane_shape.h"
#include "statistics_kernels.h"

namespace deflicker_pipeline {
namespace {

constexpr uint64_t kSumLimit = uint64_t{1} << 31;

struct Grid {
  uint32_t rows;           // R
  uint32_t columns;        // C
  uint32_t step;           // subsampling step, at least 1
  uint32_t region_height;  // plane rows per grid row
};

// Multiples of `step` in [begin, end).
uint32_t lattice_points(uint32_t begin, uint32_t end, uint32_t step) {
  const uint32_t first = (begin + step - 1) / step;
  const uint32_t past = (end + step - 1) / step;
  return past - first;
}

uint32_t round_up(uint32_t value, uint32_t step) {
  return (value + step - 1) / step * step;
}

// The grid for a plane of width x height samples whose values reach max_value, or the problem
// that keeps it from serving.
DeflickerGridProblem fit_grid(uint32_t width, uint32_t height, uint32_t max_value,
                              const DeflickerStatsGrid& in, size_t capacity, Grid* grid) {
  grid->rows = in.rows;
  grid->columns = in.columns;
  grid->step = in.subsample > 1 ? in.subsample : 1;
  if (grid->rows == 0 || grid->rows > DEFLICKER_ROW_NUM_MAX || grid->rows > height) {
    return DEFLICKER_GRID_ROWS;
  }
  if (grid->columns == 0 || grid->columns > width) return DEFLICKER_GRID_COLUMNS;
  if (static_cast<uint64_t>(grid->rows) * grid->columns > capacity) return DEFLICKER_GRID_CAPACITY;
  grid->region_height = height / grid->rows;
  const uint32_t narrowest = width / grid->columns;
  if (grid->region_height < grid->step || narrowest < grid->step) return DEFLICKER_GRID_SUBSAMPLE;
  // The widest region holds at most ceil(width / C) columns, and so at most that many lattice
  // points per row; every sample counts at most max_value.
  const uint64_t widest = (width + grid->columns - 1) / grid->columns;
  const uint64_t samples =
      static_cast<uint64_t>((grid->region_height + grid->step - 1) / grid->step) *
      ((widest + grid->step - 1) / grid->step);
  return samples * max_value < kSumLimit ? DEFLICKER_GRID_FITS : DEFLICKER_GRID_SUM;
}

// The sample values of one call: how a raw sample becomes the value that is summed.
struct SampleValues {
  uint32_t max_value;
  const uint16_t* linear;  // nullptr: the samples as they are
};

// One region's share of one row, from column x (a lattice column) up to `end`; x is left on
// the first lattice column at or past `end`, where the next region starts.
using RowSum = uint32_t (*)(const void* row, uint32_t* x, uint32_t end, uint32_t step,
                            const SampleValues& values);

void clear_grid_row(const DeflickerPlane& plane, const Grid& grid, uint32_t rows_taken,
                    int32_t* row_counts, int32_t* row_sums) {
  RegionEdges edges(plane.width, grid.columns);
  for (uint32_t c = 0; c < grid.columns; ++c) {
    const uint32_t left = edges.left();
    edges.next();
    row_counts[c] =
        static_cast<int32_t>(rows_taken * lattice_points(left, edges.left(), grid.step));
    row_sums[c] = 0;
  }
}

void add_row(const void* row, const DeflickerPlane& plane, const Grid& grid, RowSum sum,
             const SampleValues& values, int32_t* row_sums) {
  RegionEdges edges(plane.width, grid.columns);
  uint32_t x = 0;
  for (uint32_t c = 0; c < grid.columns; ++c) {
    edges.next();
    const uint32_t region = sum(row, &x, edges.left(), grid.step, values);
    row_sums[c] = static_cast<int32_t>(static_cast<uint32_t>(row_sums[c]) + region);
  }
}

void measure(const DeflickerPlane& plane, const Grid& grid, RowSum sum, const SampleValues& values,
             int32_t* counts, int32_t* sums) {
  for (uint32_t r = 0; r < grid.rows; ++r) {
    const uint32_t top = r * grid.region_height;
    const uint32_t rows_taken = lattice_points(top, top + grid.region_height, grid.step);
    int32_t* row_sums = sums + static_cast<size_t>(r) * grid.columns;
    clear_grid_row(plane, grid, rows_taken, counts + static_cast<size_t>(r) * grid.columns,
                   row_sums);
    for (uint32_t y = round_up(top, grid.step); y < top + grid.region_height; y += grid.step) {
      add_row(plane_row<const unsigned char>(plane, y), plane, grid, sum, values, row_sums);
    }
  }
}

// ---- Choosing the row kernel ------------------------------------------------------------------

// One region's share of a row through the table, with the clamps of the format compiled in or
// out.
template <typename Sample, bool kClampSample, bool kClampEntry>
uint32_t looked_up_sum(const void* row, uint32_t* x, uint32_t end, uint32_t step,
                       const SampleValues& v) {
  const auto* samples = static_cast<const Sample*>(row);
  if (step > 1) {
    return lookup_strided_sum<Sample, kClampSample, kClampEntry>(samples, x, end, step, v.linear,
                                                                 v.max_value);
  }
  const uint32_t sum =
      lookup_row_sum<Sample, kClampSample, kClampEntry>(samples, *x, end, v.linear, v.max_value);
  *x = end;
  return sum;
}

// One region's share of a row of samples as they are: contiguous runs vectorised (8-bit samples
// of the full depth 16 bytes at a time), subsampled ones one by one. The step is the same for
// every call of a pass, so its branch costs nothing.
template <typename Sample, bool kClampSample>
uint32_t direct_sum(const void* row, uint32_t* x, uint32_t end, uint32_t step,
                    const SampleValues& v) {
  const auto* samples = static_cast<const Sample*>(row);
  if (step > 1) return strided_row_sum<Sample, kClampSample>(samples, x, end, step, v.max_value);
  const uint32_t begin = *x;
  *x = end;
  if (sizeof(Sample) == 1 && !kClampSample) {
    return dense_row_sum8(static_cast<const uint8_t*>(row), begin, end);
  }
  return dense_row_sum<Sample, kClampSample>(samples, begin, end, v.max_value);
}

template <typename Sample, bool kClampSample>
RowSum row_kernel_of(bool lookup, bool clamp_entry) {
  if (!lookup) return direct_sum<Sample, kClampSample>;
  return clamp_entry ? looked_up_sum<Sample, kClampSample, true>
                     : looked_up_sum<Sample, kClampSample, false>;
}

template <typename Sample>
RowSum row_kernel(bool clamp_sample, bool lookup, bool clamp_entry) {
  return clamp_sample ? row_kernel_of<Sample, true>(lookup, clamp_entry)
                      : row_kernel_of<Sample, false>(lookup, clamp_entry);
}

// 8-bit samples in linear light: a table of all 256 sample values, with the sample beyond the
// depth and the entry beyond max_value clamped once here rather than at every sample.
void clamped_table8(const uint16_t* linear, uint32_t max_value, uint16_t* table) {
  for (uint32_t value = 0; value < 256; ++value) {
    const uint32_t entry = linear[value < max_value ? value : max_value];
    table[value] = static_cast<uint16_t>(entry < max_value ? entry : max_value);
  }
}

// The kernel for the plane's format, and in *values the table it looks up (table8 for 8-bit
// samples in linear light). Samples of the full width need no clamp, a narrower depth may find
// stray high bits; a 16-bit table is the caller's, and its entries need a clamp only if one of
// them is above max_value.
RowSum choose_kernel(const PlaneShape& shape, const uint16_t* linear, uint16_t* table8,
                     SampleValues* values) {
  values->max_value = shape.max_value;
  values->linear = linear;
  const bool clamp_sample = shape.depth < shape.bytes * 8;
  if (linear == nullptr) {
    return shape.bytes == 1 ? row_kernel<uint8_t>(clamp_sample, false, false)
                            : row_kernel<uint16_t>(clamp_sample, false, false);
  }
  if (shape.bytes == 1) {
    clamped_table8(linear, shape.max_value, table8);
    values->linear = table8;
    return row_kernel<uint8_t>(false, true, false);
  }
  const bool clamp_entry = !entries_within(linear, shape.max_value + 1, shape.max_value);
  return row_kernel<uint16_t>(clamp_sample, true, clamp_entry);
}

}  // namespace
}  // namespace deflicker_pipeline

extern "C" int deflicker_plane_statistics(const DeflickerPlane* plane,
                                          const DeflickerStatsGrid* grid, int32_t* counts,
                                          int32_t* sums, size_t capacity,
                                          DeflickerFrameStats* stats) {
  using namespace deflicker_pipeline;
  PlaneShape shape;
  Grid fitted;
  if (!plane_shape(plane, &shape) || grid == nullptr || counts == nullptr || sums == nullptr ||
      stats == nullptr ||
      fit_grid(plane->width, plane->height, shape.max_value, *grid, capacity, &fitted) !=
          DEFLICKER_GRID_FITS) {
    return -1;
  }
  SampleValues values;
  uint16_t table8[256];
  const RowSum kernel = choose_kernel(shape, grid->linear, table8, &values);
  measure(*plane, fitted, kernel, values, counts, sums);
  stats->regions_per_row = fitted.columns;
  stats->row_num = fitted.rows;
  stats->region_height = fitted.region_height;
  stats->counts = counts;
  stats->sums = sums;
  return 0;
}

extern "C" int deflicker_grid_problem(uint32_t width, uint32_t height, uint32_t depth,
                                      const DeflickerStatsGrid* grid, size_t capacity) {
  using namespace deflicker_pipeline;
  if (grid == nullptr || depth == 0 || depth > 16) return -1;
  Grid fitted;
  return fit_grid(width, height, (1u << depth) - 1u, *grid, capacity, &fitted);
}
