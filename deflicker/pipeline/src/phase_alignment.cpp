// Where each band reads the library's table, and the table resampled there.
#include "phase_alignment.h"

#include <math.h>

#include "sampled_rows.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

constexpr int kBands = DEFLICKER_GAIN_BANDS;
// The library's own constants: its published phase is the detected one less 0.4 rad, its
// angular rate per microsecond and hertz is 6.283e-6 (single precision), its band step is the
// line time over 128 scaled by scale_b.
constexpr double kPublishedPhaseOffset = static_cast<double>(0.4f);
constexpr float kRadiansPerMicrosecondHz = 6.283e-6f;
constexpr float kInverseBands = 0.0078125f;
// The table's smoothing averages seven entries, clamped at its ends: the three entries at
// each end are not the model's.
constexpr int kClampedEntries = 3;
constexpr int kFirstInterior = kClampedEntries;
constexpr int kLastInterior = kBands - 1 - kClampedEntries;

float library_band_step(const DeflickerConfig& config) {
  const float num = static_cast<float>(config.scale_b.num);
  const float den = static_cast<float>(config.scale_b.den);
  return (num / den * den) * (config.line_time_us * kInverseBands);
}

// What the library drops of each frame period when it advances to a later frame: whole
// microseconds of 1e6 / frame_rate (single precision).
double dropped_period_us(const DeflickerConfig& config, uint32_t frame_distance) {
  const float period = 1000000.0f / config.frame_rate;
  const double whole = static_cast<double>(saturate_to<uint64_t>(period));
  return frame_distance * (1e6 / static_cast<double>(config.frame_rate) - whole);
}

// The centre of the rows that band `band` covers (row * 128 / rows == band), or -1 for a band
// without rows.
double band_centre(uint32_t band, uint32_t rows) {
  const uint64_t first = (static_cast<uint64_t>(band) * rows + kBands - 1) / kBands;
  const uint64_t past = (static_cast<uint64_t>(band + 1) * rows + kBands - 1) / kBands;
  if (past <= first) return -1.0;
  return 0.5 * static_cast<double>(first + past - 1);
}

double interpolated(const float* table, double x) {
  const int below = static_cast<int>(floor(x));
  if (below < 0) return table[0];
  if (below >= kBands - 1) return table[kBands - 1];
  const double fraction = x - below;
  return table[below] + fraction * (static_cast<double>(table[below + 1]) - table[below]);
}

// Index x moved by whole periods into the table's interior, where the model's own values are.
double into_interior(double x, double period) {
  if (x >= kFirstInterior && x <= kLastInterior) return x;
  const double turns = floor((x - kFirstInterior) / period);
  return x - turns * period;
}

}  // namespace

double statistics_row_centre(uint32_t rows, uint32_t grid_rows, uint32_t subsample) {
  const uint32_t height = rows / grid_rows;
  double sum = 0.0;
  for (uint32_t r = 0; r < grid_rows; ++r) {
    const uint32_t top = r * height;
    double offsets = 0.0;
    uint32_t sampled = 0;
    for_sampled_rows(top, height, subsample, [&](uint32_t y) {
      offsets += y - top;
      ++sampled;
    });
    sum += sampled > 0 ? offsets / sampled : 0.0;
  }
  return sum / grid_rows;
}

PhaseAlignment identity_alignment() {
  PhaseAlignment alignment;
  for (int band = 0; band < kBands; ++band) alignment.index[band] = static_cast<float>(band);
  alignment.period_bands = 0.0;
  alignment.periodic = false;
  return alignment;
}

PhaseAlignment phase_alignment(const AlignmentGeometry& geometry, const DeflickerConfig& config) {
  PhaseAlignment alignment = identity_alignment();
  const double step_us = library_band_step(config);
  const double line_us = config.line_time_us;
  const double rate = static_cast<double>(static_cast<float>(geometry.mains_hz) *
                                          kRadiansPerMicrosecondHz);  // per microsecond
  if (!(step_us > 0.0) || !(rate > 0.0) || geometry.grid_rows == 0) return alignment;
  const double centre =
      statistics_row_centre(geometry.rows, geometry.grid_rows, geometry.subsample);
  const double lead_us = dropped_period_us(config, geometry.frame_distance) +
                         (kPublishedPhaseOffset - geometry.detected_lead) / (2.0 * rate);
  for (uint32_t band = 0; band < kBands; ++band) {
    const double row = band_centre(band, geometry.rows);
    if (row < 0.0) continue;
    alignment.index[band] = static_cast<float>(((row - centre) * line_us + lead_us) / step_us);
  }
  // |cos| repeats every pi / w microseconds.
  alignment.period_bands = M_PI / rate / step_us;
  alignment.periodic = alignment.period_bands <= kLastInterior - kFirstInterior;
  return alignment;
}

void align_table(const PhaseAlignment& alignment, const float* library, float* aligned) {
  for (int band = 0; band < kBands; ++band) {
    double x = alignment.index[band];
    if (alignment.periodic) x = into_interior(x, alignment.period_bands);
    aligned[band] = static_cast<float>(interpolated(library, x));
  }
}

}  // namespace deflicker_pipeline
