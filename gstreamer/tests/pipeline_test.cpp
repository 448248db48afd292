// The element in real gst-launch-1.0 pipelines, from the built plug-in file:
//
// - gst-inspect-1.0 lists the plug-in cleanly;
// - end to end: flicker-sim's banded video (I420) -> rawvideoparse -> deflicker -> vp8enc ->
//   webmmux -> file, and the same without deflicker; both files decoded back and their banding
//   measured with flicker-sim's own measure over the frames flicker-sim measures. The frames
//   enter at the video's frame rate (identity sync=true), as from a camera, so the library's
//   worker has a frame period for each detection. Through the codec the element must cut the
//   banding by at least half of what flicker-sim's own compensation does; the figures are
//   printed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "simulated_video.h"
#include "tool_common/child_process.h"

namespace gst_deflicker_test {
namespace {

constexpr std::chrono::seconds kDeadline{120};

// gst-launch-1.0 and gst-inspect-1.0 find the built plug-in and keep their registry in the build
// tree, apart from the user's.
void useBuiltPlugin() {
  setenv("GST_PLUGIN_PATH_1_0", GST_DEFLICKER_PLUGIN_DIR, 1);
  setenv("GST_REGISTRY_1_0", GST_DEFLICKER_TOOLS_REGISTRY, 1);
}

tools::ChildRun gstLaunch(const std::string& pipeline) {
  std::vector<std::string> args{"-q"};
  size_t at = 0;
  while (at < pipeline.size()) {
    const size_t space = pipeline.find(' ', at);
    const size_t end = space == std::string::npos ? pipeline.size() : space;
    if (end > at) args.push_back(pipeline.substr(at, end - at));
    at = end + 1;
  }
  return tools::runChild(GST_LAUNCH_PROGRAM, args, kDeadline);
}

// The banding of every frame of an I420 file in GStreamer's default layout.
std::vector<double> i420Banding(const std::filesystem::path& file, const SimulatedVideo& video,
                                const BandingMeter& meter) {
  const size_t stride = (static_cast<size_t>(video.width) + 3) / 4 * 4;
  std::vector<double> banding;
  for (const std::string& frame : readFrames(file, video.frame_bytes)) {
    const auto* luma = reinterpret_cast<const uint8_t*>(frame.data());
    banding.push_back(meter.banding(lumaRowMeans(luma, stride, video.width, video.height, 1)));
  }
  return banding;
}

// Encodes the video to WebM through `filter` (a pipeline fragment, or empty) and decodes it back
// to raw I420; the decoded file's path.
std::filesystem::path throughVp8(const SimulatedVideo& video, const std::string& filter,
                                 const std::string& name) {
  const std::filesystem::path dir = video.file.parent_path();
  const std::filesystem::path webm = dir / (name + ".webm");
  const std::filesystem::path decoded = dir / (name + ".i420");
  const tools::ChildRun encode =
      gstLaunch("filesrc location=" + video.file.string() + " ! " + video.rawvideoparse +
                " ! identity sync=true ! " + filter +
                "vp8enc ! webmmux ! filesink location=" + webm.string());
  EXPECT_EQ(encode.exitStatus, 0) << encode.err;
  const tools::ChildRun decode =
      gstLaunch("filesrc location=" + webm.string() +
                " ! matroskademux ! vp8dec ! video/x-raw,format=I420 ! filesink location=" +
                decoded.string());
  EXPECT_EQ(decode.exitStatus, 0) << decode.err;
  return decoded;
}

TEST(GstLaunch, InspectListsThePluginCleanly) {
  useBuiltPlugin();
  const tools::ChildRun run = tools::runChild(GST_INSPECT_PROGRAM, {"deflicker"}, kDeadline);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  for (const char* text : {"Flicker banding compensation", "readout-time", "exposure-time",
                           "lamp-depth", "band-amplitude", "gain-offset", "grid-rows",
                           "grid-columns", "freq-resolution", "min-frames", "apply-to"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

TEST(GstLaunch, EndToEndThroughVp8TheElementCutsTheBanding) {
  useBuiltPlugin();
  const SimulatedVideo video =
      simulateVideo(std::filesystem::path(::testing::TempDir()) / "deflicker-gst-launch", "i420");
  ASSERT_GT(video.frames, 0u);
  const BandingMeter meter;
  const flicker::Scenario& s = meter.scenario();
  const std::string element =
      "deflicker readout-time=" +
      std::to_string(std::llround(s.readout_share * 1e9 / s.frame_rate)) +
      " exposure-time=" + std::to_string(std::llround(s.exposure_us * 1e3)) + " ! ";
  const std::vector<double> original = i420Banding(video.file, video, meter);
  const std::vector<double> plain = i420Banding(throughVp8(video, "", "plain"), video, meter);
  const std::vector<double> compensated =
      i420Banding(throughVp8(video, element, "deflicker"), video, meter);
  ASSERT_EQ(plain.size(), video.frames);
  ASSERT_EQ(compensated.size(), video.frames);

  const uint32_t first = video.first_measured, count = video.measured;
  const double originalDb = meanDb(original, first, count);
  const double plainDb = meanDb(plain, first, count);
  const double compensatedDb = meanDb(compensated, first, count);
  const double changeDb = compensatedDb - plainDb;
  const double simChangeDb = video.run["change_db"];
  std::printf(
      "frames %u..%u, banding: I420 file %.2f dB (flicker-sim's 10-bit frames %.2f dB); through "
      "VP8 %.2f dB without the element, %.2f dB with it: change %.2f dB (flicker-sim, gains "
      "for the next frame: %.2f dB)\n",
      first, first + count - 1, originalDb, video.run["before_db"].get<double>(), plainDb,
      compensatedDb, changeDb, simChangeDb);
  EXPECT_LT(changeDb, simChangeDb / 2.0);
}

}  // namespace
}  // namespace gst_deflicker_test
