// The deflicker element in a GstHarness: every format negotiates and is compensated in place
// (light planes scaled by their band's gain, chroma around neutral, in linear light when the
// caps say the samples are not), the gains act on the light of the transfer function the caps
// state or the format usually has (or the transfer property names), the applied tables flatten
// the banding of the frames they are for, properties carry the settings' defaults and ranges and
// refuse values beyond them, a stream the settings cannot serve is refused at its start naming
// the property, and a caps change, a flush, a new stream, a discontinuity, a gap or a timestamp
// that goes back starts a fresh library instance, while nothing else does.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "deflicker_pipeline.h"
#include "element_harness.h"

namespace gst_deflicker_test {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFps = 30;
constexpr GstClockTime kFramePeriod = GST_SECOND / kFps;
// Linear light over the full range: the gains act on the samples themselves.
constexpr const char* kLinearFullRange = "1:4:1:1";

class ElementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(startGStreamerWithPlugin()); }
};

// ---- Frames with banding ---------------------------------------------------------------------

uint32_t maxValue(const GstVideoInfo& info) {
  return (1u << GST_VIDEO_INFO_COMP_DEPTH(&info, 0)) - 1u;
}

uint32_t neutral(const GstVideoInfo& info) {
  return 1u << (GST_VIDEO_INFO_COMP_DEPTH(&info, 0) - 1);
}

bool isLightPlane(const GstVideoInfo& info, uint32_t plane) {
  gint components[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(info.finfo, plane, components);
  return components[0] == GST_VIDEO_COMP_Y;
}

// When row y of a plane of `rows` rows in frame `frame` is read out: over the frame period.
double rowTime(double frame, double y, double rows) {
  return (frame + y / rows) / kFps;
}

// The light of that row under a lamp flickering at 100 Hz.
double rowBanding(uint32_t frame, uint32_t y, uint32_t rows) {
  return 1.0 + 0.3 * std::cos(2.0 * M_PI * 100.0 * rowTime(frame, y, rows));
}

// Banded rows; the left half of the frame is `dark` times as bright as the right. Chroma is off
// neutral by a fixed step, every second sample the other way.
PlaneFill bandedScene(const GstVideoInfo& info, uint32_t frame, double dark = 0.5) {
  return [&info, frame, dark](uint32_t plane, uint32_t x, uint32_t y) -> uint32_t {
    if (!isLightPlane(info, plane)) {
      const uint32_t step = maxValue(info) / 8;
      return x % 2 == 0 ? neutral(info) + step : neutral(info) - step;
    }
    const double light = rowBanding(frame, y, planeRows(info, plane));
    const double bright = 0.5 * maxValue(info);
    const double level = x < planeRowSamples(info, plane) / 2 ? dark * bright : bright;
    return static_cast<uint32_t>(std::lround(level * light));
  };
}

// How the codes of the light plane carry light: a transfer function over a range of codes.
struct Coding {
  GstVideoTransferFunction transfer;
  GstVideoColorRange range;  // UNKNOWN in a case table: the range the caps give
};

// The code of black and the codes from black to white.
std::pair<double, double> codeSpan(const GstVideoInfo& info, GstVideoColorRange range) {
  gint offset[GST_VIDEO_MAX_COMPONENTS];
  gint scale[GST_VIDEO_MAX_COMPONENTS];
  gst_video_color_range_offsets(range, info.finfo, offset, scale);
  return {offset[0], scale[0]};
}

double lightOf(const GstVideoInfo& info, const Coding& coding, double code) {
  const auto [black, span] = codeSpan(info, coding.range);
  return gst_video_transfer_function_decode(coding.transfer, std::max(0.0, (code - black) / span));
}

double codeOf(const GstVideoInfo& info, const Coding& coding, double light) {
  const auto [black, span] = codeSpan(info, coding.range);
  return black + span * gst_video_transfer_function_encode(coding.transfer, light);
}

// What sample `in` of a row becomes under `coding` when the row's gain, measured in light on a
// reference sample of the same row (refIn became refOut), acts on its light.
double carriedBy(const GstVideoInfo& info, const Coding& coding, double refIn, double refOut,
                 double in) {
  const double gain = lightOf(info, coding, refOut) / lightOf(info, coding, refIn);
  return codeOf(info, coding, lightOf(info, coding, in) * gain);
}

// Banded rows over a ramp: column x holds 1 % to 75 % of the codes from black to white (times
// the row's banding, up to 1.3), from near black to near white, so that every row has samples
// far apart on the transfer curve and most rows keep their brighter samples below white.
PlaneFill rampScene(const GstVideoInfo& info, uint32_t frame) {
  const auto [black, span] = codeSpan(info, info.colorimetry.range);
  return [&info, frame, black, span](uint32_t plane, uint32_t x, uint32_t y) -> uint32_t {
    if (!isLightPlane(info, plane)) return neutral(info);
    const double level = 0.01 + 0.74 * x / (planeRowSamples(info, plane) - 1.0);
    const double light = rowBanding(frame, y, planeRows(info, plane));
    return static_cast<uint32_t>(std::lround(black + span * level * light));
  };
}

// A detection within a few frames: small windows (8 frames at 10 Hz resolution on a 16-row
// grid) and a light model that makes the gains differ clearly from 1.
void setFastDetection(GstElement* element) {
  g_object_set(element, "grid-rows", 16u, "grid-columns", 4u, "freq-resolution", 10.0,
               "band-amplitude", 0.5, "gain-offset", 0.7, nullptr);
  // The library's tables as they are, every one applied: these tests are about how a table
  // acts on the planes.
  g_object_set(element, "align-phase", FALSE, "guard", FALSE, "flatten-scene", FALSE, nullptr);
}

// The planes of a frame, as the scene made them or as the element let them through.
using FramePlanes = std::vector<std::vector<std::vector<uint32_t>>>;  // plane, row, sample

FramePlanes framePlanes(const GstVideoInfo& info, GstBuffer* buffer) {
  FramePlanes planes;
  for (uint32_t p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    planes.push_back(planeSamples(info, buffer, p));
  }
  return planes;
}

// The picture of frame number `frame`.
using Scene = std::function<PlaneFill(const GstVideoInfo& info, uint32_t frame)>;

struct Compensated {
  FramePlanes before;
  FramePlanes after;
  bool inPlace = true;
  bool found = false;
  uint32_t frame = 0;  // the first frame the element changed
};

// One frame of the scene through the element: what went in and what came out.
struct Passage {
  FramePlanes before;
  FramePlanes after;
  bool inPlace = false;
  bool passed = false;
};

// Pushes frame number `frame` of the scene and pulls it, leaving the library's worker time to
// run after it.
Passage pushFrame(ElementHarness& h, const Scene& scene, uint32_t frame) {
  const GstVideoInfo& info = h.info();
  Passage passage;
  GstBuffer* in = makeFrame(info, scene(info, frame), frame * kFramePeriod);
  passage.before = framePlanes(info, in);
  const void* data = bufferData(in);
  GstBuffer* out = h.pushAndPull(in);
  if (out == nullptr) return passage;
  passage.passed = true;
  passage.inPlace = bufferData(out) == data;
  passage.after = framePlanes(info, out);
  gst_buffer_unref(out);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));  // time for the worker
  return passage;
}

