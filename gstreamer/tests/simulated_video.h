// flicker-sim's banded video for the element's tests: the tool run as a child process on its
// default condition, writing its sensor frames as raw video (--video) with its own figures in
// JSON; and the tool again on what a pipeline made of those frames (--processed), measuring
// them with its own banding measure over the frames it measures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "simulation.h"

namespace gst_deflicker_test {

// flicker-sim's default condition, as its options set it.
flicker::Scenario defaultScenario();

struct SimulatedVideo {
  nlohmann::json run;  // flicker-sim's --json report
  std::string format;  // "gray16-le", "i420"
  std::filesystem::path file;
  uint32_t frames = 0;
  int width = 0;
  int height = 0;
  uint64_t frame_bytes = 0;
  std::string rawvideoparse;  // the element that reads the file
};

// Runs flicker-sim on its default condition with --video in `format` into `dir`; a failed run
// fails the calling test (the result's frames are then 0).
SimulatedVideo simulateVideo(const std::filesystem::path& dir, const std::string& format);

// Runs flicker-sim again, with --processed `file` (the video's frames after a pipeline), and
// returns its "pipeline" figures (before_db, after_db, change_db over the measured frames); an
// empty object when the run failed (which fails the calling test).
nlohmann::json measureProcessed(const SimulatedVideo& video, const std::filesystem::path& file);

}  // namespace gst_deflicker_test
