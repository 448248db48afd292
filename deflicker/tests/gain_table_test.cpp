// The gain synthesis against a double-precision model of the banding, and its degenerate inputs.
#include "gain_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gain_model.h"

namespace {

using deflicker_test::GainModelInput;

struct GainCall {
  uint32_t num = 1;
  uint32_t den = 1;
  float line_time_us = 1280.0f;  // bands 10 us apart
  uint64_t frame_time_us = 0;
  uint64_t ref_time_us = 0;
  uint32_t exposure_us = 0;
  uint32_t frame_distance = 0;
  float phase = 0.0f;
  float mains_hz = 50.0f;
  float frame_rate = 30.0f;
  float amplitude = 0.5f;
  float offset = 1.0f;

  // The statistics' frame number sits just below the wrap, so the target frame's number wraps
  // for a distance of 2 or more.
  std::array<float, 128> run() const {
    DeflickerConfig config = {};
    config.scale_b.num = num;
    config.scale_b.den = den;
    config.line_time_us = line_time_us;
    config.frame_rate = frame_rate;
    config.band_amplitude = amplitude;
    config.gain_offset = offset;
    deflicker::ResultSnapshot result = {};
    result.mains_hz = mains_hz;
    result.result_params[1] = phase;
    result.ref_timestamp_us = ref_time_us;
    DeflickerFrameStats stats = {};
    stats.timestamp_us = frame_time_us;
    stats.frame_id = 0xFFFFFFFEu;
    stats.exposure_us = exposure_us;
    std::array<float, 128> gain;
    gain.fill(-7.0f);
    deflicker::build_gain_table(config, result, stats, stats.frame_id + frame_distance,
                                gain.data());
    return gain;
  }

  GainModelInput model() const {
    const float step = static_cast<float>(num) * (line_time_us / 128.0f);
    return {step,     frame_time_us, ref_time_us, frame_distance, phase,
            mains_hz, frame_rate,    amplitude,   offset};
  }
};

struct ModelCase {
  const char* name;
  GainCall call;
};

GainCall timedCall() {
  GainCall call;
  call.frame_time_us = 5000000;
  call.ref_time_us = 4000000;
  call.exposure_us = 10001;
  call.frame_distance = 2;
  call.phase = -1.3f;
  return call;
}

const ModelCase kModelCases[] = {
    // 1 s after the reference and two periods ahead: 1066666 us, whatever the exposure.
    {"time_base_with_distance", timedCall()},
    {"bands_spanning_ten_flicker_periods",
     [] {
       GainCall call = timedCall();
       call.num = 1000;
       call.line_time_us = 100.0f;
       return call;
     }()},
    {"sixty_hertz_mains",
     [] {
       GainCall call = timedCall();
       call.mains_hz = 60.0f;
       call.phase = 2.9f;
       return call;
     }()},
    // Band starts 10.4 us apart round half up: 0, 10, 21, 31, ...; at 5 kHz a microsecond shows.
    {"band_offsets_round_half_up",
     [] {
       GainCall call;
       call.line_time_us = 1331.2f;
       call.mains_hz = 5000.0f;
       return call;
     }()},
};

TEST(GainTable, FollowsTheBandingModel) {
  for (const ModelCase& c : kModelCases) {
    SCOPED_TRACE(c.name);
    const std::array<float, 128> gain = c.call.run();
    const std::array<double, 128> expected = deflicker_test::modelGains(c.call.model());
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(gain[i], expected[i], 1e-4) << "band " << i;
  }
}

// The phase was measured on row means that integrate over the exposure, so the exposure delay is
// in it already: the exposure must not move the bands a second time.
TEST(GainTable, ExposureDoesNotShiftTheBands) {
  GainCall withoutExposure = timedCall();
  withoutExposure.exposure_us = 0;
  const std::array<float, 128> reference = withoutExposure.run();
  for (uint32_t exposure : {1000u, 4000u, 10001u, 0xFFFFFFFFu}) {
    GainCall call = timedCall();
    call.exposure_us = exposure;
    EXPECT_EQ(call.run(), reference) << exposure;
  }
}

TEST(GainTable, ModelBandOffsetsRoundHalfUp) {
  const double step = static_cast<double>(1331.2f / 128.0f);
  EXPECT_EQ(deflicker_test::modelBandOffset(1, step), 10u);
  EXPECT_EQ(deflicker_test::modelBandOffset(2, step), 21u);
  EXPECT_EQ(deflicker_test::modelBandOffset(3, step), 31u);
}

struct FlatCase {
  const char* name;
  float amplitude;
  float offset;
  float gain;
};

// Without banding every band gets the same raw gain: the reciprocal of the offset, capped at 2
// (an infinite reciprocal included), with no lower bound.
const FlatCase kFlatCases[] = {
    {"unity", 0.0f, 1.0f, 1.0f},
    {"capped", 0.0f, 0.25f, 2.0f},
    {"infinite_reciprocal_capped", 0.0f, 0.0f, 2.0f},
    {"negative_passes", 0.0f, -0.5f, -2.0f},
};

TEST(GainTable, FlatLightGivesOneGainEverywhere) {
  for (const FlatCase& c : kFlatCases) {
    SCOPED_TRACE(c.name);
    GainCall call = timedCall();
    call.amplitude = c.amplitude;
    call.offset = c.offset;
    for (float gain : call.run()) EXPECT_EQ(gain, c.gain);
  }
}

TEST(GainTable, NegativeGainsBelowTheOffsetPassUnchanged) {
  GainCall call = timedCall();
  call.offset = -1.0f;
  const std::array<float, 128> gain = call.run();
  const std::array<double, 128> expected = deflicker_test::modelGains(call.model());
  for (int i = 0; i < 128; ++i) {
    EXPECT_LT(gain[i], -1.0f);
    EXPECT_NEAR(gain[i], expected[i], 1e-4);
  }
}

// A zero denominator makes the band step NaN: every band starts at the frame's time base.
TEST(GainTable, ZeroDenominatorPutsEveryBandAtTheSameTime) {
  GainCall call = timedCall();
  call.den = 0;
  const std::array<float, 128> gain = call.run();
  for (float g : gain) EXPECT_EQ(g, gain[0]);
  GainModelInput model = call.model();
  model.band_step_us = 0.0;
  EXPECT_NEAR(gain[0], deflicker_test::modelGains(model)[0], 1e-4);
}

TEST(GainTable, NanPhaseIsCappedEverywhere) {
  GainCall call = timedCall();
  call.phase = NAN;
  for (float gain : call.run()) EXPECT_EQ(gain, 2.0f);
}

}  // namespace
