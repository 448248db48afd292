// The stream: refusals at its start name the setting to change, for every reason a start fails;
// per frame it measures the light plane before any plane changes, asks the library for the
// table of the frame it applies to, and applies the table due to each frame. A library of our
// own making (entry points passed in) shows which table reaches which frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deflicker_pipeline.h"
#include "test_planes.h"
#include "tool_common/stdout_capture.h"

namespace {

using pipeline_test::TestPlane;

// ---- A library that answers each frame with gains that name the frame they are for --------------

struct Call {
  uint32_t frame_id;
  uint32_t target;
  uint64_t timestamp_us;
  int32_t first_sum;  // of region 0: what the statistics saw
};

struct FakeLibrary {
  std::vector<Call> calls;
  uint32_t refuse_frame = UINT32_MAX;  // deflicker_process refuses this frame
  int instances = 0;
  int init_status = 0;
};

FakeLibrary fake;
int fakeToken;

int32_t fakeInit(const DeflickerConfig*, DeflickerContext** handle) {
  *handle = reinterpret_cast<DeflickerContext*>(&fakeToken);
  if (fake.init_status == 0) ++fake.instances;
  return fake.init_status;
}

// The gain of every band is 1 + target / 100: a table tells which frame it was made for.
int32_t fakeProcess(DeflickerContext*, const DeflickerFrameStats* stats, uint32_t target,
                    DeflickerGainTable* out) {
  fake.calls.push_back(Call{stats->frame_id, target, stats->timestamp_us, stats->sums[0]});
  if (stats->frame_id == fake.refuse_frame) return -1;
  out->header[0] = out->header[1] = 1;
  for (float& gain : out->gain) gain = 1.0f + static_cast<float>(target) / 100.0f;
  return 0;
}

int32_t fakeDeinit(DeflickerContext*) {
  --fake.instances;
  return 0;
}

constexpr DeflickerEntryPoints kFake{fakeInit, fakeProcess, fakeDeinit};
constexpr DeflickerEntryPoints kLibrary{deflicker_init, deflicker_process, deflicker_deinit};

DeflickerStreamSettings defaults() {
  DeflickerStreamSettings settings;
  deflicker_stream_settings_init(&settings);
  return settings;
}

DeflickerStreamFormat grey(uint32_t width, uint32_t height, double fps = 30.0, uint32_t bits = 8,
                           uint32_t depth = 0) {
  DeflickerStreamFormat format{};
  format.frame_rate = fps;
  format.width = width;
  format.height = height;
  format.bits = bits;
  format.depth = depth;
  return format;
}

// ---- Starting ----------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  void (*change)(DeflickerStreamSettings& settings, DeflickerStreamFormat& format);
  const char* setting;  // the setting the refusal names; nullptr: none would help
};

const StartCase kRefusedStarts[] = {
    {"more grid rows than rows",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.grid_rows = 100; }, "grid-rows"},
    {"more regions than columns",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.grid_columns = 65; },
     "grid-columns"},
    {"a step larger than a region",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) {
       s.grid_rows = 16;
       s.grid_subsample = 5;
     },
     "grid-subsample"},
    // 16-bit samples on a coarse grid: a region of 256 x 256 x 65535 could sum beyond 2^31; the
    // stream says so, where a frame-by-frame refusal would only say the frame does not match.
    {"a region's sum beyond 2^31",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat& f) {
       f = grey(512, 512, 30.0, 16, 16);
       s.grid_rows = 2;
       s.grid_columns = 2;
     },
     "grid-rows"},
    {"a readout longer than the frame period",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.readout_us = 40000.0; },
     "readout-time"},
    {"a window the library would refuse",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.freq_resolution_hz = 0.01; },
     "freq-resolution"},
    // A million frames per second on a 64-row frame: every frame would be refused.
    {"a million frames per second",
     [](DeflickerStreamSettings&, DeflickerStreamFormat& f) { f = grey(64, 64, 1e6); },
     "freq-resolution"},
    {"a mains frequency the library does not label",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.mains_hz = 55.0; },
     "mains-frequency"},
    {"a fraction of a window",
     [](DeflickerStreamSettings& s, DeflickerStreamFormat&) { s.min_frames = 5000; }, "min-frames"},
    {"no frame rate",
     [](DeflickerStreamSettings&, DeflickerStreamFormat& f) { f.frame_rate = 0.0; }, nullptr},
    {"samples of 12 bits", [](DeflickerStreamSettings&, DeflickerStreamFormat& f) { f.bits = 12; },
     nullptr},
};

