#include "simulated_video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "banding.h"
#include "options.h"
#include "rolling_shutter.h"
#include "scene.h"
#include "tool_common/child_process.h"

namespace gst_deflicker_test {

namespace {

constexpr std::chrono::seconds kDeadline{300};

}  // namespace

SimulatedVideo simulateVideo(const std::filesystem::path& dir, const std::string& format) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SimulatedVideo video;
  video.file = dir / ("video-" + format + ".raw");
  const tools::ChildRun run =
      tools::runChild(FLICKER_SIM_PROGRAM,
                      {"--video", video.file.string(), "--video-format", format, "--no-images",
                       "--quiet-library", "--json", "--out", (dir / "out").string()},
                      kDeadline);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  if (run.exitStatus != 0) return video;
  video.run = nlohmann::json::parse(run.out);
  const nlohmann::json& written = video.run["video"];
  video.frames = written["frames"];
  video.width = written["width"];
  video.height = written["height"];
  video.frame_bytes = written["frame_bytes"];
  video.rawvideoparse = written["rawvideoparse"];
  video.first_measured = video.run["first_result_frame"].get<uint32_t>() + 1;
  video.measured = video.run["measured_frames"];
  return video;
}

std::vector<std::string> readFrames(const std::filesystem::path& file, uint64_t frame_bytes) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> frames;
  for (size_t at = 0; frame_bytes > 0 && at + frame_bytes <= bytes.size(); at += frame_bytes) {
    frames.push_back(bytes.substr(at, frame_bytes));
  }
  return frames;
}

std::vector<double> lumaRowMeans(const uint8_t* plane, size_t stride, int width, int height,
                                 int bytes_per_sample) {
  std::vector<double> means;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = plane + static_cast<size_t>(y) * stride;
    double sum = 0.0;
    for (int x = 0; x < width; ++x) {
      if (bytes_per_sample == 2) {
        uint16_t sample;
        std::memcpy(&sample, row + 2 * x, 2);
        sum += sample;
      } else {
        sum += row[x];
      }
    }
    means.push_back(sum / width);
  }
  return means;
}

BandingMeter::BandingMeter()
    : scenario_(flicker::parseOptions({}).scenario),
      steady_profile_(flicker::sceneRowMeans(flicker::scenarioScene(scenario_))),
      row_times_(flicker::rowMidExposureTimes(flicker::scenarioTiming(scenario_))),
      flicker_hz_(2.0 * scenario_.lamp.mains_hz) {}

double BandingMeter::banding(const std::vector<double>& row_means) const {
  std::vector<double> profile(row_means.size());
  for (size_t y = 0; y < profile.size(); ++y) profile[y] = row_means[y] / steady_profile_[y];
  return flicker::relativeAmplitude(flicker::fitTone(profile, row_times_, flicker_hz_));
}

double meanDb(const std::vector<double>& amplitudes, uint32_t first, uint32_t count) {
  double sum = 0.0;
  for (uint32_t i = first; i < first + count; ++i) sum += amplitudes.at(i);
  return flicker::amplitudeToDb(sum / count);
}

}  // namespace gst_deflicker_test
