// Where each band reads the library's table: shifted by the phase error that the library's
// dating of statistics rows and gain bands, its fixed 0.4 rad and its whole-microsecond frame
// periods predict, for both application modes, subsampled statistics and planes whose height
// the grid or the bands do not divide; and the table read there, extended periodically at the
// flicker period beyond its ends.
#include "phase_alignment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using deflicker_pipeline::AlignmentGeometry;
using deflicker_pipeline::PhaseAlignment;

constexpr double kPhaseOffset = 0.4;     // radians the library subtracts
constexpr double kRatePerHz = 6.283e-6;  // its radians per microsecond and hertz

DeflickerConfig configOf(uint32_t rows, float line_time_us, float frame_rate) {
  DeflickerConfig config{};
  config.scale_a.num = config.scale_a.den = 1;
  config.scale_b.num = config.scale_b.den = rows;
  config.line_time_us = line_time_us;
  config.frame_rate = frame_rate;
  return config;
}

struct ShiftCase {
  const char* name;
  uint32_t rows, grid_rows, subsample, distance;
  double mains_hz;
  float line_time_us, frame_rate;
  double statistics_centre;  // mean offset of a statistics row's sampled rows, worked out by hand
};

// The lead, in microseconds of the table, of band i's source over the band itself, from the
// centres of band and statistics row and the library's offsets.
double expectedLead(const ShiftCase& c, double band_centre) {
  const double rate = static_cast<float>(c.mains_hz) * static_cast<float>(kRatePerHz);
  const double period = 1e6 / c.frame_rate;
  const double whole = std::floor(static_cast<double>(1000000.0f / c.frame_rate));
  const double dropped = c.distance * (period - whole);
  return (band_centre - c.statistics_centre) * c.line_time_us + dropped +
         static_cast<double>(static_cast<float>(kPhaseOffset)) / (2.0 * rate);
}

TEST(PhaseAlignment, BandsReadTheTableWhereTheirLightWasModelled) {
  const ShiftCase cases[] = {
      // flicker-sim's default sensor: 2-row bands, 4-row statistics rows.
      {"default", 256, 64, 1, 1, 50.0, 78.125f, 30.0f, 1.5},
      {"same frame", 256, 64, 1, 0, 50.0, 78.125f, 30.0f, 1.5},
      {"60 Hz mains", 256, 64, 1, 1, 60.0, 117.1875f, 30.0f, 1.5},
      // Statistics rows as tall as a band: only the fixed offset is left.
      {"rows as tall as bands", 256, 128, 1, 0, 50.0, 100.0f, 25.0f, 0.5},
      // Every 2nd row of 8-row statistics rows: rows 0, 2, 4, 6 (centre 3).
      {"subsampled by 2", 512, 64, 2, 0, 50.0, 50.0f, 30.0f, 3.0},
      // Every 3rd row of 6-row statistics rows: rows 0, 3 in each (centre 1.5).
      {"subsampled by 3", 768, 128, 3, 1, 50.0, 40.0f, 30.0f, 1.5},
      // 1080 rows: bands of 8 or 9 rows; 16-row statistics rows (1080 / 64), 56 rows left out.
      {"1080 rows", 1080, 64, 1, 1, 60.0, 14.0f, 60.0f, 7.5},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DeflickerConfig config = configOf(c.rows, c.line_time_us, c.frame_rate);
    const AlignmentGeometry geometry{c.rows, c.grid_rows, c.subsample, c.distance, c.mains_hz, 0.0};
    EXPECT_DOUBLE_EQ(deflicker_pipeline::statistics_row_centre(c.rows, c.grid_rows, c.subsample),
                     c.statistics_centre);
    const PhaseAlignment alignment = deflicker_pipeline::phase_alignment(geometry, config);
    const double step = c.rows / 128.0 * c.line_time_us;
    for (uint32_t band = 0; band < 128; ++band) {
      // The band's rows: those with row * 128 / rows == band.
      double sum = 0.0;
      int count = 0;
      for (uint32_t row = 0; row < c.rows; ++row) {
        if (row * 128 / c.rows == band) {
          sum += row;
          ++count;
        }
      }
      const double lead = alignment.index[band] * step - band * step;
      EXPECT_NEAR(lead, expectedLead(c, sum / count - band * c.rows / 128.0), 1e-3 * step)
          << "band " << band;
    }
  }
}

