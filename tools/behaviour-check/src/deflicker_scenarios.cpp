// Synthetic frame sequences for libdeflicker: banding of each mains frequency, every refused and
// mended path (configuration, row limit, timing plan, frames that do not fit, windows without a
// usable result) and the edges of the gain table. Then the fuzz seeds and the FFT exports.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "case_values.h"
#include "deflicker_cases.h"
#include "deflicker_instance.h"
#include "library_drivers.h"

namespace behaviour {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr uint64_t kStreamStartUs = 1000000;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// With region height 50 one statistics row spans 0.5 ms; at 30 frames per second and a 2 Hz
// resolution a window holds 30 frames of 66 samples and the FFT has 2048 points.
DeflickerConfig typicalConfig() {
  DeflickerConfig config = blankConfig();
  config.scale_a.num = config.scale_a.den = 1;
  config.scale_b.num = config.scale_b.den = 1;
  config.line_time_us = 10.0f;
  config.result_param_count = 2;
  config.frame_rate = 30.0f;
  config.min_frames = 0;
  config.freq_resolution_hz = 2.0f;
  config.band_amplitude = 0.3f;
  config.gain_offset = 1.0f;
  return config;
}

// A resolution beyond the search bound: one frame period of signal, a window of one frame, a
// detection after every second frame.
DeflickerConfig quickConfig() {
  DeflickerConfig config = typicalConfig();
  config.freq_resolution_hz = 20000.0f;
  return config;
}

enum class Content { kBanded, kZeroCounts, kZeroCountsWithSums, kNoRegions };

// The light a rolling shutter records: the mean of the row read t seconds into the stream.
struct Banding {
  double hz = 100.0;
  double phase = 0.7;
  double level = 1000.0;
  double amplitude = 300.0;

