// The configuration from sensor timing: every field the library reads, the bytes it does not
// read left zero, the line time from the readout, and the timings that cannot be a sensor's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "deflicker_pipeline.h"

namespace {

// The light model handed to every call below; its two values come back as the config's
// band_amplitude and gain_offset rounded to float, so 0.444 is compared as 0.444f.
const DeflickerLightModel kModel{0.444, 0.717};

TEST(ConfigFromTiming, FillsEveryFieldTheLibraryReads) {
  // Each case gives a timing and the line time and scale_b denominator it must produce; a zero
  // last timing field leaves the denominator at the sensor rows, while 1080 statistics rows over
  // 2160 sensor rows give 2160/1080.
  struct Case {
    const char* name;
    DeflickerSensorTiming timing;
    float line_time_us;
    uint32_t scale_b_den;
  };
  // Worked line times: a readout of 20000 us over 256 rows is 78.125 us per row, 40000 us over
  // 1000 rows is 40 us and exactly the 25 fps frame period, and a given line time of 10 us is used
  // though the readout would give 78.125.
  const Case cases[] = {
      {"line time given", {30.0, 78.125, 0.0, 256, 0}, 78.125f, 256},
      {"line time from the readout", {30.0, 0.0, 20000.0, 256, 0}, 78.125f, 256},
      {"line time wins over the readout", {30.0, 10.0, 20000.0, 256, 0}, 10.0f, 256},
      {"statistics on an image of half the rows", {60.0, 7.5, 0.0, 2160, 1080}, 7.5f, 1080},
      {"readout of the whole frame period", {25.0, 0.0, 40000.0, 1000, 0}, 40.0f, 1000},
  };
  for (const Case& c : cases) {
    DeflickerConfig config;
    // Filling with 0xEE first means the reserved bytes checked below read zero only if the call
    // clears them itself.
    memset(&config, 0xEE, sizeof config);
    ASSERT_EQ(deflicker_config_from_timing(&c.timing, &kModel, &config), 0) << c.name;
    EXPECT_EQ(config.scale_a.num, 1u) << c.name;
    EXPECT_EQ(config.scale_a.den, 1u) << c.name;
    EXPECT_EQ(config.scale_b.num, c.timing.sensor_rows) << c.name;
    EXPECT_EQ(config.scale_b.den, c.scale_b_den) << c.name;
    EXPECT_EQ(config.line_time_us, c.line_time_us) << c.name;
    EXPECT_EQ(config.frame_rate, static_cast<float>(c.timing.frame_rate)) << c.name;
    EXPECT_EQ(config.band_amplitude, 0.444f) << c.name;
    EXPECT_EQ(config.gain_offset, 0.717f) << c.name;
    EXPECT_EQ(config.freq_resolution_hz, 2.0f) << c.name;
    EXPECT_EQ(config.min_frames, 2u) << c.name;
    EXPECT_EQ(config.result_param_count, 2u) << c.name;
    // The caller's bytes are zero, not what was there.
    EXPECT_EQ(config.reserved108[0], 0) << c.name;
    EXPECT_EQ(config.reserved212[507], 0) << c.name;
    EXPECT_EQ(config.scale_b.reserved32[3], 0u) << c.name;
  }
}

TEST(ConfigFromTiming, RefusesTimingsNoSensorHasAndWritesNothing) {
  struct Case {
    const char* name;
    DeflickerSensorTiming timing;
    DeflickerLightModel model;
  };
  // The readout case is 400 us per row over 100 rows, 40000 us, longer than the 33333 us frame
  // period at 30 fps.
  const Case cases[] = {
      {"no frame rate", {0.0, 10.0, 0.0, 100, 0}, kModel},
      {"negative frame rate", {-30.0, 10.0, 0.0, 100, 0}, kModel},
      {"frame rate not a number", {NAN, 10.0, 0.0, 100, 0}, kModel},
      {"frame rate beyond a float", {1e300, 10.0, 0.0, 100, 0}, kModel},
      {"no rows", {30.0, 10.0, 0.0, 0, 0}, kModel},
      {"no line time and no readout", {30.0, 0.0, 0.0, 100, 0}, kModel},
      {"negative readout", {30.0, 0.0, -5.0, 100, 0}, kModel},
      {"line time not a number", {30.0, NAN, 1000.0, 100, 0}, kModel},
      {"readout longer than the frame period", {30.0, 400.0, 0.0, 100, 0}, kModel},
      {"amplitude not a number", {30.0, 10.0, 0.0, 100, 0}, {NAN, 0.7}},
      {"offset beyond a float", {30.0, 10.0, 0.0, 100, 0}, {0.4, 1e300}},
  };
  for (const Case& c : cases) {
    DeflickerConfig config;
    memset(&config, 0xEE, sizeof config);
    EXPECT_EQ(deflicker_config_from_timing(&c.timing, &c.model, &config), -1) << c.name;
    // 0xEE still in the first reserved byte after a refusal shows the config was not touched, not
    // even cleared.
    EXPECT_EQ(config.reserved108[0], 0xEE) << c.name;
  }
  DeflickerConfig config;
  const DeflickerSensorTiming timing{30.0, 10.0, 0.0, 100, 0};
  EXPECT_EQ(deflicker_config_from_timing(nullptr, &kModel, &config), -1);
  EXPECT_EQ(deflicker_config_from_timing(&timing, nullptr, &config), -1);
  EXPECT_EQ(deflicker_config_from_timing(&timing, &kModel, nullptr), -1);
}

}  // namespace
