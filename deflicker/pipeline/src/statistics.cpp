// Region statistics of a plane: one pass over the rows of each grid row, every row summed
// region by region into 32-bit accumulators (the sum bound is checked before the pass).
#include "plane_shape.h"

namespace deflicker_pipeline {
namespace {

constexpr uint64_t kSumLimit = uint64_t{1} << 31;

struct Grid {
  uint32_t rows;           // R
  uint32_t columns;        // C
  uint32_t step;           // subsampling step, at least 1
  uint32_t region_height;  // plane rows per grid row
};

uint32_t region_edge(uint32_t region, uint32_t columns, uint32_t width) {
  return static_cast<uint32_t>(static_cast<uint64_t>(region) * width / columns);
}

// Multiples of `step` in [begin, end).
uint32_t lattice_points(uint32_t begin, uint32_t end, uint32_t step) {
  const uint32_t first = (begin + step - 1) / step;
  const uint32_t past = (end + step - 1) / step;
  return past - first;
}

uint32_t round_up(uint32_t value, uint32_t step) {
  return (value + step - 1) / step * step;
}

bool grid_fits(const DeflickerPlane& plane, const PlaneShape& shape, const DeflickerStatsGrid& in,
               size_t capacity, Grid* grid) {
  grid->rows = in.rows;
  grid->columns = in.columns;
  grid->step = in.subsample > 1 ? in.subsample : 1;
  if (grid->rows == 0 || grid->rows > DEFLICKER_ROW_NUM_MAX || grid->rows > plane.height) {
    return false;
  }
  if (grid->columns == 0 || grid->columns > plane.width) return false;
  if (static_cast<uint64_t>(grid->rows) * grid->columns > capacity) return false;
  grid->region_height = plane.height / grid->rows;
  const uint32_t narrowest = plane.width / grid->columns;
  if (grid->region_height < grid->step || narrowest < grid->step) return false;
  // The widest region holds at most ceil(width / C) columns, and so at most that many lattice
  // points per row; every sample counts at most max_value.
  const uint64_t widest = (plane.width + grid->columns - 1) / grid->columns;
  const uint64_t samples =
      static_cast<uint64_t>((grid->region_height + grid->step - 1) / grid->step) *
      ((widest + grid->step - 1) / grid->step);
  return samples * shape.max_value < kSumLimit;
}

template <typename Sample, bool kClamp, bool kLinear>
uint32_t region_row_sum(const Sample* row, uint32_t begin, uint32_t end, uint32_t step,
                        uint32_t max_value, const uint16_t* linear) {
  uint32_t sum = 0;
  for (uint32_t x = begin; x < end; x += step) {
    uint32_t value = row[x];
    if (kClamp) value = value < max_value ? value : max_value;
    if (kLinear) {
      value = linear[value];
      value = value < max_value ? value : max_value;
    }
    sum += value;
  }
  return sum;
}

// Without subsampling the inner loop is contiguous, so the compiler vectorises it.
template <typename Sample, bool kClamp>
uint32_t region_row_sum_dense(const Sample* row, uint32_t begin, uint32_t end, uint32_t max_value) {
  uint32_t sum = 0;
  for (uint32_t x = begin; x < end; ++x) {
    uint32_t value = row[x];
    if (kClamp) value = value < max_value ? value : max_value;
    sum += value;
  }
  return sum;
}

template <typename Sample, bool kClamp, bool kLinear>
void measure(const DeflickerPlane& plane, const PlaneShape& shape, const Grid& grid,
             const uint16_t* linear, int32_t* counts, int32_t* sums) {
  for (uint32_t r = 0; r < grid.rows; ++r) {
    const uint32_t top = r * grid.region_height;
    const uint32_t rows_taken = lattice_points(top, top + grid.region_height, grid.step);
    int32_t* row_sums = sums + static_cast<size_t>(r) * grid.columns;
    int32_t* row_counts = counts + static_cast<size_t>(r) * grid.columns;
    for (uint32_t c = 0; c < grid.columns; ++c) {
      const uint32_t left = region_edge(c, grid.columns, plane.width);
      const uint32_t right = region_edge(c + 1, grid.columns, plane.width);
      row_counts[c] = static_cast<int32_t>(rows_taken * lattice_points(left, right, grid.step));
      row_sums[c] = 0;
    }
    for (uint32_t y = round_up(top, grid.step); y < top + grid.region_height; y += grid.step) {
      const Sample* row = plane_row<const Sample>(plane, y);
      for (uint32_t c = 0; c < grid.columns; ++c) {
        const uint32_t left = region_edge(c, grid.columns, plane.width);
        const uint32_t right = region_edge(c + 1, grid.columns, plane.width);
        const uint32_t sum =
            (!kLinear && grid.step == 1)
                ? region_row_sum_dense<Sample, kClamp>(row, left, right, shape.max_value)
                : region_row_sum<Sample, kClamp, kLinear>(row, round_up(left, grid.step), right,
                                                          grid.step, shape.max_value, linear);
        row_sums[c] = static_cast<int32_t>(static_cast<uint32_t>(row_sums[c]) + sum);
      }
    }
  }
}

template <typename Sample>
void measure_samples(const DeflickerPlane& plane, const PlaneShape& shape, const Grid& grid,
                     const uint16_t* linear, int32_t* counts, int32_t* sums) {
  // Samples of the full width need no clamp; a narrower depth may find stray high bits.
  const bool clamp = shape.depth < sizeof(Sample) * 8;
  if (linear != nullptr) {
    measure<Sample, true, true>(plane, shape, grid, linear, counts, sums);
  } else if (clamp) {
    measure<Sample, true, false>(plane, shape, grid, linear, counts, sums);
  } else {
    measure<Sample, false, false>(plane, shape, grid, linear, counts, sums);
  }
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
      stats == nullptr || !grid_fits(*plane, shape, *grid, capacity, &fitted)) {
    return -1;
  }
  if (shape.bytes == 1) {
    measure_samples<uint8_t>(*plane, shape, fitted, grid->linear, counts, sums);
  } else {
    measure_samples<uint16_t>(*plane, shape, fitted, grid->linear, counts, sums);
  }
  stats->regions_per_row = fitted.columns;
  stats->row_num = fitted.rows;
  stats->region_height = fitted.region_height;
  stats->counts = counts;
  stats->sums = sums;
  return 0;
}