  double meanAt(double t) const {
    return level + amplitude * portableCos(2.0 * kPi * hz * t + phase);
  }
};

struct FrameShape {
  uint32_t rows = 66;
  uint32_t regions = 4;
  uint32_t regionHeight = 50;
  double rowSeconds = 0.0005;  // time between two statistics rows
  double frameSeconds = 1.0 / 30.0;
  Content content = Content::kBanded;
};

// Frame `index` of a stream: numbered `index`, one period apart, gains asked for the next frame.
FrameInput makeFrame(uint32_t index, const FrameShape& shape, const Banding& banding) {
  FrameInput frame;
  const uint64_t periodUs = static_cast<uint64_t>(shape.frameSeconds * 1e6);
  frame.stats.timestamp_us = kStreamStartUs + index * periodUs;
  frame.stats.frame_id = index;
  frame.stats.exposure_us = 10000;
  frame.stats.row_num = shape.rows;
  frame.stats.regions_per_row = shape.content == Content::kNoRegions ? 0 : shape.regions;
  frame.stats.region_height = shape.regionHeight;
  frame.target = index + 1;
  const uint32_t regions = frame.stats.regions_per_row;
  for (uint32_t r = 0; r < shape.rows; ++r) {
    const double mean = banding.meanAt(index * shape.frameSeconds + r * shape.rowSeconds);
    for (uint32_t c = 0; c < regions; ++c) {
      const int32_t count = 900 + static_cast<int32_t>((r * 7 + c * 3) % 50);
      const bool noCounts =
          shape.content == Content::kZeroCounts || shape.content == Content::kZeroCountsWithSums;
      frame.counts.push_back(noCounts ? 0 : count);
      frame.sums.push_back(shape.content == Content::kZeroCounts
                               ? 0
                               : static_cast<int32_t>(std::llround(mean * count)));
    }
  }
  return frame;
}

using FrameMaker = std::function<FrameInput(uint32_t index)>;

void runSequence(const DeflickerEntries& entries, Recorder& recorder, const DriveSettings& settings,
                 const std::string& name, const DeflickerConfig& config, uint32_t frames,
                 const FrameMaker& makeAt) {
  DeflickerInstance instance(entries, recorder, settings, "sequence/" + name);
  if (!instance.init(config)) return;
  for (uint32_t i = 0; i < frames; ++i) {
    FrameInput frame = makeAt(i);
    instance.process(frame);
  }
  instance.deinit();
}

FrameMaker banded(const FrameShape& shape, const Banding& banding) {
  return [shape, banding](uint32_t i) { return makeFrame(i, shape, banding); };
}

void recordRefusedConfigurations(const DeflickerEntries& entries, Recorder& recorder,
                                 const DriveSettings& settings) {
  const struct {
    const char* name;
    float resolution;
    float frameRate;
  } cases[] = {{"resolution-0", 0.0f, 30.0f},
               {"resolution-negative", -2.0f, 30.0f},
               {"resolution-nan", kNaN, 30.0f},
               {"resolution-inf", kInf, 30.0f},
               {"fps-0", 2.0f, 0.0f},
               {"fps-negative", 2.0f, -30.0f},
               {"fps-nan", 2.0f, kNaN},
               {"fps-inf", 2.0f, kInf},
               {"both-negative-inf", -kInf, -kInf}};
  for (const auto& c : cases) {
    DeflickerConfig config = typicalConfig();
    config.freq_resolution_hz = c.resolution;
    config.frame_rate = c.frameRate;
    DeflickerInstance instance(entries, recorder, settings, std::string("refused/") + c.name);
    if (instance.init(config)) instance.deinit();
  }
  DeflickerInstance atOnce(entries, recorder, settings, "lifecycle/init-deinit");
  if (atOnce.init(typicalConfig())) atOnce.deinit();
}

// Banding at 100, 120 and 180 Hz with the windows each configuration plans.
void recordMainsSequences(const DeflickerEntries& entries, Recorder& recorder,
                          const DriveSettings& settings) {
  runSequence(entries, recorder, settings, "mains-50hz", typicalConfig(), 70,
              banded(FrameShape{}, Banding{}));

  // Scales 2/1 and 1/2 and 15 us rows: 0.45 ms per statistics row at 25 frames per second.
  DeflickerConfig config60 = typicalConfig();
  config60.scale_a.num = 2;
  config60.scale_b.den = 2;
  config60.line_time_us = 15.0f;
  config60.frame_rate = 25.0f;
  config60.freq_resolution_hz = 4.0f;
  FrameShape shape60;
  shape60.rows = 80;
  shape60.regionHeight = 30;
  shape60.rowSeconds = 0.00045;
  shape60.frameSeconds = 0.04;
  runSequence(entries, recorder, settings, "mains-60hz", config60, 40,
              banded(shape60, Banding{120.0, -1.2, 800.0, 200.0}));

  DeflickerConfig config90 = typicalConfig();
  config90.freq_resolution_hz = 5.0f;
  config90.min_frames = 20;
  runSequence(entries, recorder, settings, "flicker-180hz-min-frames", config90, 45,
              banded(FrameShape{}, Banding{180.0, 2.5, 1200.0, 500.0}));
}

// Sampling intervals at the edge of single precision: for these line times, region heights and
// scales the interval's last step lands one ulp lower in single precision than when it is
// computed wider (about 3 % of the pairs of 1-100 us rows and 1-512 row regions do). That ulp
// moves the detected phase and, in these sequences, the gain tables after each detection.
void recordSingleUlpIntervals(const DeflickerEntries& entries, Recorder& recorder,
                              const DriveSettings& settings) {
  const struct {
    const char* name;
    float lineUs;
    uint32_t regionHeight;
    uint32_t scaleA[2];  // num, den
    uint32_t scaleB[2];
    double bandingHz;
  } cases[] = {
      {"line-10us-height-30-banding-120hz", 10.0f, 30, {1, 1}, {1, 1}, 120.0},
      {"line-10us-height-146", 10.0f, 146, {1, 1}, {1, 1}, 100.0},
      {"scaled-line-10us-height-57", 10.0f, 57, {3, 2}, {4, 5}, 100.0},
  };
  for (const auto& c : cases) {
    DeflickerConfig config = typicalConfig();
    config.line_time_us = c.lineUs;
    config.scale_a.num = c.scaleA[0];
    config.scale_a.den = c.scaleA[1];
    config.scale_b.num = c.scaleB[0];
    config.scale_b.den = c.scaleB[1];
    FrameShape shape;
    shape.regionHeight = c.regionHeight;
    shape.rowSeconds = c.regionHeight * static_cast<double>(c.lineUs) * c.scaleA[0] / c.scaleA[1] *
                       c.scaleB[0] / c.scaleB[1] * 1e-6;
    shape.rows = static_cast<uint32_t>(shape.frameSeconds / shape.rowSeconds);  // one frame period
    runSequence(entries, recorder, settings, std::string("interval-ulp/") + c.name, config, 40,
                banded(shape, Banding{c.bandingHz, 0.7, 1000.0, 300.0}));
  }
}

// Refused frames and plans, frames that are not placed, windows with no usable result.
void recordRefusedAndMendedFrames(const DeflickerEntries& entries, Recorder& recorder,
                                  const DriveSettings& settings) {
  const Banding banding;
  runSequence(entries, recorder, settings, "rows-and-unusable-windows", typicalConfig(), 100,
              [banding](uint32_t i) {
                FrameShape shape;
                if (i == 0) shape.rows = 513;  // refused: above the row limit
                if (i == 1) shape.rows = 512;  // the limit passes, but does not fit
                if (i == 5) shape.rows = 0;    // no rows: not placed
                if (i == 9) shape.rows = 67;   // one row more than a frame period
                if (i == 12) shape.content = Content::kZeroCounts;          // NaN row means
                if (i == 64) shape.content = Content::kZeroCountsWithSums;  // infinite means
                if (i == 80) shape.content = Content::kNoRegions;           // NaN row means
                return makeFrame(i, shape, banding);
              });

  // 0.01 Hz needs 100 s of signal: refused until the regions are tall enough.
  DeflickerConfig fine = typicalConfig();
  fine.freq_resolution_hz = 0.01f;
  runSequence(entries, recorder, settings, "plan-refused-then-made", fine, 8,
              [banding](uint32_t i) {
                FrameShape shape;
                if (i >= 3) shape.regionHeight = 5000;
                if (i >= 3) shape.rowSeconds = 0.05;
                if (i >= 3) shape.rows = 1;
                return makeFrame(i, shape, banding);
              });

  DeflickerConfig everyFrame = typicalConfig();
  everyFrame.line_time_us = -10.0f;  // a window of no frames: every frame hands one over
  runSequence(entries, recorder, settings, "hand-over-every-frame", everyFrame, 6,
              banded(FrameShape{}, banding));
}

// The gain table's edges, each after the quick configuration's first detections.
void recordGainTableEdges(const DeflickerEntries& entries, Recorder& recorder,
                          const DriveSettings& settings) {
  const struct {
    const char* name;
    std::function<void(DeflickerConfig&)> change;
  } models[] = {
      {"amplitude-0-offset-1", [](DeflickerConfig& c) { c.band_amplitude = 0.0f; }},
      {"amplitude-0-offset-0.25",
       [](DeflickerConfig& c) { c.band_amplitude = 0.0f, c.gain_offset = 0.25f; }},
      {"amplitude-0-offset-0",
       [](DeflickerConfig& c) { c.band_amplitude = 0.0f, c.gain_offset = 0.0f; }},
      {"offset-below-amplitude", [](DeflickerConfig& c) { c.gain_offset = -0.5f; }},
      {"band-scale-den-0", [](DeflickerConfig& c) { c.scale_b.den = 0, c.scale_a.den = 2; }},
      {"params-0", [](DeflickerConfig& c) { c.result_param_count = 0; }},
      {"params-1", [](DeflickerConfig& c) { c.result_param_count = 1; }},
      {"params-4", [](DeflickerConfig& c) { c.result_param_count = 4; }},
      {"params-huge", [](DeflickerConfig& c) { c.result_param_count = 0xFFFFFFFFu; }},
      {"fps-29.97", [](DeflickerConfig& c) { c.frame_rate = 29.97f; }},
  };
  const Banding banding;
  for (const auto& model : models) {
    DeflickerConfig config = quickConfig();
    model.change(config);
    runSequence(entries, recorder, settings, std::string("model/") + model.name, config, 5,
                banded(FrameShape{}, banding));
  }
  // Targets and timestamps: the statistics' own frame, later ones, wrapped numbers and times.
  runSequence(entries, recorder, settings, "targets-and-times", quickConfig(), 12,
              [banding](uint32_t i) {
                FrameInput frame = makeFrame(i, FrameShape{}, banding);
                const uint32_t targets[] = {0, 1, 5, 0xFFFFFFFFu};
                frame.target = i + targets[i % 4];
                if (i == 8) frame.stats.frame_id = 0xFFFFFFFFu;
                if (i == 9) frame.stats.timestamp_us = 0;
                if (i == 10) frame.stats.timestamp_us = 0xFFFFFFFFFFFFFFFFull;
                if (i == 11) frame.stats.exposure_us = 0xFFFFFFFFu;
                return frame;
              });
}

}  // namespace

void recordDeflicker(const tools::SharedLibrary& library, Recorder& recorder,
                     const DriveSettings& settings) {
  const DeflickerEntries entries(library);
  if (!entries.complete()) return;
  recordRefusedConfigurations(entries, recorder, settings);
  recordMainsSequences(entries, recorder, settings);
  recordSingleUlpIntervals(entries, recorder, settings);
  recordRefusedAndMendedFrames(entries, recorder, settings);
  recordGainTableEdges(entries, recorder, settings);
  recordDeflickerSeeds(entries, recorder, settings);
  recordFftCases(entries, recorder);
}

}  // namespace behaviour