TEST(PhaseAlignment, ALibraryOfLeadingFramesIsReadEarlier) {
  const DeflickerConfig config = configOf(256, 78.125f, 30.0f);
  const AlignmentGeometry plain{256, 64, 1, 0, 50.0, 0.0};
  AlignmentGeometry leading = plain;
  leading.detected_lead = 0.1;  // the statistics handed over lead the frames' banding by 0.1 rad
  const PhaseAlignment a = deflicker_pipeline::phase_alignment(plain, config);
  const PhaseAlignment b = deflicker_pipeline::phase_alignment(leading, config);
  const double rate = 50.0f * 6.283e-6f;
  EXPECT_NEAR((a.index[10] - b.index[10]) * 2.0 * 78.125, 0.1 / (2.0 * rate), 1e-3);
}

// The library's model: 1 / (A |cos(w t + h)| + O), averaged over seven band steps as its table
// smooths it.
double modelGain(double t_us, double rate, double phase, double step) {
  double sum = 0.0;
  for (int j = -3; j <= 3; ++j) {
    sum += 1.0 / (0.6 * std::fabs(std::cos((t_us + j * step) * rate + phase)) + 0.7);
  }
  return sum / 7.0;
}

TEST(PhaseAlignment, TheTableIsReadPeriodicallyBeyondItsEnds) {
  const DeflickerConfig config = configOf(256, 117.1875f, 30.0f);  // 128 bands span 30 ms
  const AlignmentGeometry geometry{256, 64, 1, 1, 50.0, 0.0};
  const PhaseAlignment alignment = deflicker_pipeline::phase_alignment(geometry, config);
  ASSERT_TRUE(alignment.periodic);
  const double step = 2 * 117.1875;
  const double rate = 50.0f * 6.283e-6f;
  EXPECT_NEAR(alignment.period_bands, M_PI / rate / step, 1e-9);
  float table[128];
  for (int i = 0; i < 128; ++i) table[i] = static_cast<float>(modelGain(i * step, rate, 0.3, step));
  float aligned[128];
  deflicker_pipeline::align_table(alignment, table, aligned);
  int beyond = 0;
  for (int band = 0; band < 128; ++band) {
    const double x = alignment.index[band];
    if (x > 124) ++beyond;
    // Linear interpolation of the smoothed curve sampled every 8.4 degrees of the flicker.
    EXPECT_NEAR(aligned[band], modelGain(x * step, rate, 0.3, step), 0.005 * aligned[band])
        << "band " << band << " reads " << x;
  }
  EXPECT_GT(beyond, 0) << "the case must read beyond the table's end";
}

TEST(PhaseAlignment, WithoutAWholePeriodInTheTableItsEndsHold) {
  // 1 ms of readout: far less than the 10 ms flicker period.
  const DeflickerConfig config = configOf(128, 7.8125f, 30.0f);
  const PhaseAlignment alignment =
      deflicker_pipeline::phase_alignment(AlignmentGeometry{128, 64, 1, 0, 50.0, 0.0}, config);
  EXPECT_FALSE(alignment.periodic);
  float table[128];
  for (int i = 0; i < 128; ++i) table[i] = 1.0f + 0.001f * static_cast<float>(i);
  float aligned[128];
  deflicker_pipeline::align_table(alignment, table, aligned);
  EXPECT_EQ(aligned[127], table[127]);  // read beyond the end: the end's value
  const PhaseAlignment identity = deflicker_pipeline::identity_alignment();
  deflicker_pipeline::align_table(identity, table, aligned);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(aligned[i], table[i]);
}

}  // namespace
