// flicker-sim's video frames are laid out as GStreamer lays out their format by default, which
// is what rawvideoparse reads without plane offsets or strides given: the frame size and the
// rows of every plane agree for even and odd sizes.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "video_file.h"

namespace {

struct LayoutCase {
  flicker::VideoFormat format;
  GstVideoFormat gst_format;
  int width;
  int height;
};

class SimulatedVideoLayout : public ::testing::TestWithParam<LayoutCase> {};

// A frame whose sample (x, y) is x + 3y (10 bits), so that every row is told apart.
flicker::RawFrame numberedFrame(int width, int height) {
  flicker::RawFrame frame{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      frame.pixels.push_back(static_cast<uint16_t>((x + 3 * y) % 1024));
  }
  return frame;
}

TEST_P(SimulatedVideoLayout, MatchesGStreamersDefaultLayout) {
  const LayoutCase& c = GetParam();
  GstVideoInfo info;
  ASSERT_TRUE(gst_video_info_set_format(&info, c.gst_format, static_cast<guint>(c.width),
                                        static_cast<guint>(c.height)));
  const flicker::VideoLayout layout{c.format, c.width, c.height, 30.0};
  EXPECT_EQ(flicker::videoFrameBytes(layout), GST_VIDEO_INFO_SIZE(&info));

  const flicker::RawFrame raw = numberedFrame(c.width, c.height);
  const std::string bytes = flicker::videoFrame(layout, raw);
  ASSERT_EQ(bytes.size(), GST_VIDEO_INFO_SIZE(&info));
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t stride = static_cast<size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
  for (int y = 0; y < c.height; ++y) {
    const int x = c.width - 1;  // the last sample of the row, just before any padding
    if (c.format == flicker::VideoFormat::Gray16) {
      uint16_t sample;
      std::memcpy(&sample, data + y * stride + 2 * x, 2);
      EXPECT_EQ(sample, raw.at(x, y) << 6) << "row " << y;
    } else if (c.format == flicker::VideoFormat::Gray8) {
      // Coded by the sRGB curve as GStreamer's own colour helpers code it.
      const double light = raw.at(x, y) / 1023.0;
      EXPECT_EQ(data[y * stride + x],
                std::lround(255.0 * gst_video_transfer_function_encode(GST_VIDEO_TRANSFER_SRGB,
                                                                       light)))
          << "row " << y;
    } else {
      EXPECT_EQ(data[y * stride + x], std::lround(raw.at(x, y) * 255.0 / 1023.0)) << "row " << y;
    }
  }
  if (c.format == flicker::VideoFormat::I420) {
    const size_t chroma = static_cast<size_t>(GST_VIDEO_INFO_PLANE_OFFSET(&info, 1));
    for (size_t at = chroma; at < bytes.size(); ++at) ASSERT_EQ(data[at], 128) << "byte " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SimulatedVideoLayout,
    ::testing::Values(LayoutCase{flicker::VideoFormat::Gray16, GST_VIDEO_FORMAT_GRAY16_LE, 384,
                                 256},
                      LayoutCase{flicker::VideoFormat::Gray16, GST_VIDEO_FORMAT_GRAY16_LE, 5, 3},
                      LayoutCase{flicker::VideoFormat::I420, GST_VIDEO_FORMAT_I420, 384, 256},
                      LayoutCase{flicker::VideoFormat::I420, GST_VIDEO_FORMAT_I420, 5, 3},
                      LayoutCase{flicker::VideoFormat::I420, GST_VIDEO_FORMAT_I420, 7, 2},
                      LayoutCase{flicker::VideoFormat::Gray8, GST_VIDEO_FORMAT_GRAY8, 384, 256},
                      LayoutCase{flicker::VideoFormat::Gray8, GST_VIDEO_FORMAT_GRAY8, 5, 3}));

// The measure reads an sRGB-coded frame back into the sensor's linear numbers: within half a
// code step of the curve everywhere.
TEST(SimulatedVideoSrgb, CodedFramesReadBackAsTheirLight) {
  const flicker::VideoLayout layout{flicker::VideoFormat::Gray8, 1024, 1, 30.0};
  flicker::RawFrame ramp{1024, 1, {}};
  for (uint16_t v = 0; v < 1024; ++v) ramp.pixels.push_back(v);
  const std::vector<double> luma = flicker::videoFrameLuma(layout, flicker::videoFrame(layout, ramp));
  for (int v = 0; v < 1024; ++v) {
    const double coded = flicker::srgbEncode(v / 1023.0) * 255.0;
    const double step = (flicker::srgbDecode((coded + 0.5) / 255.0) -
                         flicker::srgbDecode(std::max(coded - 0.5, 0.0) / 255.0)) *
                        1023.0;
    EXPECT_NEAR(luma[static_cast<size_t>(v)], v, step / 2.0 + 1e-9) << v;
  }
}

// rawvideoparse takes the frame rate as a fraction: whole rates over 1, others to a thousandth.
TEST(SimulatedVideoRate, FrameRatesAreFractionsOfTheSameRate) {
  const struct {
    double fps;
    const char* fraction;
  } cases[] = {{30.0, "30/1"}, {25.0, "25/1"}, {29.97, "2997/100"}, {12.5, "25/2"}};
  for (const auto& c : cases) {
    EXPECT_EQ(flicker::frameRateFraction(c.fps), c.fraction) << c.fps;
    gint n = 0, d = 0;
    ASSERT_EQ(std::sscanf(c.fraction, "%d/%d", &n, &d), 2);
    EXPECT_NEAR(static_cast<double>(n) / d, c.fps, 1e-9);
  }
}

}  // namespace
