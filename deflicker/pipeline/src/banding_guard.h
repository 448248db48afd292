// The guard: a table from the library is applied only while the frames show that it reduces the
// banding, so that a wrong detection (another peak, the wrong flicker frequency for the mains, no
// flicker at all) never makes a picture worse.
//
// The evidence is the banding of the frame's own row profile at the flicker frequency (twice the
// mains): the component of the rows' log mean light at that frequency, fitted over the rows'
// times. Where the banding moves from frame to frame (the flicker is not a whole multiple of the
// frame rate), a slowly averaged profile of the rows holds the scene and little of the banding,
// and the frame's profile less that average is the banding alone (its known share restored).
// Where it stands still, that average holds the banding too, and the frame's own profile,
// cleared of a straight trend, is judged as it is; a scene's row texture of about the flicker's
// period would pass for banding there, so the profile must also show the component at twice the
// flicker frequency that the lamp's pulses, integrated over the exposure, put beside the one the
// table cancels (a rectified sine is strong there; a row texture of one period is not), unless
// the table explains the component at the flicker frequency almost exactly, in phase and in the
// depth the light model predicts, which a texture would match only by a coincidence of both.
// There the table must also leave at most a tenth of the energy at the flicker frequency,
// against a quarter where the banding moves. The table's own
// components on the same rows are what applying it would add: a table is applied while the
// banding with it is at most half the banding without it, on average over the last frames and
// on the frame itself.
//
// Before any of that, a table whose period is not the flicker of the configured mains (the
// library labels any low peak 100 Hz, so under 60 Hz mains a 100 Hz table is wrong) is refused.
#pragma once

#include <stdint.h>

#include "banding_motion.h"
#include "deflicker_pipeline.h"

namespace deflicker_pipeline {

struct GuardGeometry {
  uint32_t rows;        // plane rows (the 128 bands span them)
  uint32_t grid_rows;   // statistics rows
  uint32_t subsample;   // statistics of every n-th row
  double line_time_us;  // as the library takes it
  double band_step_us;  // the library's band step
  double mains_hz;      // the configured mains
  double frame_rate;    // frames per second
  double lamp_depth;    // the lamps' depth of modulation
  double exposure_us;   // the rows' exposure, 0: not known
};

struct BandingGuard {
  GuardGeometry geometry;
  double omega;                            // radians per microsecond of the flicker
  bool moving;                             // the banding moves between frames
  Phasor moving_share;                     // of a frame's banding left beside the average
  bool blind;                              // a frame spans too little of a period
  double row_time[DEFLICKER_ROW_NUM_MAX];  // centre of each statistics row, microseconds
  double scene[DEFLICKER_ROW_NUM_MAX];     // slowly averaged log row means
  uint32_t scene_frames;
  double banding_energy;          // averaged |banding|^2 without the table
  double residual_energy;         // and with it
  Phasor light_first;             // the log light a row records, at the flicker
  Phasor light_second;            // frequency and at twice it (standing banding)
  double second_energy;           // averaged |expected banding at twice the flicker
  double second_residual_energy;  // frequency|^2, and |seen - expected|^2
  double held_share;              // averaged share of the table the banding holds
  double table_energy;            // averaged |table|^2
  double strength;                // the table's strength (moving banding)
  uint32_t judged;                // frames judged since the guard last started over
  uint32_t state;                 // DeflickerGuardState
  uint32_t held;                  // frames whose table from a result was held back
};

void banding_guard_start(BandingGuard* guard, const GuardGeometry& geometry);

// One frame: its statistics (as they came), and the table due to it (aligned, or all ones when
// there is no result). Returns whether the table is to be applied; where the banding moves, the
// table is then given the strength the frames show (each gain to that power).
bool banding_guard_frame(BandingGuard* guard, const DeflickerFrameStats& stats,
                         DeflickerGainTable* table, bool from_result);

}  // namespace deflicker_pipeline
