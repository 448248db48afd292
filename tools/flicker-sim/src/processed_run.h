// A run's frames after a pipeline (--processed): the video that a pipeline made of the frames
// --video wrote (the same options give the same frames), measured frame by frame with the run's
// own banding measure over the frames the run measures, and pictured (pipeline.png).
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "report.h"
#include "simulation.h"
#include "video_file.h"

namespace flicker {

struct PipelineFigures {
  std::string file;
  uint32_t frames = 0;          // in the file
  uint32_t first_measured = 0;  // the run's measured frames
  uint32_t measured = 0;
  double before_db = 0.0;  // mean banding over them, as the sensor delivered them
  double after_db = 0.0;   // and as the pipeline gave them back
  double change_db = 0.0;
};

// Throws tools::BadInput when the file holds fewer frames than the run.
PipelineFigures measurePipeline(const Scenario& scenario, const BandingMeasure& measure,
                                const RunResult& result, const Summary& summary,
                                const ProcessedVideo& video);

// pipeline.png of the run's kept frame.
std::string pipelinePicture(const Scenario& scenario, const BandingMeasure& measure,
                            const RunResult& result, const Summary& summary,
                            const PipelineFigures& figures, const ProcessedVideo& video);

void printPipeline(FILE* out, const PipelineFigures& figures);
nlohmann::ordered_json pipelineJson(const PipelineFigures& figures);

}  // namespace flicker
