// libdeflicker through its public interface, as the image pipeline drives it: creation and
// destruction, refused frames and plans with their messages, and whole detections of synthetic
// banding reflected in later gain tables.
#include <deflicker.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "gain_model.h"
#include "test_support.h"

namespace {

using deflicker_test::allOnes;
using deflicker_test::Banding;
using deflicker_test::eventually;
using deflicker_test::finishesWithin;
using deflicker_test::Frame;
using deflicker_test::makeConfig;
using tools::StdoutCapture;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

#if defined(__aarch64__)
constexpr const char* kAllocationLine = "trying to allocate size 1055744\n";
#else
// glibc's mutex is 8 bytes smaller on x86_64.
constexpr const char* kAllocationLine = "trying to allocate size 1055736\n";
#endif

bool deinitWithin(DeflickerContext* ctx) {
  int32_t rc = -1;
  const bool returned = finishesWithin([ctx, &rc] { rc = deflicker_deinit(ctx); });
  return returned && rc == 0;
}

TEST(Lifecycle, InitThenDeinitAtOnce) {
  const size_t threadsBefore = deflicker_test::settledThreadCount();
  const DeflickerConfig config = makeConfig();
  DeflickerContext* ctx = nullptr;
  {
    StdoutCapture out;
    ASSERT_EQ(deflicker_init(&config, &ctx), 0);
    EXPECT_EQ(out.text(), kAllocationLine);
  }
  EXPECT_TRUE(deflicker_test::threadCountBecomes(threadsBefore + 1));
  ASSERT_TRUE(deinitWithin(ctx));
  EXPECT_TRUE(deflicker_test::threadCountBecomes(threadsBefore));
}

TEST(Lifecycle, ConfigurationIsCopied) {
  auto* config = static_cast<DeflickerConfig*>(std::malloc(sizeof(DeflickerConfig)));
  *config = makeConfig();
  DeflickerContext* ctx = nullptr;
  ASSERT_EQ(deflicker_init(config, &ctx), 0);
  std::memset(config, 0xff, sizeof *config);
  std::free(config);

  Frame frame(66);
  DeflickerGainTable table;
  EXPECT_EQ(deflicker_process(ctx, frame.stats(), 0, &table), 0);
  EXPECT_TRUE(allOnes(table));
  ASSERT_TRUE(deinitWithin(ctx));
}

// Without a positive, finite resolution and frame rate the observation time has no end or no
// meaning: such a configuration is refused with one line, and nothing is left behind.
TEST(Lifecycle, RefusesTimingThatIsNotPositiveAndFinite) {
  const struct {
    float freq_resolution_hz;
    float frame_rate;
  } cases[] = {{0.0f, 30.0f},  {-2.0f, 30.0f}, {kNaN, 30.0f}, {kInf, 30.0f}, {2.0f, 0.0f},
               {2.0f, -30.0f}, {2.0f, kNaN},   {2.0f, kInf},  {-kInf, -kInf}};
  const size_t threadsBefore = deflicker_test::settledThreadCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.freq_resolution_hz) + " Hz at " + std::to_string(c.frame_rate));
    DeflickerConfig config = makeConfig(c.freq_resolution_hz);
    config.frame_rate = c.frame_rate;
    auto* const untouched = reinterpret_cast<DeflickerContext*>(0x1234);
    DeflickerContext* ctx = untouched;
    StdoutCapture out;
    EXPECT_EQ(deflicker_init(&config, &ctx), -1);
    const std::string text = out.text();
    EXPECT_EQ(text.rfind("not supported freq_resolution_hz: ", 0), 0u) << text;
    EXPECT_EQ(deflicker_test::occurrences(text, "\n"), 1u) << text;
    EXPECT_EQ(ctx, untouched);
    EXPECT_TRUE(deflicker_test::threadCountBecomes(threadsBefore));
  }
}

class Instance : public ::testing::Test {
 protected:
  void create(const DeflickerConfig& config) { ASSERT_EQ(deflicker_init(&config, &ctx_), 0); }
  void TearDown() override {
    if (ctx_ != nullptr) {
      EXPECT_TRUE(deinitWithin(ctx_));
    }
  }

  DeflickerContext* ctx_ = nullptr;
};

TEST_F(Instance, RowLimitIsFiveHundredTwelve) {
  create(makeConfig());
  DeflickerGainTable table;
  std::memset(&table, 0x5a, sizeof table);
  const DeflickerGainTable untouched = table;
  {
    Frame frame(513);
    StdoutCapture out;
    EXPECT_EQ(deflicker_process(ctx_, frame.stats(), 0, &table), -1);
    EXPECT_EQ(out.text(), "not supported row_num: 513, should be less than 512\n");
    EXPECT_EQ(std::memcmp(&table, &untouched, sizeof table), 0);
  }
  Frame frame(512);
  EXPECT_EQ(deflicker_process(ctx_, frame.stats(), 0, &table), 0);
  EXPECT_TRUE(allOnes(table));
}

