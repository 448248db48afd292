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
  const SimulatedVideo video = simulateVideo(
      std::filesystem::path(GST_DEFLICKER_TEST_SCRATCH) / "deflicker-gst-launch", "i420");
  ASSERT_GT(video.frames, 0u);
  const flicker::Scenario s = defaultScenario();
  const std::string element =
      "deflicker readout-time=" +
      std::to_string(std::llround(s.readout_share * 1e9 / s.frame_rate)) +
      " exposure-time=" + std::to_string(std::llround(s.exposure_us * 1e3)) + " ! ";
  const nlohmann::json plain = measureProcessed(video, throughVp8(video, "", "plain"));
  const nlohmann::json compensated =
      measureProcessed(video, throughVp8(video, element, "deflicker"));
  ASSERT_TRUE(plain.contains("after_db") && compensated.contains("after_db"));

  const double plainDb = plain["after_db"], compensatedDb = compensated["after_db"];
  const double changeDb = compensatedDb - plainDb;
  const double simChangeDb = video.run["change_db"];
  std::printf(
      "frames %d..%d, banding: %.2f dB as the sensor delivered them; through VP8 %.2f dB "
      "without the element, %.2f dB with it: change %.2f dB (flicker-sim, gains for the next "
      "frame: %.2f dB)\n",
      compensated["first_measured"].get<int>(),
      compensated["first_measured"].get<int>() + compensated["measured_frames"].get<int>() - 1,
      compensated["before_db"].get<double>(), plainDb, compensatedDb, changeDb, simChangeDb);
  EXPECT_LT(changeDb, simChangeDb / 2.0);
}

}  // namespace
}  // namespace gst_deflicker_test
