// flicker-sim's banded video for the element's tests: the tool run as a child process on its
// default condition, writing its sensor frames as raw video with its own figures in JSON, and
// flicker-sim's own banding measure (the row profile against the scene under steady light,
// fitted at the flicker frequency over the rows' exposure times) for frames that went through
// a pipeline.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "simulation.h"

namespace gst_deflicker_test {

struct SimulatedVideo {
  nlohmann::json run;  // flicker-sim's --json report
  std::filesystem::path file;
  uint32_t frames = 0;
  int width = 0;
  int height = 0;
  uint64_t frame_bytes = 0;
  std::string rawvideoparse;  // the element that reads the file
  // The frames flicker-sim measures: those after the frame whose call returned the first table.
  uint32_t first_measured = 0;
  uint32_t measured = 0;
};

// Runs flicker-sim on its default condition with --video in `format` ("gray16-le", "i420")
// into `dir`; a failed run fails the calling test (the result's frames are then 0).
SimulatedVideo simulateVideo(const std::filesystem::path& dir, const std::string& format);

// The frames of a raw video file, each as bytes.
std::vector<std::string> readFrames(const std::filesystem::path& file, uint64_t frame_bytes);

// Mean of each row of a luma plane of 8- or 16-bit samples.
std::vector<double> lumaRowMeans(const uint8_t* plane, size_t stride, int width, int height,
                                 int bytes_per_sample);

// flicker-sim's banding of its default condition: relative amplitude at the flicker frequency.
class BandingMeter {
 public:
  BandingMeter();
  double banding(const std::vector<double>& row_means) const;
  const flicker::Scenario& scenario() const { return scenario_; }

 private:
  flicker::Scenario scenario_;
  std::vector<double> steady_profile_;
  std::vector<double> row_times_;
  double flicker_hz_ = 0.0;
};

// The mean of amplitudes[first .. first + count) in dB, as flicker-sim averages its frames.
double meanDb(const std::vector<double>& amplitudes, uint32_t first, uint32_t count);

}  // namespace gst_deflicker_test