struct PlanFailure {
  const char* name;
  float freq_resolution_hz;
  uint32_t region_height;
  bool later_frame_fits;  // a frame with 0.5 ms rows
};

// Each of these plans fails with the limit message on every frame, writes nothing, and leaves
// the plan pending for the next frame. Sampling intervals of 0 (no region height) or of more
// than a frame period (no sample per frame) would otherwise ask for an FFT beyond the buffers;
// a tiny resolution would search almost forever.
const PlanFailure kPlanFailures[] = {
    {"window_beyond_the_signal", 2.0f, 1, true},
    {"zero_sampling_interval", 2.0f, 0, true},
    {"no_sample_per_frame_period", 1e-4f, 10000, false},
    {"tiny_resolution", 1e-9f, deflicker_test::kRegionHeight, false},
};

int32_t processWithin(DeflickerContext* ctx, Frame& frame, DeflickerGainTable* table) {
  int32_t rc = 1;
  EXPECT_TRUE(finishesWithin([&] { rc = deflicker_process(ctx, frame.stats(), 0, table); }));
  return rc;
}

TEST(TimingPlanLimit, FailsWithTheMessageUntilAFrameGivesAPlanThatFits) {
  for (const PlanFailure& c : kPlanFailures) {
    SCOPED_TRACE(c.name);
    const DeflickerConfig config = makeConfig(c.freq_resolution_hz);
    DeflickerContext* ctx = nullptr;
    ASSERT_EQ(deflicker_init(&config, &ctx), 0);
    DeflickerGainTable table;
    std::memset(&table, 0x5a, sizeof table);
    const DeflickerGainTable untouched = table;
    Frame failing(66, c.region_height);
    for (int attempt = 0; attempt < 2; ++attempt) {
      StdoutCapture out;
      EXPECT_EQ(processWithin(ctx, failing, &table), -1);
      EXPECT_EQ(out.text(), "(num_data_between_sof * require_frames) > DEFLICKER_SIGNAL_NUM_MAX\n");
      EXPECT_EQ(std::memcmp(&table, &untouched, sizeof table), 0);
    }
    if (c.later_frame_fits) {
      Frame fitting(66);
      EXPECT_EQ(processWithin(ctx, fitting, &table), 0);
      EXPECT_TRUE(allOnes(table));
    }
    EXPECT_TRUE(deinitWithin(ctx));
  }
}

// Drives one instance with a banding stream: windows of 32 frames of 66 rows (min_frames 33)
// fill the 2048-point FFT, and each frame asks for the table of the frame after it.
class BandedStream {
 public:
  explicit BandedStream(const Banding& banding) : banding_(banding) {
    const DeflickerConfig config = makeConfig(2.0f, 33);
    ok_ = deflicker_init(&config, &ctx_) == 0;
  }
  ~BandedStream() {
    if (ok_) {
      EXPECT_TRUE(deinitWithin(ctx_));
    }
  }
  BandedStream(const BandedStream&) = delete;
  BandedStream& operator=(const BandedStream&) = delete;

  bool ok() const { return ok_; }
  DeflickerContext* context() const { return ctx_; }

  // Processes the next frame of the stream; false if the call failed.
  bool next() {
    Frame frame(deflicker_test::kSamplesPerFrame);
    banding_.fill(frame, index_ % 33);
    frame.setTiming(index_);
    lastTimestamp_ = frame.stats()->timestamp_us;
    const bool ok = deflicker_process(ctx_, frame.stats(), index_ + 1, &table_) == 0;
    ++index_;
    return ok;
  }

  // The table of the latest frame as the banding model predicts it for a published result.
  std::array<double, 128> predictedTable(double mains_hz, double phase) const {
    const deflicker_test::GainModelInput input = {10.0 / 128.0, lastTimestamp_, 1000000, 1,  phase,
                                                  mains_hz,     30.0,           0.3,     1.0};
    return deflicker_test::modelGains(input);
  }

  const DeflickerGainTable& table() const { return table_; }

 private:
  Banding banding_;
  DeflickerContext* ctx_ = nullptr;
  bool ok_ = false;
  uint32_t index_ = 0;
  uint64_t lastTimestamp_ = 0;
  DeflickerGainTable table_;
};

struct DetectionCase {
  const char* name;
  Banding banding;
  uint32_t bin;
  int reference_hz;
  double mains_hz;
};

// Bins 0.9765625 Hz apart: the flicker lies between bins, 0.4 bin above bin 102 (99.6 Hz), 0.12
// below bin 123 (120.1 Hz) and 0.32 above bin 184 (179.7 Hz).
const DetectionCase kDetectionCases[] = {
    {"hundred_hertz", {100.0, 0.7}, 102, 100, 50.0},
    {"hundred_twenty_hertz", {120.0, -2.0}, 123, 120, 60.0},
    {"hundred_eighty_hertz", {180.0, 2.5}, 184, 180, 90.0},
};