TEST(StreamStart, RefusalsNameTheSettingToChange) {
  for (const StartCase& c : kRefusedStarts) {
    DeflickerStreamSettings settings = defaults();
    DeflickerStreamFormat format = grey(64, 64);
    c.change(settings, format);
    DeflickerStreamProblem checked{};
    EXPECT_EQ(deflicker_stream_check(&settings, &format, nullptr, nullptr, &checked), -1) << c.name;
    DeflickerStreamProblem problem{};
    fake = FakeLibrary{};
    EXPECT_EQ(deflicker_stream_create(&kFake, &settings, &format, &problem), nullptr) << c.name;
    EXPECT_EQ(fake.instances, 0) << c.name << ": no instance for a stream that does not start";
    if (c.setting == nullptr) {
      EXPECT_EQ(problem.setting, nullptr) << c.name << ": " << problem.text;
    } else {
      ASSERT_NE(problem.setting, nullptr) << c.name << ": " << problem.text;
      EXPECT_STREQ(problem.setting, c.setting) << c.name;
      EXPECT_NE(std::string(problem.text).find(c.setting), std::string::npos) << problem.text;
    }
    EXPECT_STREQ(problem.text, checked.text) << c.name;
  }
}

TEST(StreamStart, ALibraryThatCannotStartIsNamedAndNothingLeaks) {
  const DeflickerStreamSettings settings = defaults();
  const DeflickerStreamFormat format = grey(64, 64);
  fake = FakeLibrary{};
  fake.init_status = -1;
  DeflickerStreamProblem problem{};
  EXPECT_EQ(deflicker_stream_create(&kFake, &settings, &format, &problem), nullptr);
  EXPECT_EQ(problem.setting, nullptr);
  EXPECT_NE(std::string(problem.text).find("deflicker_init"), std::string::npos);
  const DeflickerEntryPoints missing{fakeInit, nullptr, fakeDeinit};
  EXPECT_EQ(deflicker_stream_create(&missing, &settings, &format, &problem), nullptr);
  EXPECT_EQ(deflicker_stream_create(&kFake, nullptr, &format, nullptr), nullptr);
}

// The configuration the library gets: the sensor's timing, the light model (an explicit zero
// amplitude is a zero, not "fit it") and the detection settings.
TEST(StreamStart, ConfiguresTheLibraryFromTheSettings) {
  DeflickerStreamSettings settings = defaults();
  settings.readout_us = 24000.0;
  settings.exposure_us = 10000.0;  // one flicker period at 50 Hz mains: no banding
  settings.freq_resolution_hz = 4.0;
  settings.min_frames = 7;
  settings.result_param_count = 3;
  settings.grid_rows = 16;
  const DeflickerStreamFormat format = grey(64, 48);
  DeflickerConfig config{};
  DeflickerDetectionWindow window{};
  ASSERT_EQ(deflicker_stream_check(&settings, &format, &config, &window, nullptr), 0);
  EXPECT_EQ(config.line_time_us, 500.0f);
  EXPECT_EQ(config.frame_rate, 30.0f);
  EXPECT_EQ(config.scale_b.num, 48u);
  EXPECT_EQ(config.scale_b.den, 48u);
  EXPECT_EQ(config.freq_resolution_hz, 4.0f);
  EXPECT_EQ(config.min_frames, 7u);
  EXPECT_EQ(config.result_param_count, 3u);
  EXPECT_NEAR(config.band_amplitude, 0.0f, 1e-4f) << "whole flicker periods";
  EXPECT_NEAR(config.gain_offset, 1.0f, 1e-4f);
  DeflickerDetectionWindow direct{};
  deflicker_detection_window(&config, 48 / settings.grid_rows, &direct);
  EXPECT_EQ(window.frames, direct.frames);

  settings.exposure_us = 0.0;  // not known: the lamp's own shape
  ASSERT_EQ(deflicker_stream_check(&settings, &format, &config, nullptr, nullptr), 0);
  EXPECT_NEAR(config.band_amplitude, 0.611f, 1e-3f);
  settings.band_amplitude = 0.0;  // an explicit zero
  settings.gain_offset = 0.8;
  ASSERT_EQ(deflicker_stream_check(&settings, &format, &config, nullptr, nullptr), 0);
  EXPECT_EQ(config.band_amplitude, 0.0f);
  EXPECT_EQ(config.gain_offset, 0.8f);
  settings.readout_us = 0.0;  // one frame period
  ASSERT_EQ(deflicker_stream_check(&settings, &format, &config, nullptr, nullptr), 0);
  EXPECT_FLOAT_EQ(config.line_time_us, 1e6f / 30.0f / 48.0f);
}

