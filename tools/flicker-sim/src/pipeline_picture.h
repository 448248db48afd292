// The picture of a run's frames after a pipeline (--processed): one frame as the sensor
// delivered it beside the same frame as the pipeline gave it back, and the two row profiles,
// drawn with PLplot (pipeline.png).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sensor_frame.h"

namespace flicker {

struct PipelineFrame {
  uint32_t frame = 0;
  int width = 0;
  int height = 0;
  std::vector<double> before;          // the sensor's samples (digital numbers), row by row
  std::vector<double> after;           // the pipeline's samples on the same scale
  std::vector<double> before_profile;  // row means relative to the scene under steady light
  std::vector<double> after_profile;
};

struct PipelineCaption {
  std::string condition;  // e.g. "50 Hz mains, 30 fps, exposure 4000 us, readout 0.60"
  std::string pipeline;   // what the frames went through, e.g. the file's name
  double banding_hz = 0.0;
  double before_db = 0.0;  // this frame's banding
  double after_db = 0.0;
  // Over the measured frames.
  uint32_t first_measured = 0;
  uint32_t measured = 0;
  double mean_before_db = 0.0;
  double mean_after_db = 0.0;
  double simulated_library_db = 0.0;  // flicker-sim's own compensation of the same frames
};

std::string pipelinePng(const PipelineFrame& frame, const PipelineCaption& caption);

}  // namespace flicker