// The published phase agrees with the flicker's to a fraction of a degree; the leakage of the
// mirrored frequency and the integer row means are all that is left.
constexpr double kPhaseTolerance = 1.0 * M_PI / 180.0;

std::string expectedDetectionPrefix(const DetectionCase& c) {
  char line[160];
  std::snprintf(line, sizeof line,
                "\n--detection_freq_phase()\n\t(N, df, idx_freq, freq, phase) = (2048, 0.976562, "
                "%u, %d.000000, ",
                c.bin, c.reference_hz);
  return line;
}

void expectTableNear(const DeflickerGainTable& table, const std::array<double, 128>& expected) {
  EXPECT_EQ(table.header[0], 1u);
  EXPECT_EQ(table.header[1], 1u);
  for (int i = 0; i < 128; ++i) EXPECT_NEAR(table.gain[i], expected[i], 2e-3) << "band " << i;
}

TEST(Detection, SyntheticBandingIsFoundAndCompensated) {
  for (const DetectionCase& c : kDetectionCases) {
    SCOPED_TRACE(c.name);
    StdoutCapture out;
    BandedStream stream(c.banding);
    ASSERT_TRUE(stream.ok());
    for (int frame = 0; frame < 33; ++frame) {
      ASSERT_TRUE(stream.next());
      ASSERT_TRUE(allOnes(stream.table()));
    }
    ASSERT_TRUE(eventually([&] { return !stream.next() || !allOnes(stream.table()); }));

    const std::string text = out.text();
    EXPECT_NE(text.find("\n++main_loop\n\t(df, dt_in_sec, require_frames, fft_N) = "
                        "(0.976562, 0.000500, 31, 2048)\n"),
              std::string::npos)
        << text;
    const std::string prefix = expectedDetectionPrefix(c);
    const size_t at = text.find(prefix);
    ASSERT_NE(at, std::string::npos) << text;
    const double phase = std::strtod(text.c_str() + at + prefix.size(), nullptr);
    EXPECT_NEAR(deflicker_test::angleDifference(phase, c.banding.phase), 0.0, kPhaseTolerance);

    expectTableNear(stream.table(), stream.predictedTable(c.mains_hz, phase - 0.4));
    for (int frame = 0; frame < 5; ++frame) {
      ASSERT_TRUE(stream.next());
      expectTableNear(stream.table(), stream.predictedTable(c.mains_hz, phase - 0.4));
    }
  }
}

TEST(Detection, TwoInstancesRunIndependently) {
  StdoutCapture out;
  BandedStream first(kDetectionCases[0].banding);
  BandedStream second(kDetectionCases[2].banding);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  for (int frame = 0; frame < 33; ++frame) {
    ASSERT_TRUE(first.next());
    ASSERT_TRUE(second.next());
  }
  ASSERT_TRUE(eventually([&] {
    return !first.next() || !second.next() || (!allOnes(first.table()) && !allOnes(second.table()));
  }));
  // The model's gains move at most 0.15 per radian of the published phase.
  const double phaseTableTolerance = 2e-3 + 0.15 * kPhaseTolerance;
  const std::array<double, 128> firstExpected = first.predictedTable(50.0, 0.7 - 0.4);
  const std::array<double, 128> secondExpected = second.predictedTable(90.0, 2.5 - 0.4);
  for (int i = 0; i < 128; ++i) {
    EXPECT_NEAR(first.table().gain[i], firstExpected[i], phaseTableTolerance) << "band " << i;
    EXPECT_NEAR(second.table().gain[i], secondExpected[i], phaseTableTolerance) << "band " << i;
  }
}

// 0.05 Hz plans a 65536-point FFT over 984 frames. A stop that arrives while the worker detects
// takes effect after the detection's publication, and deflicker_deinit returns.
TEST(Detection, DeinitDuringADetectionWaitsForItsEnd) {
  StdoutCapture out;
  const DeflickerConfig config = makeConfig(0.05f);
  DeflickerContext* ctx = nullptr;
  ASSERT_EQ(deflicker_init(&config, &ctx), 0);
  const Banding banding{30.5, 0.3};
  DeflickerGainTable table;
  for (uint32_t index = 0; index < 984; ++index) {
    Frame frame(deflicker_test::kSamplesPerFrame);
    banding.fill(frame, index);
    frame.setTiming(index);
    ASSERT_EQ(deflicker_process(ctx, frame.stats(), index, &table), 0);
  }
  ASSERT_TRUE(eventually([&] { return out.text().find("++main_loop") != std::string::npos; }));
  ASSERT_TRUE(deinitWithin(ctx));
  EXPECT_NE(out.text().find("--detection_freq_phase()"), std::string::npos);
}

}  // namespace