// A readout of the whole frame period (the default) on a height the grid rows divide gives the
// library's row signal exactly as many samples per frame period as the grid has rows. Its single
// precision may round that to one fewer, and then it places no frame at all and publishes
// results of an empty signal: the stream must leave room for every grid row, with the line time
// of its readout.
TEST(StreamStart, AReadoutOfTheWholeFramePeriodLeavesRoomForEveryGridRow) {
  struct Case {
    uint32_t width, height, grid_rows;
    double fps;
  };
  const Case cases[] = {{64, 48, 16, 30.0},    {64, 64, 64, 30.0},   {640, 480, 16, 30.0},
                        {1280, 720, 48, 60.0}, {640, 480, 60, 30.0}, {1920, 1080, 60, 25.0}};
  for (const Case& c : cases) {
    DeflickerStreamSettings settings = defaults();
    settings.grid_rows = c.grid_rows;
    const DeflickerStreamFormat format = grey(c.width, c.height, c.fps);
    DeflickerConfig config{};
    DeflickerDetectionWindow window{};
    ASSERT_EQ(deflicker_stream_check(&settings, &format, &config, &window, nullptr), 0);
    EXPECT_GE(window.samples_per_frame, c.grid_rows) << c.width << "x" << c.height;
    const double line_time_us = 1e6 / c.fps / c.height;
    EXPECT_NEAR(config.line_time_us, line_time_us, 1e-6 * line_time_us);
  }
}

// ---- Frames
// --------------------------------------------------------------------------------------

// A stream over the fake library with 8 grid rows of 2 regions on a 16 x 8 grey frame.
struct FakeStream {
  DeflickerStream* stream = nullptr;

  explicit FakeStream(uint32_t target) {
    fake = FakeLibrary{};
    DeflickerStreamSettings settings = defaults();
    settings.grid_rows = 8;
    settings.grid_columns = 2;
    settings.band_amplitude = 0.5;
    settings.gain_offset = 0.7;
    settings.table_target = target;
    // The library's tables as they are: what reaches a frame is the fake library's own.
    settings.align_phase = 0;
    settings.guard = 0;
    settings.flatten_scene = 0;
    const DeflickerStreamFormat format = grey(16, 8);
    stream = deflicker_stream_create(&kFake, &settings, &format, nullptr);
    EXPECT_NE(stream, nullptr);
  }
  ~FakeStream() { deflicker_stream_destroy(stream); }

  // One frame of samples of 100: what the frame comes out as.
  uint32_t frame(uint64_t timestamp_us, DeflickerFrameReport* report) {
    TestPlane plane(16, 8, 8, 0);
    plane.fill([](uint32_t, uint32_t) { return 100u; });
    EXPECT_EQ(deflicker_stream_frame(stream, plane.get(), timestamp_us, report), 0);
    EXPECT_EQ(deflicker_stream_apply(stream, plane.get(), DEFLICKER_PLANE_LIGHT), 0);
    EXPECT_TRUE(plane.paddingIntact());
    return plane.at(3, 5);
  }
};

TEST(StreamFrames, SameFrameAppliesTheTableMadeForTheFrameItself) {
  FakeStream s(DEFLICKER_TABLE_SAME_FRAME);
  for (uint32_t n = 0; n < 3; ++n) {
    DeflickerFrameReport report;
    const uint32_t out = s.frame(1000 + 33333u * n, &report);
    ASSERT_EQ(fake.calls.size(), n + 1);
    EXPECT_EQ(fake.calls[n].frame_id, n);
    EXPECT_EQ(fake.calls[n].target, n);
    EXPECT_EQ(fake.calls[n].timestamp_us, 1000 + 33333u * n);
    EXPECT_EQ(fake.calls[n].first_sum, 100 * 8) << "statistics of the frame as it came";
    EXPECT_EQ(report.frame_id, n);
    EXPECT_EQ(report.applied.gain[0], 1.0f + static_cast<float>(n) / 100.0f);
    EXPECT_EQ(out, static_cast<uint32_t>(100.0 * (1.0 + n / 100.0) + 0.5)) << "frame " << n;
    EXPECT_EQ(report.outcome,
              n == 0 ? uint32_t{DEFLICKER_FRAME_WAITING} : uint32_t{DEFLICKER_FRAME_COMPENSATED});
  }
  EXPECT_EQ(deflicker_stream_frames(s.stream), 3u);
}

