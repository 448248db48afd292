// Two callers of one library must agree: flicker-sim's frames of its default condition, read
// from the video it writes, go through the deflicker element set to the same sensor (readout,
// exposure, lamp, grid) and applying each table to the frame flicker-sim applies it to. After
// every frame that hands a window over, the test waits for the worker's publication as
// flicker-sim does, so both see their first result at the same frame. flicker-sim then measures
// the element's frames (--processed) with its own measure: the element's change of banding must
// equal flicker-sim's own within 0.5 dB, on the linear 16-bit video that says so and on 8-bit
// sRGB-coded video whose caps state no transfer function, as most video comes.
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "element_harness.h"
#include "simulated_video.h"
#include "tool_common/worker_publication.h"

namespace gst_deflicker_test {
namespace {

constexpr std::chrono::milliseconds kWorkerDeadline{5000};
constexpr double kAgreementDb = 0.5;

// The element set to flicker-sim's sensor and lamp.
void setFlickerSimSensor(GstElement* element, const flicker::Scenario& s) {
  const double period_ns = 1e9 / s.frame_rate;
  g_object_set(element, "readout-time", static_cast<guint64>(s.readout_share * period_ns + 0.5),
               "exposure-time", static_cast<guint64>(s.exposure_us * 1000.0 + 0.5),
               "mains-frequency", s.lamp.mains_hz, "lamp-depth", s.lamp.depth, "grid-rows",
               s.stream.grid_rows, "grid-columns", s.stream.grid_columns, "freq-resolution",
               s.stream.freq_resolution_hz, "min-frames", s.stream.min_frames, "apply-to",
               static_cast<gint>(s.stream.table_target), nullptr);
}

// Pushes one frame of the video, waits for the worker when the frame handed a window over, and
// gives back what came out.
std::string pushFrame(ElementHarness& h, const std::string& bytes, uint32_t n, int fps) {
  GstBuffer* in = gst_buffer_new_memdup(bytes.data(), bytes.size());
  GST_BUFFER_PTS(in) = gst_util_uint64_scale_int(n, GST_SECOND, fps);
  const tools::PublicationWatch watch;
  GstBuffer* out = h.pushAndPull(in);
  if (watch.handedOver()) {
    EXPECT_TRUE(watch.waitForPublication(kWorkerDeadline)) << "frame " << n;
  }
  std::string result;
  if (out != nullptr) {
    result.resize(gst_buffer_get_size(out));
    gst_buffer_extract(out, 0, result.data(), result.size());
    gst_buffer_unref(out);
  }
  return result;
}

std::vector<std::string> readFrames(const std::filesystem::path& file, uint64_t frame_bytes) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> frames;
  for (std::string frame(frame_bytes, '\0'); in.read(frame.data(), frame.size());) {
    frames.push_back(frame);
  }
  return frames;
}

struct VideoCase {
  const char* name;
  const char* format;  // flicker-sim's --video-format
  const char* caps;    // the caps' format and colorimetry, as rawvideoparse gives them
  // The library's table as it is (no alignment, guard or flattened scene), against
  // flicker-sim's raw figure; else the stream's defaults against its own figure.
  bool raw;
};

class FlickerSimAgreement : public ::testing::TestWithParam<VideoCase> {};

TEST_P(FlickerSimAgreement, ElementChangesTheBandingAsFlickerSimDoes) {
  ASSERT_TRUE(startGStreamerWithPlugin());
  ASSERT_TRUE(tools::workerSignalsVisible());
  const VideoCase& c = GetParam();
  const std::filesystem::path dir = std::filesystem::path(GST_DEFLICKER_TEST_SCRATCH) /
                                    ("deflicker-agreement-" + std::string(c.name));
  const SimulatedVideo video = simulateVideo(dir, c.format);
  ASSERT_GT(video.frames, 0u);
  const flicker::Scenario s = defaultScenario();
  const auto fps = static_cast<int>(s.frame_rate);
  ASSERT_EQ(fps, s.frame_rate) << "the test pushes frames of a whole frame rate";

  ElementHarness h("video/x-raw," + std::string(c.caps) + ",width=" + std::to_string(video.width) +
                   ",height=" + std::to_string(video.height) + ",framerate=" + std::to_string(fps) +
                   "/1");
  setFlickerSimSensor(h.element(), s);
  if (c.raw) {
    g_object_set(h.element(), "align-phase", FALSE, "guard", FALSE, "flatten-scene", FALSE,
                 nullptr);
  }
  const std::vector<std::string> frames = readFrames(video.file, video.frame_bytes);
  ASSERT_EQ(frames.size(), video.frames);
  const std::filesystem::path processed = dir / "element.raw";
  std::ofstream out(processed, std::ios::binary);
  for (uint32_t n = 0; n < frames.size(); ++n) {
    const std::string frame = pushFrame(h, frames[n], n, fps);
    ASSERT_EQ(frame.size(), frames[n].size()) << "frame " << n;
    out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
  }
  out.close();
  ASSERT_TRUE(out.good());
  EXPECT_EQ(h.uintProperty("instances"), 1u);

  const nlohmann::json pipeline = measureProcessed(video, processed);
  ASSERT_TRUE(pipeline.contains("change_db")) << pipeline.dump();
  const double changeDb = pipeline["change_db"];
  const double simChangeDb = video.run[c.raw ? "raw_change_db" : "change_db"];
  std::printf(
      "frames %d..%d: before %.3f dB; change %.3f dB with the element, %.3f dB in "
      "flicker-sim\n",
      pipeline["first_measured"].get<int>(),
      pipeline["first_measured"].get<int>() + pipeline["measured_frames"].get<int>() - 1,
      pipeline["before_db"].get<double>(), changeDb, simChangeDb);
  EXPECT_NEAR(changeDb, simChangeDb, kAgreementDb);
}

INSTANTIATE_TEST_SUITE_P(Videos, FlickerSimAgreement,
                         ::testing::Values(VideoCase{"Gray16Linear", "gray16-le",
                                                     "format=GRAY16_LE,colorimetry=1:4:1:1", false},
                                           VideoCase{"Gray8Srgb", "gray8", "format=GRAY8", false},
                                           VideoCase{"Gray16LinearRawTable", "gray16-le",
                                                     "format=GRAY16_LE,colorimetry=1:4:1:1", true}),
                         [](const ::testing::TestParamInfo<VideoCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace gst_deflicker_test
