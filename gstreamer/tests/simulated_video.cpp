/*
 * Runs flicker-sim as a child process twice: once to write its banded raw video with a JSON
 * report, and once to measure frames a pipeline made from that video. Both runs go through
 * runFlickerSim, and every field read here comes from its parsed stdout, so callers check for the
 * "video" or "pipeline" key before reading.
 */
#include "simulated_video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "options.h"
#include "tool_common/child_process.h"

namespace gst_deflicker_test {

namespace {

constexpr std::chrono::seconds kDeadline{300};

nlohmann::json runFlickerSim(const std::filesystem::path& dir, std::vector<std::string> args) {
  // Every run adds the same output flags after the caller's, with --out naming an out folder
  // inside dir.
  for (const char* arg : {"--no-images", "--quiet-library", "--json", "--out"}) args.push_back(arg);
  args.push_back((dir / "out").string());
  const tools::ChildRun run = tools::runChild(FLICKER_SIM_PROGRAM, args, kDeadline);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The failed run has already failed the test through EXPECT_EQ, and returning an empty object
  // keeps its stdout from being parsed.
  if (run.exitStatus != 0) return nlohmann::json::object();
  return nlohmann::json::parse(run.out);
}

}  // namespace

flicker::Scenario defaultScenario() {
  return flicker::parseOptions({}).scenario;
}

SimulatedVideo simulateVideo(const std::filesystem::path& dir, const std::string& format) {
  // Clearing dir first keeps an earlier run's files from being measured.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SimulatedVideo video;
  video.format = format;
  video.file = dir / ("video-" + format + ".raw");
  video.run = runFlickerSim(dir, {"--video", video.file.string(), "--video-format", format});
  if (!video.run.contains("video")) return video;
  const nlohmann::json& written = video.run["video"];
  video.frames = written["frames"];
  video.width = written["width"];
  video.height = written["height"];
  video.frame_bytes = written["frame_bytes"];
  video.rawvideoparse = written["rawvideoparse"];
  return video;
}

nlohmann::json measureProcessed(const SimulatedVideo& video, const std::filesystem::path& file) {
  const nlohmann::json run = runFlickerSim(
      file.parent_path(), {"--processed", file.string(), "--video-format", video.format});
  return run.contains("pipeline") ? run["pipeline"] : nlohmann::json::object();
}

}  // namespace gst_deflicker_test