TEST(StreamFrames, NextFrameAppliesTheTableThePreviousFrameSetUp) {
  FakeStream s(DEFLICKER_TABLE_NEXT_FRAME);
  fake.refuse_frame = 2;
  const uint32_t expectedTarget[] = {1, 2, 3, 4};
  // Frame 0 has no table yet; frame n > 0 gets the one made at frame n - 1 for it, except after
  // the refused frame 2, whose next frame passes unchanged.
  const float expectedGain[] = {1.0f, 1.01f, 1.02f, 1.0f};
  const uint32_t expectedOutcome[] = {DEFLICKER_FRAME_WAITING, DEFLICKER_FRAME_COMPENSATED,
                                      DEFLICKER_FRAME_COMPENSATED, DEFLICKER_FRAME_REFUSED};
  for (uint32_t n = 0; n < 4; ++n) {
    DeflickerFrameReport report;
    const uint32_t out = s.frame(33333u * n, &report);
    EXPECT_EQ(fake.calls[n].target, expectedTarget[n]) << "frame " << n;
    EXPECT_EQ(report.applied.gain[64], expectedGain[n]) << "frame " << n;
    EXPECT_EQ(out, static_cast<uint32_t>(100.0f * expectedGain[n] + 0.5f)) << "frame " << n;
    EXPECT_EQ(report.outcome, expectedOutcome[n]) << "frame " << n;
    EXPECT_EQ(report.library_status, n == 2 ? -1 : 0) << "frame " << n;
  }
}

TEST(StreamFrames, APlaneOfAnotherFormatIsRefusedBeforeTheLibrarySeesIt) {
  FakeStream s(DEFLICKER_TABLE_SAME_FRAME);
  const struct {
    uint32_t width, height, bits, depth;
  } others[] = {{17, 8, 8, 0}, {16, 9, 8, 0}, {16, 8, 16, 0}, {16, 8, 8, 7}};
  for (const auto& o : others) {
    TestPlane plane(o.width, o.height, o.bits, o.depth);
    DeflickerFrameReport report;
    EXPECT_EQ(deflicker_stream_frame(s.stream, plane.get(), 0, &report), -1);
  }
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_EQ(deflicker_stream_frames(s.stream), 0u);
  EXPECT_EQ(deflicker_stream_frame(s.stream, nullptr, 0, nullptr), -1);
  EXPECT_EQ(deflicker_stream_frame(nullptr, nullptr, 0, nullptr), -1);
}

TEST(StreamFrames, TheLibraryInstanceEndsWithTheStream) {
  {
    FakeStream s(DEFLICKER_TABLE_SAME_FRAME);
    EXPECT_EQ(fake.instances, 1);
  }
  EXPECT_EQ(fake.instances, 0);
  deflicker_stream_destroy(nullptr);
}

// With the built library: a stream starts, its frames pass unchanged until the first result.
TEST(StreamFrames, FramesPassUnchangedUntilTheLibrarysFirstResult) {
  const tools::StdoutCapture quiet;  // the library's lines
  DeflickerStreamSettings settings = defaults();
  settings.grid_rows = 16;
  const DeflickerStreamFormat format = grey(64, 48);
  DeflickerStream* stream = deflicker_stream_create(&kLibrary, &settings, &format, nullptr);
  ASSERT_NE(stream, nullptr);
  TestPlane plane(64, 48, 8, 0);
  plane.fill([](uint32_t x, uint32_t y) { return 40 + x + 2 * y; });
  for (uint32_t n = 0; n < 5; ++n) {
    DeflickerFrameReport report;
    ASSERT_EQ(deflicker_stream_frame(stream, plane.get(), 33333u * n, &report), 0);
    ASSERT_EQ(deflicker_stream_apply(stream, plane.get(), DEFLICKER_PLANE_LIGHT), 0);
    EXPECT_EQ(report.outcome, uint32_t{DEFLICKER_FRAME_WAITING});
  }
  for (uint32_t y = 0; y < 48; ++y) EXPECT_EQ(plane.at(10, y), 50 + 2 * y);
  deflicker_stream_destroy(stream);
}

}  // namespace
