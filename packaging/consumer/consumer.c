/* Creates an instance, processes one frame and checks that the first table is all ones. */
#include <deflicker.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  DeflickerConfig config;
  /* Zeroing the whole config leaves every field not set below at zero. */
  memset(&config, 0, sizeof config);
  config.scale_a.num = config.scale_a.den = 1;
  config.scale_b.num = config.scale_b.den = 1;
  config.line_time_us = 10.0f;
  config.result_param_count = 2;
  config.frame_rate = 30.0f;
  config.freq_resolution_hz = 2.0f;
  config.band_amplitude = 0.5f;
  config.gain_offset = 0.5f;

  DeflickerContext* ctx = NULL;
  if (deflicker_init(&config, &ctx) != 0) return 1;

  /* One region per row over four rows, each with a count of 1 and a sum of 100, so no row differs
     from another. */
  int32_t counts[4] = {1, 1, 1, 1};
  int32_t sums[4] = {100, 100, 100, 100};
  DeflickerFrameStats stats;
  memset(&stats, 0, sizeof stats);
  stats.regions_per_row = 1;
  stats.row_num = 4;
  stats.region_height = 50;
  stats.counts = counts;
  stats.sums = sums;

  DeflickerGainTable table;
  int failed = deflicker_process(ctx, &stats, 1, &table) != 0;
  /* With equal rows, each of the DEFLICKER_GAIN_BANDS gains must be exactly 1.0f. Every check is
     combined into failed with |=, so any single mismatch makes the exit status 1. */
  for (int i = 0; i < DEFLICKER_GAIN_BANDS; ++i) failed |= table.gain[i] != 1.0f;
  failed |= table.header[0] != 1 || table.header[1] != 1;
  deflicker_deinit(ctx);
  puts(failed ? "consumer failed" : "consumer ok");
  return failed;
}