// Pushes the scene's frames until the element changes one (its library has published a result),
// or gives up after enough frames for several detections.
Compensated pushUntilCompensated(ElementHarness& h, const Scene& scene) {
  Compensated result;
  for (uint32_t frame = 0; frame < 400 && !result.found; ++frame) {
    Passage passage = pushFrame(h, scene, frame);
    if (!passage.passed) return result;
    result.inPlace = result.inPlace && passage.inPlace;
    if (passage.after != passage.before) {
      result.before = std::move(passage.before);
      result.after = std::move(passage.after);
      result.found = true;
      result.frame = frame;
    }
  }
  return result;
}

Compensated pushUntilCompensated(ElementHarness& h, double dark = 0.5) {
  return pushUntilCompensated(h, [dark](const GstVideoInfo& info, uint32_t frame) {
    return bandedScene(info, frame, dark);
  });
}

// The gain of each light row, from the bright half (the larger samples round finest).
std::vector<double> rowGains(const std::vector<std::vector<uint32_t>>& before,
                             const std::vector<std::vector<uint32_t>>& after) {
  std::vector<double> gains;
  for (size_t y = 0; y < before.size(); ++y) {
    const size_t x = before[y].size() - 1;
    gains.push_back(static_cast<double>(after[y][x]) / before[y][x]);
  }
  return gains;
}

uint32_t bandOf(uint32_t row, uint32_t rows) {
  return row * 128 / rows;
}

// The mean gain of the light rows in each of the 128 bands.
std::vector<double> bandGains(const std::vector<double>& lightRowGains) {
  std::vector<double> sum(128, 0.0);
  std::vector<int> count(128, 0);
  const auto rows = static_cast<uint32_t>(lightRowGains.size());
  for (uint32_t y = 0; y < rows; ++y) {
    sum[bandOf(y, rows)] += lightRowGains[y];
    ++count[bandOf(y, rows)];
  }
  for (size_t b = 0; b < sum.size(); ++b) sum[b] = count[b] > 0 ? sum[b] / count[b] : 1.0;
  return sum;
}

// ---- Every format --------------------------------------------------------------------------

class FormatTest : public ElementTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FormatTest, NegotiatesAndScalesEveryPlaneInPlaceByItsBandsGain) {
  const std::string caps = videoCaps(GetParam(), kWidth, kHeight, kFps, kLinearFullRange);
  ElementHarness h(caps);
  setFastDetection(h.element());
  const Compensated run = pushUntilCompensated(h);
  ASSERT_TRUE(run.found) << "the element never changed a frame";
  EXPECT_TRUE(run.inPlace);

  GstCaps* negotiated = gst_pad_get_current_caps(h.harness()->sinkpad);
  GstCaps* expected = gst_caps_from_string(caps.c_str());
  EXPECT_TRUE(gst_caps_is_equal(negotiated, expected)) << gst_caps_to_string(negotiated);
  gst_caps_unref(negotiated);
  gst_caps_unref(expected);

