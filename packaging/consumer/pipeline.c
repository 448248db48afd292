/*
 * A pipeline in C on the installed caller-side module: one stream over the linked library (its
 * settings at their defaults but for the sensor's timing and the grid), frames of an 8-bit luma
 * plane with a stride and an interleaved chroma plane through it. Checks that the stream
 * starts, that a setting it cannot serve is refused by name, and that the frames before the
 * library's first result leave the planes as they were.
 */
#include <deflicker.h>
#include <deflicker_pipeline.h>
#include <stdio.h>
#include <string.h>

enum { kWidth = 64, kHeight = 48, kStride = 80, kFrames = 3 };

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

static int set_setting(DeflickerStreamSettings* settings, const char* name, double value) {
  return deflicker_stream_setting_set(settings, deflicker_stream_setting_named(name), value);
}

int main(void) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) luma[y * kStride + x] = luma_value(x, y);
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth; ++x) chroma[y * kStride + x] = chroma_value(x, y);
  }

  const DeflickerEntryPoints library = {deflicker_init, deflicker_process, deflicker_deinit};
  DeflickerStreamFormat format;
  memset(&format, 0, sizeof format);
  format.frame_rate = 30.0;
  format.width = kWidth;
  format.height = kHeight;
  format.bits = 8;
  DeflickerStreamSettings settings;
  deflicker_stream_settings_init(&settings);
  int failed = set_setting(&settings, "readout-time", 20000.0) != 0;
  failed |= set_setting(&settings, "exposure-time", 4000.0) != 0;
  failed |= set_setting(&settings, "mains-frequency", 55.0) != -1; /* refused, unchanged */

  /* 64 grid rows on 48 rows: refused by name. */
  DeflickerStreamProblem problem;
  failed |= deflicker_stream_create(&library, &settings, &format, &problem) != NULL;
  failed |= problem.setting == NULL || strcmp(problem.setting, "grid-rows") != 0;

  failed |= set_setting(&settings, "grid-rows", 16.0) != 0;
  failed |= set_setting(&settings, "grid-columns", 4.0) != 0;
  DeflickerStream* stream = deflicker_stream_create(&library, &settings, &format, &problem);
  if (stream == NULL) {
    printf("stream refused: %s\n", problem.text);
    return 1;
  }
  DeflickerPlane plane = {luma, kStride, kWidth, kHeight, 8, 0};
  DeflickerPlane uv = {chroma, kStride, kWidth, kHeight / 2, 8, 0};
  for (uint32_t n = 0; n < kFrames; ++n) {
    DeflickerFrameReport report;
    failed |= deflicker_stream_frame(stream, &plane, 33333u * n, &report) != 0;
    failed |= report.outcome != DEFLICKER_FRAME_WAITING;
    failed |= deflicker_stream_apply(stream, &plane, DEFLICKER_PLANE_LIGHT) != 0;
    failed |= deflicker_stream_apply(stream, &uv, DEFLICKER_PLANE_CHROMA) != 0;
  }
  failed |= deflicker_stream_frames(stream) != kFrames;
  failed |= deflicker_stream_config(stream)->line_time_us != 20000.0f / kHeight;
  failed |= !unchanged(luma, kHeight, kWidth, luma_value);
  failed |= !unchanged(chroma, kHeight / 2, kWidth, chroma_value);
  deflicker_stream_destroy(stream);
  puts(failed ? "pipeline failed" : "pipeline ok");
  return failed;
}
