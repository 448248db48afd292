// The library's table applied where the banding is. libdeflicker dates every sample of its row
// signal at the first sensor row of its statistics row and every gain band at its first row, and
// subtracts a fixed 0.4 rad from the phase it detects; a stream knows its own geometry, so it
// samples the library's table at the place each band's light was modelled for instead.
//
// Band i (its rows centred on row y_i) takes the table's value at index
//   x_i = ((y_i - c) * line_time + tau + 0.4 / (2 w)) / band_step,
// c being the mean offset of a statistics row's sampled rows from its first row, w the table's
// angular rate (mains * 6.283e-6 rad/us; the light's |cos| pulses at 2w), tau the part of a
// frame period the library drops when it advances whole microseconds to a later frame, and
// band_step the library's band step. Between entries the table is interpolated linearly; beyond
// its ends (and in the three entries at each end that its smoothing clamps) it is extended
// periodically at the flicker period, when the frame spans enough of one.
#pragma once

#include <stdint.h>

#include "deflicker_pipeline.h"

namespace deflicker_pipeline {

struct PhaseAlignment {
  float index[DEFLICKER_GAIN_BANDS];  // x_i: where band i reads the library's table
  double period_bands;                // the flicker period in bands of the table
  bool periodic;                      // the table's interior holds a whole period
};

struct AlignmentGeometry {
  uint32_t rows;            // the plane's rows: the rows the 128 bands span
  uint32_t grid_rows;       // statistics rows
  uint32_t subsample;       // statistics of every n-th row (1: every row)
  uint32_t frame_distance;  // 0: the table is for the frame of the statistics; 1: the next
  double mains_hz;          // the table's mains (its flicker at twice it)
  double detected_lead;     // radians by which the banding of the statistics handed to the
                            // library leads the frames' own (scene flattening), 0: none
};

// The alignment for a stream; the configuration gives the line time, the band step and the
// frame rate as the library takes them.
PhaseAlignment phase_alignment(const AlignmentGeometry& geometry, const DeflickerConfig& config);

// No alignment: every band reads its own entry.
PhaseAlignment identity_alignment();

// The library's table sampled at the alignment's indices.
void align_table(const PhaseAlignment& alignment, const float* library, float* aligned);

// The mean offset, in rows, of a statistics row's sampled rows from the row's first row:
// (h - 1) / 2 for every row when every row is sampled, else the mean over the grid.
double statistics_row_centre(uint32_t rows, uint32_t grid_rows, uint32_t subsample);

}  // namespace deflicker_pipeline
