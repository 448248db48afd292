/*
 * A pipeline in C on the installed caller-side module: the configuration from the sensor's
 * timing and the exposure fit, statistics of an 8-bit luma plane with a stride, one frame through
 * the library, and the table applied to the luma plane and an interleaved chroma plane. Checks
 * that each step succeeds and that the first table, all ones, leaves the planes as they were.
 */
#include <deflicker.h>
#include <deflicker_pipeline.h>
#include <stdio.h>
#include <string.h>

enum { kWidth = 64, kHeight = 48, kStride = 80, kRows = 16, kColumns = 4 };

static uint8_t luma[kHeight * kStride];
static uint8_t chroma[kHeight / 2 * kStride];

static int unchanged(const uint8_t* plane, int rows, int width, uint8_t (*value)(int, int)) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      if (plane[y * kStride + x] != value(x, y)) return 0;
    }
  }
  return 1;
}

static uint8_t luma_value(int x, int y) {
  return (uint8_t)(40 + x + 2 * y);
}

static uint8_t chroma_value(int x, int y) {
  return (uint8_t)(100 + (x + y) % 56);
}

int main(void) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) luma[y * kStride + x] = luma_value(x, y);
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth; ++x) chroma[y * kStride + x] = chroma_value(x, y);
  }

  const DeflickerLamp lamp = {50.0, 0.5, 0.0};
  DeflickerLightModel light;
  DeflickerSensorTiming timing;
  memset(&timing, 0, sizeof timing);
  timing.frame_rate = 30.0;
  timing.readout_us = 20000.0;
  timing.sensor_rows = kHeight;
  DeflickerConfig config;
  int failed = deflicker_light_model_exposure(&lamp, 4000.0, &light) != 0;
  failed |= deflicker_config_from_timing(&timing, &light, &config) != 0;

  DeflickerPlane plane = {luma, kStride, kWidth, kHeight, 8, 0};
  DeflickerPlane uv = {chroma, kStride, kWidth, kHeight / 2, 8, 0};
  const DeflickerStatsGrid grid = {kRows, kColumns, 1, NULL};
  int32_t counts[kRows * kColumns];
  int32_t sums[kRows * kColumns];
  DeflickerFrameStats stats;
  memset(&stats, 0, sizeof stats);
  stats.exposure_us = 4000;
  failed |= deflicker_plane_statistics(&plane, &grid, counts, sums, kRows * kColumns, &stats) != 0;
  failed |= stats.region_height != kHeight / kRows || counts[0] != (kHeight / kRows) * 16;

  DeflickerContext* ctx = NULL;
  DeflickerGainTable table;
  const DeflickerApplierSetup setup = {8, 0, NULL};
  DeflickerApplier* applier = deflicker_applier_create(&setup);
  failed |= applier == NULL;
  if (!failed && deflicker_init(&config, &ctx) == 0) {
    failed |= deflicker_process(ctx, &stats, 1, &table) != 0;
    failed |= deflicker_applier_prepare(applier, &table) != 0;
    failed |= deflicker_applier_apply(applier, &plane, DEFLICKER_PLANE_LIGHT) != 0;
    failed |= deflicker_applier_apply(applier, &uv, DEFLICKER_PLANE_CHROMA) != 0;
    failed |= !unchanged(luma, kHeight, kWidth, luma_value);
    failed |= !unchanged(chroma, kHeight / 2, kWidth, chroma_value);
    deflicker_deinit(ctx);
  } else {
    failed = 1;
  }
  deflicker_applier_destroy(applier);
  puts(failed ? "pipeline failed" : "pipeline ok");
  return failed;
}