  const GstVideoInfo& info = h.info();
  const uint32_t light = 0;
  ASSERT_TRUE(isLightPlane(info, light));
  const std::vector<double> gains = rowGains(run.before[light], run.after[light]);
  // Light: every sample of a row takes the row's gain (the dark half as the bright one).
  for (size_t y = 0; y < gains.size(); ++y) {
    const double in = run.before[light][y][0];
    EXPECT_NEAR(run.after[light][y][0], in * gains[y], 1.5) << "row " << y;
  }
  // Chroma: the band's gain around neutral.
  const std::vector<double> bands = bandGains(gains);
  const double n = neutral(info);
  for (uint32_t p = 1; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    const auto rows = static_cast<uint32_t>(run.before[p].size());
    for (uint32_t y = 0; y < rows; ++y) {
      const double gain = bands[bandOf(y, rows)];
      for (size_t x = 0; x < run.before[p][y].size(); ++x) {
        const double in = run.before[p][y][x];
        const double expectedValue = n + (in - n) * gain;
        ASSERT_NEAR(run.after[p][y][x], expectedValue, 1.5 + std::abs(in - n) * 0.02)
            << "plane " << p << " row " << y << " sample " << x;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values("GRAY8", "GRAY16_LE", "I420", "YV12", "NV12", "NV21",
                                           "Y42B", "Y444", "I420_10LE"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

// With a gamma-encoded transfer function the gain acts on light. The dark half of the frame lies
// near black, where the BT.709 curve is nearly linear, the bright half where it bends: a gain on
// the coded values would scale both halves alike, a gain on light does not.
TEST_F(ElementTest, GammaEncodedCapsAreCompensatedInLinearLight) {
  ElementHarness h(videoCaps("GRAY8", kWidth, kHeight, kFps, "1:4:5:1"));  // BT.709 transfer
  setFastDetection(h.element());
  g_object_set(h.element(), "band-amplitude", 1.0, "gain-offset", 0.5, nullptr);  // gains to 2
  const Compensated run = pushUntilCompensated(h, 0.1);
  ASSERT_TRUE(run.found);
  const Coding onLight{GST_VIDEO_TRANSFER_BT709, GST_VIDEO_COLOR_RANGE_0_255};
  const Coding onCodes{GST_VIDEO_TRANSFER_GAMMA10, GST_VIDEO_COLOR_RANGE_0_255};
  int telling = 0;
  for (size_t y = 0; y < run.before[0].size(); ++y) {
    const double darkIn = run.before[0][y][0], darkOut = run.after[0][y][0];
    const double brightIn = run.before[0][y].back(), brightOut = run.after[0][y].back();
    const double light = carriedBy(h.info(), onLight, brightIn, brightOut, darkIn);
    const double codes = carriedBy(h.info(), onCodes, brightIn, brightOut, darkIn);
    EXPECT_NEAR(darkOut, light, 1.0) << "row " << y;
    if (std::abs(light - codes) > 2.5) ++telling;
  }
  EXPECT_GT(telling, 0) << "no row where a gain on light and one on codes differ clearly";
}

// ---- The transfer function -----------------------------------------------------------------

struct TransferCase {
  const char* name;
  const char* format;
  int width, height;
  const char* colorimetry;  // "": the caps state none
  const char* transfer;     // the property
  // UNKNOWN: what GStreamer assumes for a format of this size when the caps state nothing.
  GstVideoTransferFunction expected;
  Coding rival;  // how a plausible fault would read the samples
  // Codes: 16-bit samples in linear light pass tables interpolated between every 64th value,
  // within two codes of the nearest.
  double tolerance = 1.0;
};

class TransferTest : public ElementTest, public ::testing::WithParamInterface<TransferCase> {};

GstVideoTransferFunction assumedTransfer(const GstVideoInfo& caps) {
  GstVideoInfo assumed;
  gst_video_info_init(&assumed);
  EXPECT_TRUE(gst_video_info_set_format(&assumed, GST_VIDEO_INFO_FORMAT(&caps),
                                        GST_VIDEO_INFO_WIDTH(&caps), GST_VIDEO_INFO_HEIGHT(&caps)));
  return assumed.colorimetry.transfer;
}

// Banded frames through the element with a strong light model (gains from 2/7 to 2). In every
// row, the gain in light measured on the brightest sample that stays below white must carry the
// darker samples of the row to the code of their light times that gain, within a code, under
// the transfer function the case expects (range offsets included). And the case can fail: in
// some rows the rival reading, a fault's, differs from that by more than the tolerance and a
// code and a half.
TEST_P(TransferTest, TheGainActsOnTheLightOfTheExpectedTransferFunction) {
  const TransferCase& c = GetParam();
  ElementHarness h(videoCaps(c.format, c.width, c.height, kFps, c.colorimetry));
  setFastDetection(h.element());
  g_object_set(h.element(), "band-amplitude", 3.0, "gain-offset", 0.5, nullptr);
  gst_util_set_object_arg(G_OBJECT(h.element()), "transfer", c.transfer);
  const GstVideoInfo& info = h.info();
  const GstVideoColorRange range = info.colorimetry.range;
  const Coding expected{
      c.expected != GST_VIDEO_TRANSFER_UNKNOWN ? c.expected : assumedTransfer(info), range};
  const Coding rival{c.rival.transfer,
                     c.rival.range != GST_VIDEO_COLOR_RANGE_UNKNOWN ? c.rival.range : range};
  const Compensated run = pushUntilCompensated(h, rampScene);
  ASSERT_TRUE(run.found);
  const std::vector<std::vector<uint32_t>>& in = run.before[0];
  const std::vector<std::vector<uint32_t>>& out = run.after[0];
  double worst = 0.0;
  std::string worstAt;
  size_t measured = 0, telling = 0;
  for (size_t y = 0; y < in.size(); ++y) {
    size_t ref = in[y].size() - 1;
    while (ref > 0 && std::max(in[y][ref], out[y][ref]) >= maxValue(info)) --ref;
    if (ref < in[y].size() / 2) continue;  // most of the row clipped at white
    ++measured;
    bool differs = false;
    // The darker half of the row: the reference's own rounding moves these least.
    for (size_t x = 0; x <= ref / 2; ++x) {
      const double want = carriedBy(info, expected, in[y][ref], out[y][ref], in[y][x]);
      const double miss = std::abs(out[y][x] - want);
      if (miss > worst) {
        worst = miss;
        worstAt = "row " + std::to_string(y) + " column " + std::to_string(x) + ": " +
                  std::to_string(in[y][x]) + " became " + std::to_string(out[y][x]) +
                  ", expected " + std::to_string(want);
      }
      const double rivalWant = carriedBy(info, rival, in[y][ref], out[y][ref], in[y][x]);
      differs = differs || std::abs(rivalWant - want) > c.tolerance + 1.5;
    }
    if (differs) ++telling;
  }
  EXPECT_LE(worst, c.tolerance) << worstAt;
  EXPECT_GE(measured, in.size() / 2) << "rows measured";
  EXPECT_GT(telling, 0u) << "no row where the rival reading differs clearly";
}

// Rival readings: linear light in the caps' range, sRGB, and the codes themselves (linear light
// over the full range).
constexpr Coding kLinear{GST_VIDEO_TRANSFER_GAMMA10, GST_VIDEO_COLOR_RANGE_UNKNOWN};
constexpr Coding kSrgb{GST_VIDEO_TRANSFER_SRGB, GST_VIDEO_COLOR_RANGE_UNKNOWN};
constexpr Coding kCodes{GST_VIDEO_TRANSFER_GAMMA10, GST_VIDEO_COLOR_RANGE_0_255};

const TransferCase kTransferCases[] = {
    // 8-bit grey is sRGB-coded unless said otherwise; the fault: unknown taken as linear.
    {"Gray8StatingNone", "GRAY8", kWidth, kHeight, "", "auto", GST_VIDEO_TRANSFER_SRGB, kLinear},
    {"Gray8StatingSrgb", "GRAY8", kWidth, kHeight, "sRGB", "auto", GST_VIDEO_TRANSFER_SRGB,
     kLinear},
    {"Gray8StatingBt709", "GRAY8", kWidth, kHeight, "1:4:5:1", "auto", GST_VIDEO_TRANSFER_BT709,
     kSrgb},
    {"Gray8TakenAsLinear", "GRAY8", kWidth, kHeight, "", "linear", GST_VIDEO_TRANSFER_GAMMA10,
     kSrgb},
    // Deeper grey carries a raw sensor's samples.
    {"Gray16StatingNone", "GRAY16_LE", kWidth, kHeight, "", "auto", GST_VIDEO_TRANSFER_GAMMA10,
     kSrgb},
    // GstVideoInfo drops "sRGB" from grey caps (its RGB matrix), leaving the transfer unknown:
    // the element reads the caps' own colorimetry.
    {"Gray16StatingSrgb", "GRAY16_LE", kWidth, kHeight, "sRGB", "auto", GST_VIDEO_TRANSFER_SRGB,
     kLinear, 3.0},
    // videoconvert's I420: limited range, transfer unknown; GStreamer takes SD video as BT.601.
    {"I420OfVideoconvert", "I420", kWidth, kHeight, "2:4:0:0", "auto", GST_VIDEO_TRANSFER_BT601,
     kLinear},
    {"I420HdStatingNone", "I420", 1280, 720, "", "auto", GST_VIDEO_TRANSFER_UNKNOWN, kLinear},
    // Linear light in limited range: the gains act on the code above black, out - 16 =
    // g (in - 16), not on the code.
    {"I420StatingLinearLimitedRange", "I420", kWidth, kHeight, "2:4:1:1", "auto",
     GST_VIDEO_TRANSFER_GAMMA10, kCodes},
    // The property wins over the transfer the caps state.
    {"I420StatingLinearTakenAsSrgb", "I420", kWidth, kHeight, "2:4:1:1", "srgb",
     GST_VIDEO_TRANSFER_SRGB, kLinear},
};

INSTANTIATE_TEST_SUITE_P(Caps, TransferTest, ::testing::ValuesIn(kTransferCases),
                         [](const ::testing::TestParamInfo<TransferCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- The light model and the frame a table is for --------------------------------------------

// band-amplitude=0 is a light model without banding, not "fit it": once a result is applied,
// every band takes 1 / gain-offset.
TEST_F(ElementTest, ABandAmplitudeOfZeroGivesEveryBandOneOverTheGainOffset) {
  ElementHarness h(videoCaps("GRAY8", kWidth, kHeight, kFps, kLinearFullRange));
  setFastDetection(h.element());
  g_object_set(h.element(), "band-amplitude", 0.0, "gain-offset", 0.8, nullptr);
  const Compensated run = pushUntilCompensated(h);
  ASSERT_TRUE(run.found);
  for (size_t y = 0; y < run.before[0].size(); ++y) {
    EXPECT_NEAR(run.after[0][y].back(), run.before[0][y].back() * 1.25, 0.5) << "row " << y;
  }
}

// Light of the form the library models, A |cos(2 pi 50 Hz t + phase)| + O, with the A and O that
// setFastDetection gives the element, read out row by row over the frame period.
PlaneFill modelledLampScene(const GstVideoInfo& info, uint32_t frame) {
  return [&info, frame](uint32_t plane, uint32_t, uint32_t y) -> uint32_t {
    if (!isLightPlane(info, plane)) return neutral(info);
    const double t = rowTime(frame, y, planeRows(info, plane));
    const double light = 0.5 * std::fabs(std::cos(2.0 * M_PI * 50.0 * t + 0.7)) + 0.7;
    return static_cast<uint32_t>(std::lround(150.0 * light));
  };
}

// The banding at the flicker frequency of the light rows of consecutive frames from frame
// `first` on: the amplitude of their 100 Hz component, relative to their mean, over their readout
// times.
double flickerBanding(const std::vector<FramePlanes>& frames, uint32_t first) {
  std::complex<double> component;
  double sum = 0.0;
  for (size_t f = 0; f < frames.size(); ++f) {
    const std::vector<std::vector<uint32_t>>& rows = frames[f][0];
    for (size_t y = 0; y < rows.size(); ++y) {
      double mean = 0.0;
      for (uint32_t sample : rows[y]) mean += sample;
      mean /= static_cast<double>(rows[y].size());
      const double t = rowTime(first + static_cast<double>(f), static_cast<double>(y),
                               static_cast<double>(rows.size()));
      component += mean * std::polar(1.0, -2.0 * M_PI * 100.0 * t);
      sum += mean;
    }
  }
  return 2.0 * std::abs(component) / sum;
}

// The table the element applies flattens the banding of the frame it applies to: in same-frame
// mode the one made from the frame's own statistics, in next-frame mode the one the previous
// frame set up. 12 frames from the first result on (40 flicker periods) before and after. The
// detection resolves 2 Hz: the library's 4-frame windows at 10 Hz find no 100 Hz peak.
TEST_F(ElementTest, AppliedTablesFlattenTheBandingOfTheFramesTheyAreFor) {
  for (const char* applyTo : {"same-frame", "next-frame"}) {
    SCOPED_TRACE(applyTo);
    ElementHarness h(videoCaps("GRAY8", kWidth, kHeight, kFps, kLinearFullRange));
    setFastDetection(h.element());
    g_object_set(h.element(), "freq-resolution", 2.0, nullptr);
    gst_util_set_object_arg(G_OBJECT(h.element()), "apply-to", applyTo);
    const Compensated first = pushUntilCompensated(h, modelledLampScene);
    ASSERT_TRUE(first.found);
    std::vector<FramePlanes> before{first.before}, after{first.after};
    for (uint32_t frame = first.frame + 1; frame < first.frame + 12; ++frame) {
      Passage passage = pushFrame(h, modelledLampScene, frame);
      ASSERT_TRUE(passage.passed);
      before.push_back(std::move(passage.before));
      after.push_back(std::move(passage.after));
    }
    const double banding = flickerBanding(before, first.frame);
    const double left = flickerBanding(after, first.frame);
    EXPECT_GT(banding, 0.15);
    EXPECT_LT(left, 0.2 * banding) << "banding " << banding;
  }
}

// Light of a lamp of depth d, (1 - d) + d |sin(2 pi 50 Hz t + phase)|, on a textured scene, read
// out row by row over the frame period; without flicker (depth 0) the scene alone.
Scene texturedLampScene(double depth) {
  return [depth](const GstVideoInfo& info, uint32_t frame) -> PlaneFill {
    return [&info, frame, depth](uint32_t plane, uint32_t x, uint32_t y) -> uint32_t {
      if (!isLightPlane(info, plane)) return neutral(info);
      const double t = rowTime(frame, y, planeRows(info, plane));
      const double light = 1.0 - depth + depth * std::fabs(std::sin(2.0 * M_PI * 50.0 * t + 0.7));
      const double scene = 0.5 + 0.25 * std::sin(0.3 * y) + 0.15 * std::cos(0.2 * x);
      return static_cast<uint32_t>(std::lround(200.0 * scene * light));
    };
  };
}

// With its defaults (the table aligned, guarded, the scene flattened for the detection) the
// element holds back every table the library publishes for frames without flicker, which pass
// bit for bit, and applies the tables of banded frames, which come out flatter.
TEST_F(ElementTest, WithItsDefaultsFlickerFreeFramesPassBitForBitAndBandedOnesAreFlattened) {
  constexpr double kDepth = 0.4;
  constexpr uint32_t kFrames = 90;
  for (const bool flicker : {false, true}) {
    SCOPED_TRACE(flicker ? "banded" : "flicker-free");
    ElementHarness h(videoCaps("GRAY8", kWidth, kHeight, kFps, kLinearFullRange));
    g_object_set(h.element(), "grid-rows", 16u, "lamp-depth", kDepth, nullptr);
    const Scene scene = texturedLampScene(flicker ? kDepth : 0.0);
    std::vector<FramePlanes> before, after;
    uint32_t changed = 0;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      Passage passage = pushFrame(h, scene, frame);
      ASSERT_TRUE(passage.passed) << "frame " << frame;
      if (passage.after != passage.before) ++changed;
      if (frame >= kFrames - 30) {
        before.push_back(std::move(passage.before));
        after.push_back(std::move(passage.after));
      }
    }
    gint state = 0;
    g_object_get(h.element(), "guard-state", &state, nullptr);
    const guint held = h.uintProperty("frames-guarded");
    if (!flicker) {
      EXPECT_EQ(changed, 0u) << "a flicker-free stream must pass bit for bit";
      EXPECT_GT(held, 0u) << "the library published tables, and the guard held them back";
      EXPECT_NE(state, DEFLICKER_GUARD_OPEN);
      continue;
    }
    EXPECT_EQ(state, DEFLICKER_GUARD_OPEN);
    const double banding = flickerBanding(before, kFrames - 30);
    EXPECT_LT(flickerBanding(after, kFrames - 30), 0.2 * banding) << "banding " << banding;
  }
}

// ---- Properties ------------------------------------------------------------------------------

struct RefusedValue {
  const char* property;
  GType type;
  double value;  // converted to the property's type
};

void setValue(GValue* v, GType type, double value) {
  g_value_init(v, type);
  if (type == G_TYPE_UINT64) g_value_set_uint64(v, static_cast<guint64>(value));
  if (type == G_TYPE_UINT) g_value_set_uint(v, static_cast<guint>(value));
  if (type == G_TYPE_DOUBLE) g_value_set_double(v, value);
  if (G_TYPE_IS_ENUM(type)) g_value_set_enum(v, static_cast<gint>(value));
}

int refusedWarnings = 0;

void countWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {
  ++refusedWarnings;
}

TEST_F(ElementTest, PropertiesOutOfRangeAreRefusedByTheirSpecs) {
  const RefusedValue cases[] = {
      {"readout-time", G_TYPE_UINT64, GST_SECOND + 1.0},
      {"exposure-time", G_TYPE_UINT64, GST_SECOND + 1.0},
      {"mains-frequency", G_TYPE_DOUBLE, 49.5},
      {"mains-frequency", G_TYPE_DOUBLE, 90.5},
      {"lamp-depth", G_TYPE_DOUBLE, -0.01},
      {"lamp-depth", G_TYPE_DOUBLE, 1.01},
      {"band-amplitude", G_TYPE_DOUBLE, -1.5},
      {"band-amplitude", G_TYPE_DOUBLE, 16.5},
      {"gain-offset", G_TYPE_DOUBLE, -1.5},
      {"gain-offset", G_TYPE_DOUBLE, 16.5},
      {"grid-rows", G_TYPE_UINT, 0},
      {"grid-rows", G_TYPE_UINT, 513},
      {"grid-columns", G_TYPE_UINT, 0},
      {"grid-columns", G_TYPE_UINT, 1025},
      {"grid-subsample", G_TYPE_UINT, 0},
      {"grid-subsample", G_TYPE_UINT, 17},
      {"freq-resolution", G_TYPE_DOUBLE, 0.009},
      {"freq-resolution", G_TYPE_DOUBLE, 10000.5},
      {"min-frames", G_TYPE_UINT, 1001},
      {"result-param-count", G_TYPE_UINT, 5},
      {"amplitude-model", G_TYPE_NONE, 2},
      {"transfer", G_TYPE_NONE, 13},
      {"apply-to", G_TYPE_NONE, 2},
  };
  GstElement* element = gst_element_factory_make("deflicker", nullptr);
  ASSERT_NE(element, nullptr);
  const guint handler =
      g_log_set_handler("GLib-GObject", G_LOG_LEVEL_WARNING, countWarning, nullptr);
  for (const RefusedValue& c : cases) {
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), c.property);
    ASSERT_NE(spec, nullptr) << c.property;
    const GType type = c.type == G_TYPE_NONE ? spec->value_type : c.type;
    GValue before = G_VALUE_INIT;
    g_value_init(&before, spec->value_type);
    g_object_get_property(G_OBJECT(element), c.property, &before);

    GValue bad = G_VALUE_INIT;
    setValue(&bad, type, c.value);
    refusedWarnings = 0;
    g_object_set_property(G_OBJECT(element), c.property, &bad);
    EXPECT_EQ(refusedWarnings, 1) << c.property << " = " << c.value;
    GValue after = G_VALUE_INIT;
    g_value_init(&after, spec->value_type);
    g_object_get_property(G_OBJECT(element), c.property, &after);
    EXPECT_EQ(gst_value_compare(&before, &after), GST_VALUE_EQUAL) << c.property << " changed";
    EXPECT_TRUE(g_param_value_validate(spec, &bad)) << c.property << " = " << c.value;
    g_value_unset(&before);
    g_value_unset(&bad);
    g_value_unset(&after);
  }
  g_log_remove_handler("GLib-GObject", handler);
  gst_object_unref(element);
}

// The range and default a property declares, as numbers.
struct PropertyRange {
  double minimum, maximum, fallback;
};

PropertyRange declaredRange(GParamSpec* param) {
  if (G_IS_PARAM_SPEC_UINT64(param)) {
    const GParamSpecUInt64* u = G_PARAM_SPEC_UINT64(param);
    return {double(u->minimum), double(u->maximum), double(u->default_value)};
  }
  if (G_IS_PARAM_SPEC_UINT(param)) {
    const GParamSpecUInt* u = G_PARAM_SPEC_UINT(param);
    return {double(u->minimum), double(u->maximum), double(u->default_value)};
  }
  if (G_IS_PARAM_SPEC_DOUBLE(param)) {
    const GParamSpecDouble* d = G_PARAM_SPEC_DOUBLE(param);
    return {d->minimum, d->maximum, d->default_value};
  }
  if (G_IS_PARAM_SPEC_ENUM(param)) {
    const GParamSpecEnum* e = G_PARAM_SPEC_ENUM(param);
    return {double(e->enum_class->minimum), double(e->enum_class->maximum),
            double(e->default_value)};
  }
  const GParamSpecBoolean* b = G_PARAM_SPEC_BOOLEAN(param);
  return {0.0, 1.0, b->default_value ? 1.0 : 0.0};
}

double propertyValue(GstElement* element, GParamSpec* param) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, param->value_type);
  g_object_get_property(G_OBJECT(element), param->name, &value);
  GValue number = G_VALUE_INIT;
  g_value_init(&number, G_TYPE_DOUBLE);
  if (G_VALUE_HOLDS_ENUM(&value)) {
    g_value_set_double(&number, g_value_get_enum(&value));
  } else if (G_VALUE_HOLDS_BOOLEAN(&value)) {
    g_value_set_double(&number, g_value_get_boolean(&value) ? 1.0 : 0.0);
  } else {
    g_value_transform(&value, &number);
  }
  const double result = g_value_get_double(&number);
  g_value_unset(&value);
  g_value_unset(&number);
  return result;
}

void setPropertyValue(GstElement* element, GParamSpec* param, double number) {
  GValue value = G_VALUE_INIT;
  setValue(&value, param->value_type, number);
  if (param->value_type == G_TYPE_BOOLEAN) g_value_set_boolean(&value, number != 0.0);
  g_object_set_property(G_OBJECT(element), param->name, &value);
  g_value_unset(&value);
}

// Every property made from a stream setting has exactly the setting's default and range (times
// in nanoseconds, the value that derives a setting as the lowest), the element starts at the
// default, and the values at both ends are taken as they are.
TEST_F(ElementTest, SettingPropertiesHaveTheSettingsDefaultsAndRanges) {
  GstElement* element = gst_element_factory_make("deflicker", nullptr);
  ASSERT_NE(element, nullptr);
  GObjectClass* klass = G_OBJECT_GET_CLASS(element);
  for (uint32_t i = 0; i < deflicker_stream_setting_count(); ++i) {
    const DeflickerSettingInfo* setting = deflicker_stream_setting(i);
    GParamSpec* param = g_object_class_find_property(klass, setting->name);
    ASSERT_NE(param, nullptr) << setting->name;
    const double unit = setting->kind == DEFLICKER_SETTING_TIME ? 1000.0 : 1.0;
    const double lowest = std::isnan(setting->automatic) ? setting->minimum : setting->automatic;
    const PropertyRange range = declaredRange(param);
    EXPECT_EQ(range.minimum, lowest * unit) << setting->name;
    EXPECT_EQ(range.maximum, setting->maximum * unit) << setting->name;
    EXPECT_EQ(range.fallback, setting->fallback * unit) << setting->name;
    EXPECT_EQ(propertyValue(element, param), range.fallback) << setting->name;
    if (G_IS_PARAM_SPEC_ENUM(param)) {
      GEnumClass* choices = G_PARAM_SPEC_ENUM(param)->enum_class;
      ASSERT_EQ(choices->n_values, setting->choice_count) << setting->name;
      for (uint32_t c = 0; c < setting->choice_count; ++c) {
        EXPECT_STREQ(g_enum_get_value(choices, gint(c))->value_nick, setting->choices[c].name);
      }
    }
    for (double end : {range.maximum, range.minimum}) {
      setPropertyValue(element, param, end);
      EXPECT_EQ(propertyValue(element, param), end) << setting->name;
    }
  }
  // The table itself, where a front end would notice: a wrong table gives the element wrong
  // ranges as faithfully as the right one.
  const auto range = [klass](const char* name) {
    return declaredRange(g_object_class_find_property(klass, name));
  };
  EXPECT_EQ(range("mains-frequency").fallback, 50.0);
  EXPECT_EQ(range("grid-rows").maximum, 512.0);
  EXPECT_EQ(range("freq-resolution").minimum, 0.01);
  EXPECT_EQ(range("readout-time").maximum, double(GST_SECOND));
  EXPECT_EQ(range("band-amplitude").minimum, -1.0);
  EXPECT_EQ(range("band-amplitude").fallback, -1.0);
  const std::string blurb =
      g_param_spec_get_blurb(g_object_class_find_property(klass, "band-amplitude"));
  EXPECT_NE(blurb.find("-1: from the amplitude model"), std::string::npos) << blurb;
  gst_object_unref(element);
}

// ---- Library instances -----------------------------------------------------------------------

GstBuffer* greyFrame(const GstVideoInfo& info, GstClockTime pts) {
  return makeFrame(
      info, [](uint32_t, uint32_t, uint32_t) { return 100u; }, pts);
}

void pushFrames(ElementHarness& h, uint32_t count, uint32_t first) {
  for (uint32_t i = 0; i < count; ++i) {
    GstBuffer* out = h.pushAndPull(greyFrame(h.info(), (first + i) * kFramePeriod));
    ASSERT_NE(out, nullptr);
    gst_buffer_unref(out);
  }
}

struct StreamBreak {
  const char* name;
  bool freshInstance;
  void (*apply)(ElementHarness& h);  // between frame 3 and frame 4
  GstClockTime nextPts;
  bool discont;
};

class InstanceTest : public ElementTest, public ::testing::WithParamInterface<StreamBreak> {};

TEST_P(InstanceTest, AFreshInstanceStartsExactlyWhenTheTimeLineBreaks) {
  const StreamBreak& c = GetParam();
  ElementHarness h(videoCaps("I420", kWidth, kHeight));
  g_object_set(h.element(), "grid-rows", 16u, nullptr);
  pushFrames(h, 3, 0);
  ASSERT_EQ(h.uintProperty("instances"), 1u);
  ASSERT_EQ(h.uintProperty("frames"), 3u);

  c.apply(h);
  GstBuffer* next = greyFrame(h.info(), c.nextPts);
  if (c.discont) GST_BUFFER_FLAG_SET(next, GST_BUFFER_FLAG_DISCONT);
  GstBuffer* out = h.pushAndPull(next);
  ASSERT_NE(out, nullptr);
  gst_buffer_unref(out);
  EXPECT_EQ(h.uintProperty("instances"), c.freshInstance ? 2u : 1u);
  EXPECT_EQ(h.uintProperty("frames"), c.freshInstance ? 1u : 4u)
      << "the frame numbers restart with a fresh instance";
}

void nothing(ElementHarness&) {}
void newCaps(ElementHarness& h) {
  h.setCaps(videoCaps("I420", kWidth * 2, kHeight));
}
void flush(ElementHarness& h) {
  h.flush();
}
void gap(ElementHarness& h) {
  gst_harness_push_event(h.harness(), gst_event_new_gap(3 * kFramePeriod, kFramePeriod));
}
void newStream(ElementHarness& h) {
  gst_harness_push_event(h.harness(), gst_event_new_stream_start("another stream"));
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_harness_push_event(h.harness(), gst_event_new_segment(&segment));
}
void changeProperties(ElementHarness& h) {
  g_object_set(h.element(), "exposure-time", guint64{5000000}, "apply-to", 1, nullptr);
}

const StreamBreak kBreaks[] = {
    {"NextFrame", false, nothing, 3 * kFramePeriod, false},
    {"FramesSkipped", false, nothing, 9 * kFramePeriod, false},
    {"NoTimestamp", false, nothing, GST_CLOCK_TIME_NONE, false},
    {"PropertyChange", false, changeProperties, 3 * kFramePeriod, false},
    {"CapsChange", true, newCaps, 3 * kFramePeriod, false},
    // A later timestamp after the breaks: only the break itself can start the fresh instance.
    {"Flush", true, flush, 3 * kFramePeriod, false},
    {"Discontinuity", true, nothing, 3 * kFramePeriod, true},
    {"Gap", true, gap, 4 * kFramePeriod, false},
    {"NewStream", true, newStream, 3 * kFramePeriod, false},
    {"TimestampBack", true, nothing, 1 * kFramePeriod, false},
};

INSTANTIATE_TEST_SUITE_P(StreamBreaks, InstanceTest, ::testing::ValuesIn(kBreaks),
                         [](const ::testing::TestParamInfo<StreamBreak>& param) {
                           return std::string(param.param.name);
                         });

// A buffer without a timestamp is taken one frame period after the previous frame: after a frame
// at 10 s and one without, 10 s + 33.3 ms is the time to beat, so a frame at 10 s + 20 ms goes
// back (a fresh instance) and one at 10 s + 40 ms does not. A fallback in another unit, or one
// that does not advance, gets one of the two wrong.
TEST_F(ElementTest, ABufferWithoutTimestampIsTakenOneFramePeriodAfterThePrevious) {
  const struct {
    GstClockTime after;  // the third frame's time after the first one's
    bool freshInstance;
  } cases[] = {{20 * GST_MSECOND, true}, {40 * GST_MSECOND, false}};
  for (const auto& c : cases) {
    ElementHarness h(videoCaps("GRAY8", kWidth, kHeight));
    g_object_set(h.element(), "grid-rows", 16u, nullptr);
    const GstClockTime times[] = {10 * GST_SECOND, GST_CLOCK_TIME_NONE, 10 * GST_SECOND + c.after};
    for (GstClockTime pts : times) {
      GstBuffer* out = h.pushAndPull(greyFrame(h.info(), pts));
      ASSERT_NE(out, nullptr);
      gst_buffer_unref(out);
    }
    EXPECT_EQ(h.uintProperty("instances"), c.freshInstance ? 2u : 1u) << c.after;
    EXPECT_EQ(h.uintProperty("frames"), c.freshInstance ? 1u : 3u) << c.after;
  }
}

// A property change reaches the library with the next instance, not before: a setting the
// stream cannot serve is taken up only after a flush, and then refused with an error.
TEST_F(ElementTest, PropertyChangesTakeEffectAtTheNextInstance) {
  const struct {
    const char* property;
    guint64 value;
  } unservable[] = {
      {"grid-rows", 100},                 // more than the frame's 48 rows
      {"grid-subsample", 4},              // a step larger than a region's 3 rows
      {"readout-time", GST_SECOND / 20},  // longer than the frame period of 1/30 s
  };
  for (const auto& c : unservable) {
    ElementHarness h(videoCaps("GRAY8", kWidth, kHeight));
    g_object_set(h.element(), "grid-rows", 16u, nullptr);
    pushFrames(h, 2, 0);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_UINT64);
    g_value_set_uint64(&value, c.value);
    g_object_set_property(G_OBJECT(h.element()), c.property, &value);  // converted to its type
    g_value_unset(&value);
    pushFrames(h, 2, 2);
    EXPECT_EQ(h.uintProperty("frames"), 4u) << c.property;
    h.flush();
    EXPECT_EQ(h.push(greyFrame(h.info(), 0)), GST_FLOW_ERROR) << c.property;
  }
}

// The messages a stream's start posted: its errors' texts and how many warnings.
struct Posted {
  std::vector<std::string> errors;
  int warnings = 0;
};

Posted postedMessages(GstBus* bus) {
  Posted posted;
  while (GstMessage* message = gst_bus_pop(bus)) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message, &error, nullptr);
      posted.errors.push_back(error->message);
      g_error_free(error);
    }
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) ++posted.warnings;
    gst_message_unref(message);
  }
  return posted;
}

