// flicker-sim end to end against the built libdeflicker. The default scene (a 50 Hz lamp, 30
// frames per second) must be detected as 100 Hz flicker, and the ideal 128-band gains must cut
// the measured banding by at least 15 dB, a check of the measurement itself; the library's own
// change of banding is reported, not asserted. Beyond that: without flicker no run is locked, a
// condition's change_db is the same in a single run and in the matrix, the JSON carries its
// fields, and bad input is refused by name with exit status 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tool_common/child_process.h"

namespace {

using Json = nlohmann::json;

std::filesystem::path scratch(const char* name) {
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
  std::filesystem::remove_all(path);
  return path;
}

// A run must end long before this; one that hangs (on a FIFO, say) fails instead of hanging.
constexpr std::chrono::seconds kDeadline{300};

// Runs the tool with the arguments, split at blanks (no test path has one).
tools::ChildRun runTool(const std::string& arguments) {
  std::vector<std::string> args;
  std::istringstream words(arguments);
  for (std::string word; words >> word;) args.push_back(word);
  const tools::ChildRun run = tools::runChild(FLICKER_SIM_PROGRAM, args, kDeadline);
  EXPECT_FALSE(run.timedOut) << arguments;
  return run;
}

Json runJson(const std::string& arguments) {
  const tools::ChildRun run = runTool(arguments + " --json");
  EXPECT_EQ(run.exitStatus, 0) << arguments << "\n" << run.err;
  return Json::parse(run.out, nullptr, false);
}

const char* const kRunFields[] = {
    "mains_hz",       "fps",         "exposure_us",     "readout_share",
    "band_amplitude", "gain_offset", "true_banding_hz", "peak_hz",
    "label_hz",       "detection",   "before_db",       "library_db",
    "ideal_db",       "change_db",   "ideal_change_db", "phase_error_deg"};

TEST(FlickerSimEndToEnd, DefaultSceneIsDetectedAndIdealGainsCutTheBanding) {
  const std::filesystem::path out = scratch("flicker-sim-e2e");
  const Json run = runJson("--out " + out.string());
  ASSERT_TRUE(run.is_object());
  for (const char* field : kRunFields) EXPECT_TRUE(run.contains(field)) << field;
  EXPECT_EQ(run["label_hz"], 100.0);
  EXPECT_EQ(run["detection"], "locked");
  EXPECT_LE(run["ideal_change_db"].get<double>(), -15.0);
  EXPECT_DOUBLE_EQ(run["change_db"].get<double>(),
                   run["library_db"].get<double>() - run["before_db"].get<double>());
  std::printf("default scene: %s\n", run.dump().c_str());
  for (const char* file : {"comparison.png", "profile.png", "frames.csv"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(out / file)) << file;
  }
}

TEST(FlickerSimEndToEnd, WithoutFlickerNoRunIsLocked) {
  const Json single = runJson("--depth 0 --no-images --out " + scratch("flicker-sim-d0").string());
  EXPECT_EQ(single["detection"], "no-flicker");
  const Json matrix = runJson(
      "--matrix --depth 0 --matrix-fps 30 --matrix-exposures-us 1000,6000 --matrix-readout 0.6 "
      "--measured-frames 5 --no-images");
  ASSERT_TRUE(matrix.contains("conditions") && matrix.contains("summary"));
  for (const Json& condition : matrix["conditions"]) {
    EXPECT_EQ(condition["detection"], "no-flicker") << condition.dump();
  }
  EXPECT_EQ(matrix["summary"]["locked"], 0);
  EXPECT_EQ(matrix["summary"]["helped"], 0);
}

TEST(FlickerSimEndToEnd, ChangeIsTheSameInASingleRunAndInTheMatrix) {
  const Json single =
      runJson("--mains 50 --fps 30 --exposure-us 6000 --readout-share 0.6 --no-images --out " +
              scratch("flicker-sim-one").string());
  const Json matrix = runJson(
      "--matrix --matrix-mains 50 --matrix-fps 30 --matrix-exposures-us 6000 "
      "--matrix-readout 0.6 --no-images");
  ASSERT_EQ(matrix["conditions"].size(), 1u);
  const Json& condition = matrix["conditions"][0];
  EXPECT_DOUBLE_EQ(single["change_db"].get<double>(), condition["change_db"].get<double>());
  EXPECT_DOUBLE_EQ(single["band_amplitude"].get<double>(),
                   condition["band_amplitude"].get<double>());
  EXPECT_EQ(single["detection"], condition["detection"]);
  for (const char* field : kRunFields) EXPECT_TRUE(condition.contains(field)) << field;
  for (const char* field :
       {"conditions", "locked", "helped", "harmed", "neutral", "median_change_db"}) {
    EXPECT_TRUE(matrix["summary"].contains(field)) << field;
  }
}

TEST(FlickerSimEndToEnd, MatrixWritesItsTableCsvAndHeatMap) {
  const std::filesystem::path out = scratch("flicker-sim-matrix");
  const std::filesystem::path csv = out / "table.csv";
  std::filesystem::create_directories(out);
  const tools::ChildRun run = runTool(
      "--matrix --matrix-mains 50,60 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.5 --measured-frames 5 --out " +
      out.string() + " --matrix-csv " + csv.string());
  std::printf("%s", run.out.c_str());
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("change_db"), std::string::npos);
  EXPECT_NE(run.out.find("# summary: 2 conditions"), std::string::npos);
  std::ifstream file(csv);
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) ++lines;
  EXPECT_EQ(lines, 3);  // header and two conditions
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "matrix.png"));
}

