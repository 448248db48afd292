// The element in real gst-launch-1.0 pipelines, from the built plug-in file:
//
// - gst-inspect-1.0 lists the plug-in cleanly;
// - the path most video takes: flicker-sim's sRGB-coded GRAY8 video through videoconvert into
//   I420, whose caps state no transfer function, then deflicker (set as flicker-sim's pipeline
//   is), and back to GRAY8: the change of banding equals flicker-sim's own within 0.5 dB;
// - end to end: the same video -> videoconvert -> I420 -> deflicker -> vp8enc -> webmmux ->
//   file, and the same without deflicker; both files decoded back and their banding measured
//   with flicker-sim's own measure over the frames flicker-sim measures. Through the codec the
//   element must cut the banding by at least half of what flicker-sim's own compensation does;
//   the figures are printed.
//
// The frames enter at the video's frame rate (identity sync=true), as from a camera, so the
// library's worker has a frame period for each detection.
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

// The decoded frames as flicker-sim reads them back (its --video-format).
constexpr const char* kBackToGray8 = "videoconvert ! video/x-raw,format=GRAY8 ! ";

// The video into I420 as videoconvert offers it, with no transfer function stated.
std::string intoI420(const SimulatedVideo& video) {
  return "filesrc location=" + video.file.string() + " ! " + video.rawvideoparse +
         " ! identity sync=true ! videoconvert ! video/x-raw,format=I420 ! ";
}

// Encodes the video to WebM through `filter` (a pipeline fragment, or empty) and decodes it back
// to the video's format; the decoded file's path.
std::filesystem::path throughVp8(const SimulatedVideo& video, const std::string& filter,
                                 const std::string& name) {
  const std::filesystem::path dir = video.file.parent_path();
  const std::filesystem::path webm = dir / (name + ".webm");
  const std::filesystem::path decoded = dir / (name + ".gray8");
  const tools::ChildRun encode =
      gstLaunch(intoI420(video) + filter + "vp8enc ! webmmux ! filesink location=" + webm.string());
  EXPECT_EQ(encode.exitStatus, 0) << encode.err;
  const tools::ChildRun decode =
      gstLaunch("filesrc location=" + webm.string() + " ! matroskademux ! vp8dec ! " +
                kBackToGray8 + "filesink location=" + decoded.string());
  EXPECT_EQ(decode.exitStatus, 0) << decode.err;
  return decoded;
}

// The element set to flicker-sim's sensor, applying its tables as flicker-sim does.
std::string elementAsFlickerSim(const flicker::Scenario& s) {
  const char* target = s.stream.table_target == DEFLICKER_TABLE_NEXT_FRAME ? "next-frame"
                                                                            : "same-frame";
  return "deflicker readout-time=" +
         std::to_string(std::llround(s.readout_share * 1e9 / s.frame_rate)) +
         " exposure-time=" + std::to_string(std::llround(s.exposure_us * 1e3)) +
         " apply-to=" + target + " ! ";
}

SimulatedVideo srgbVideo(const char* name) {
  return simulateVideo(std::filesystem::path(GST_DEFLICKER_TEST_SCRATCH) / name, "gray8");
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

TEST(GstLaunch, VideoconvertsI420WithoutATransferFunctionAgreesWithFlickerSim) {
  useBuiltPlugin();
  const SimulatedVideo video = srgbVideo("deflicker-gst-videoconvert");
  ASSERT_GT(video.frames, 0u);
  const std::filesystem::path out = video.file.parent_path() / "deflickered.gray8";
  const tools::ChildRun run = gstLaunch(intoI420(video) + elementAsFlickerSim(defaultScenario()) +
                                        kBackToGray8 + "filesink location=" + out.string());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const nlohmann::json pipeline = measureProcessed(video, out);
  ASSERT_TRUE(pipeline.contains("change_db")) << pipeline.dump();
  const double changeDb = pipeline["change_db"], simChangeDb = video.run["change_db"];
  std::printf("change %.3f dB with the element on videoconvert's I420, %.3f dB in flicker-sim\n",
              changeDb, simChangeDb);
  // videoconvert copies GRAY8's full-range values into I420, whose caps then default to the
  // limited range, and the element assumes BT.601 for them: it reads the light slightly
  // stretched, and the guard gives the table the strength the frames show.
  EXPECT_NEAR(changeDb, simChangeDb, 0.5);
}

TEST(GstLaunch, EndToEndThroughVp8TheElementCutsTheBanding) {
  useBuiltPlugin();
  const SimulatedVideo video = srgbVideo("deflicker-gst-launch");
  ASSERT_GT(video.frames, 0u);
  const std::string element = elementAsFlickerSim(defaultScenario());
  const nlohmann::json plain = measureProcessed(video, throughVp8(video, "", "plain"));
  const nlohmann::json compensated =
      measureProcessed(video, throughVp8(video, element, "deflicker"));
  ASSERT_TRUE(plain.contains("after_db") && compensated.contains("after_db"));

  const double plainDb = plain["after_db"], compensatedDb = compensated["after_db"];
  const double changeDb = compensatedDb - plainDb;
  const double simChangeDb = video.run["change_db"];
  std::printf(
      "frames %d..%d, banding: %.2f dB as the sensor delivered them; through VP8 %.2f dB "
      "without the element, %.2f dB with it: change %.2f dB (flicker-sim: %.2f dB)\n",
      compensated["first_measured"].get<int>(),
      compensated["first_measured"].get<int>() + compensated["measured_frames"].get<int>() - 1,
      compensated["before_db"].get<double>(), plainDb, compensatedDb, changeDb, simChangeDb);
  EXPECT_LT(changeDb, simChangeDb / 2.0);
}

}  // namespace
}  // namespace gst_deflicker_test