struct StartRefusal {
  const char* name;
  const char* format;
  int size;  // width and height
  int fps;
  const char* properties;  // as gst_util_set_object_arg takes them: name=value, space apart
  const char* property;    // the one the error names
  const char* reason;      // a phrase of the reason it gives
};

// A stream the settings cannot serve is refused when it starts, with one GStreamer error that
// names the property to change and why, not a warning per refused frame or a complaint about
// the frame's format.
TEST_F(ElementTest, StartRefusalsAreErrorsNamingTheProperty) {
  const StartRefusal cases[] = {
      {"a mains frequency the library does not label", "GRAY8", 64, kFps, "mains-frequency=55",
       "mains-frequency", "50, 60 or 90"},
      // The detection window would not fit the library's signal, which would refuse every frame.
      {"a million frames per second", "GRAY8", 64, 1000000, "", "freq-resolution",
       "detection window"},
      {"the largest frame rate caps can state", "GRAY8", 64, G_MAXINT, "", "freq-resolution",
       "detection window"},
      // A region of 256 x 256 16-bit samples could sum beyond 2^31.
      {"a coarse grid on deep samples", "GRAY16_LE", 512, kFps, "grid-rows=2 grid-columns=2",
       "grid-rows", "2^31"},
  };
  for (const StartRefusal& c : cases) {
    ElementHarness h(videoCaps(c.format, c.size, c.size, c.fps));
    GstBus* bus = gst_bus_new();
    gst_element_set_bus(h.element(), bus);
    gchar** assignments = g_strsplit(c.properties, " ", -1);
    for (gchar** a = assignments; *a != nullptr && **a != '\0'; ++a) {
      gchar** pair = g_strsplit(*a, "=", 2);
      gst_util_set_object_arg(G_OBJECT(h.element()), pair[0], pair[1]);
      g_strfreev(pair);
    }
    g_strfreev(assignments);
    EXPECT_EQ(h.push(greyFrame(h.info(), 0)), GST_FLOW_ERROR) << c.name;
    const Posted posted = postedMessages(bus);
    ASSERT_EQ(posted.errors.size(), 1u) << c.name;
    EXPECT_NE(posted.errors[0].find(c.property), std::string::npos) << posted.errors[0];
    EXPECT_NE(posted.errors[0].find(c.reason), std::string::npos) << posted.errors[0];
    EXPECT_EQ(posted.warnings, 0) << c.name;
    gst_element_set_bus(h.element(), nullptr);
    gst_object_unref(bus);
  }
}