struct RefusedCase {
  std::string arguments;
  int status;
  std::string message;
};

TEST(FlickerSimEndToEnd, BadInputIsRefusedByName) {
  const std::filesystem::path fifo = scratch("flicker-sim-fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const RefusedCase cases[] = {
      {"--library /nonexistent/libdeflicker.so", 1, "cannot load /nonexistent/libdeflicker.so"},
      {"--frobnicate", 2, "unknown option \"--frobnicate\""},
      {"--grid 50x16", 2, "--grid"},
      {"--scene /nonexistent.png", 2, "--scene"},
      {"--scene " + fifo.string(), 2, "--scene"},
      {"--mains-phase nan", 2, "--mains-phase"},
      {"--noise nan", 2, "--noise"},
      {"--image-frame 1000 --frames 60", 2, "--image-frame"},
      {"--line-time-us 0", 2, "--line-time-us"},
      {"--matrix --measured-frames 0", 2, "--measured-frames"},
      {"--matrix --fps 30", 2, "--fps"},
      {"--matrix --matrix-csv " + fifo.string(), 2, "--matrix-csv"},
      {"--matrix --matrix-csv " + scratch("flicker-sim-none").string() + "/table.csv", 2,
       "--matrix-csv"},
      {"--out " + fifo.string(), 2, "--out"},
      {"--out /dev/null/flicker-sim-out", 2, "cannot create --out /dev/null/flicker-sim-out"},
      {"--frames 30 --out /proc/flicker-sim-out", 1, "cannot create --out /proc/flicker-sim-out"},
      {"--video " + fifo.string(), 2, "--video"},
      {"--video " + scratch("flicker-sim-none").string() + "/video.raw", 2, "--video"},
      {"--video-format i420", 2, "--video-format applies only with --video or --processed"},
      {"--video v.raw --video-format yuy2", 2, "--video-format"},
      {"--matrix --video v.raw", 2, "--video applies to a single run"},
      {"--processed " + fifo.string(), 2, "--processed"},
      {"--processed /nonexistent.raw", 2, "--processed"},
  };
  for (const RefusedCase& c : cases) {
    const tools::ChildRun run = runTool(c.arguments);
    EXPECT_EQ(run.exitStatus, c.status) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    // Refused before the run: no report, no frame simulated.
    EXPECT_EQ(run.out, "") << c.arguments;
  }
}

// --matrix-csv goes through the checked writer: a device is written like a file, and a write
// that fails is a failure of the system, after the run. (The child's standard output is a file
// here, which the writer opens anew: the table lands at its start, over the report.)
TEST(FlickerSimEndToEnd, MatrixCsvIsWrittenToDevicesAndChecked) {
  const std::string matrix =
      "--matrix --matrix-mains 50 --matrix-fps 30 --matrix-exposures-us 1000 "
      "--matrix-readout 0.6 --measured-frames 5 --no-images --matrix-csv ";
  const tools::ChildRun toStdout = runTool(matrix + "/dev/stdout");
  EXPECT_EQ(toStdout.exitStatus, 0) << toStdout.err;
  EXPECT_NE(toStdout.out.find("mains_hz,depth,fps,"), std::string::npos) << toStdout.out;
  EXPECT_EQ(runTool(matrix + "/dev/null").exitStatus, 0);
  const tools::ChildRun toFull = runTool(matrix + "/dev/full");
  EXPECT_EQ(toFull.exitStatus, 1);
  EXPECT_NE(toFull.err.find("--matrix-csv /dev/full: cannot write"), std::string::npos)
      << toFull.err;
}

// --video holds every frame of the run in the layout GStreamer's rawvideoparse reads, and the
// report gives the line that reads it; a write that fails is a failure of the system.
TEST(FlickerSimEndToEnd, VideoHoldsEveryFrameOfTheRun) {
  const std::filesystem::path out = scratch("flicker-sim-video");
  std::filesystem::create_directories(out);
  struct Case {
    const char* format;
    uint64_t frame_bytes;  // 384 x 256 samples; I420 with two 192 x 128 chroma planes
  };
  for (const Case& c : {Case{"gray16-le", 384 * 256 * 2}, Case{"i420", 384 * 256 * 3 / 2}}) {
    const std::filesystem::path video = out / (std::string(c.format) + ".raw");
    const Json run = runJson("--no-images --video-format " + std::string(c.format) + " --video " +
                             video.string() + " --out " + out.string());
    ASSERT_TRUE(run.contains("video")) << run.dump();
    const Json& written = run["video"];
    EXPECT_EQ(written["frame_bytes"], c.frame_bytes);
    // The run ends with the last measured frame.
    const int frames = run["first_result_frame"].get<int>() + 1 + run["measured_frames"].get<int>();
    EXPECT_EQ(written["frames"], frames);
    EXPECT_EQ(std::filesystem::file_size(video), c.frame_bytes * static_cast<uint64_t>(frames));
    EXPECT_EQ(written["rawvideoparse"],
              "rawvideoparse format=" + std::string(c.format) +
                  " width=384 height=256 framerate=30/1 colorimetry=1:4:1:1");
  }
  const tools::ChildRun text = runTool("--no-images --quiet-library --video " +
                                       (out / "v.raw").string() + " --out " + out.string());
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_NE(text.out.find("gst-launch-1.0 filesrc location=" + (out / "v.raw").string() +
                          " ! rawvideoparse format=gray16-le"),
            std::string::npos)
      << text.out;
  const tools::ChildRun toFull = runTool("--no-images --video /dev/full --out " + out.string());
  EXPECT_EQ(toFull.exitStatus, 1);
  EXPECT_NE(toFull.err.find("--video /dev/full: cannot write"), std::string::npos) << toFull.err;
}

// --processed measures a pipeline's frames with the run's own measure: the video itself, through
// no pipeline at all, has the banding the run measured before compensation; a file that is not
// made of the run's whole frames is refused.
TEST(FlickerSimEndToEnd, ProcessedVideoIsMeasuredLikeTheRun) {
  const std::filesystem::path out = scratch("flicker-sim-processed");
  std::filesystem::create_directories(out);
  const std::filesystem::path video = out / "video.raw";
  const Json written = runJson("--no-images --video " + video.string() + " --out " + out.string());
  const Json same = runJson("--processed " + video.string() + " --out " + out.string());
  ASSERT_TRUE(same.contains("pipeline")) << same.dump();
  EXPECT_DOUBLE_EQ(same["pipeline"]["before_db"].get<double>(), written["before_db"].get<double>());
  EXPECT_NEAR(same["pipeline"]["after_db"].get<double>(), written["before_db"].get<double>(), 1e-9);
  EXPECT_TRUE(std::filesystem::is_regular_file(out / "pipeline.png"));

  const std::filesystem::path cut = out / "cut.raw";
  std::filesystem::copy_file(video, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(video) / 2 + 1);
  const tools::ChildRun partial = runTool("--processed " + cut.string() + " --out " + out.string());
  EXPECT_EQ(partial.exitStatus, 2);
  EXPECT_NE(partial.err.find("are not whole frames"), std::string::npos) << partial.err;
  std::filesystem::resize_file(cut, written["video"]["frame_bytes"].get<uint64_t>() * 3);
  const tools::ChildRun shorter = runTool("--processed " + cut.string() + " --out " + out.string());
  EXPECT_EQ(shorter.exitStatus, 2);
  EXPECT_NE(shorter.err.find("3 frames, but the run has"), std::string::npos) << shorter.err;
}

TEST(FlickerSimEndToEnd, HelpAndVersionAnswer) {
  const tools::ChildRun help = runTool("--help");
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("EXIT STATUS"), std::string::npos);
  const tools::ChildRun version = runTool("--version");
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("flicker-sim ", 0), 0u) << version.out;
}

}  // namespace