// Odd sizes: chroma planes of rounded-up size, rows padded to the stride; the frames pass in place,
// as they came while the gains are all 1.
TEST_F(ElementTest, OddSizesPassInPlace) {
  for (const char* format : {"I420", "NV12", "Y42B"}) {
    ElementHarness h(videoCaps(format, 63, 47, kFps, kLinearFullRange));
    g_object_set(h.element(), "grid-rows", 16u, nullptr);
    for (uint32_t n = 0; n < 3; ++n) {
      GstBuffer* in = makeFrame(h.info(), bandedScene(h.info(), n), n * kFramePeriod);
      const std::vector<std::vector<uint32_t>> luma = planeSamples(h.info(), in, 0);
      const std::vector<std::vector<uint32_t>> chroma = planeSamples(h.info(), in, 1);
      const void* data = bufferData(in);
      GstBuffer* out = h.pushAndPull(in);
      ASSERT_NE(out, nullptr) << format;
      EXPECT_EQ(bufferData(out), data) << format;
      EXPECT_EQ(planeSamples(h.info(), out, 0), luma) << format;
      EXPECT_EQ(planeSamples(h.info(), out, 1), chroma) << format;
      gst_buffer_unref(out);
    }
  }
}

// Without a frame rate the library has no frame period: such caps are refused.
TEST_F(ElementTest, CapsWithoutAFrameRateAreRefused) {
  ElementHarness h(videoCaps("GRAY8", kWidth, kHeight, 0));
  EXPECT_NE(h.push(greyFrame(h.info(), 0)), GST_FLOW_OK);
}

}  // namespace
}  // namespace gst_deflicker_test
