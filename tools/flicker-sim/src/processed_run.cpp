// The run's frames after a pipeline, measured and pictured.
#include "processed_run.h"

#include <filesystem>

#include "banding.h"
#include "formatted.h"
#include "pipeline_picture.h"
#include "tool_common/exit_status.h"

namespace flicker {

namespace {

// Samples are row-major (value (x, y) at y * width + x) and must hold at least width * height
// values; each row's mean is its sum over the width. Example: width 2, height 2, samples {1, 3, 5,
// 7} gives means {2, 6}.
std::vector<double> rowMeans(const std::vector<double>& samples, int width, int height) {
  std::vector<double> means(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    double sum = 0.0;
    for (int x = 0; x < width; ++x) sum += samples[static_cast<size_t>(y) * width + x];
    means[static_cast<size_t>(y)] = sum / width;
  }
  return means;
}

// The raw frame's pixels become doubles in the same order, so the sensor's frame can go through
// rowMeans and the profile exactly like the pipeline's luma.
std::vector<double> samplesOf(const RawFrame& raw) {
  return std::vector<double>(raw.pixels.begin(), raw.pixels.end());
}

// Only the last path component goes into the picture's caption, so long directories do not crowd
// it.
std::string fileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

// Each measured frame of the processed video is reduced to row means, profiled and scored by the
// run's own measure. The amplitudes are summed and averaged before the conversion to dB, as
// averageBanding does for the run, so before_db and after_db are directly comparable.
PipelineFigures measurePipeline(const Scenario& scenario, const BandingMeasure& measure,
                                const RunResult& result, const Summary& summary,
                                const ProcessedVideo& video) {
  const auto runFrames = static_cast<uint32_t>(result.frames.size());
  // A file with more frames than the run is accepted; only the run's measured span is read from
  // it.
  if (video.frames() < runFrames) {
    throw tools::BadInput(
        formatted("--processed %s: %u frames, but the run has %u (the file must "
                  "come from a run with the same options)",
                  video.path().c_str(), video.frames(), runFrames));
  }
  PipelineFigures figures;
  figures.file = video.path();
  figures.frames = video.frames();
  figures.measured = static_cast<uint32_t>(summary.measured_frames);
  // first_result_frame is the frame whose statistics returned the first table, and that table is
  // applied to the next frame. Example: first_result_frame 9 and 20 measured frames read video
  // frames 10 to 29, the same frames report.cpp's measured() selects.
  figures.first_measured = static_cast<uint32_t>(result.first_result_frame + 1);
  figures.before_db = summary.before_db;
  double after = 0.0;
  for (uint32_t n = figures.first_measured; n < figures.first_measured + figures.measured; ++n) {
    after +=
        measure.banding(measure.profile(rowMeans(video.luma(n), scenario.width, scenario.height), n));
  }
  // With no measured frames there is nothing to average, so after_db takes before_db, which
  // averageBanding has then set to NaN; change_db becomes NaN as well.
  figures.after_db =
      figures.measured > 0 ? amplitudeToDb(after / figures.measured) : summary.before_db;
  figures.change_db = figures.after_db - figures.before_db;
  return figures;
}

std::string pipelinePicture(const Scenario& scenario, const BandingMeasure& measure,
                            const RunResult& result, const Summary& summary,
                            const PipelineFigures& figures, const ProcessedVideo& video) {
  // The run must have kept a snapshot; it is dereferenced without a check.
  const FrameSnapshot& snapshot = *result.snapshot;
  PipelineFrame frame;
  frame.frame = snapshot.frame;
  frame.width = scenario.width;
  frame.height = scenario.height;
  frame.before = samplesOf(snapshot.raw);
  frame.after = video.luma(snapshot.frame);
  frame.before_profile = snapshot.profile;
  // The after profile is built the same way measurePipeline builds it, so the picture's per-frame
  // figure matches the method of the printed means.
  frame.after_profile =
      measure.profile(rowMeans(frame.after, frame.width, frame.height), snapshot.frame);
  PipelineCaption caption;
  caption.condition = conditionLabel(scenario);
  caption.pipeline = "the pipeline (" + fileName(video.path()) + ")";
  caption.banding_hz = flickerHz(scenario.lamp);
  caption.before_db = amplitudeToDb(measure.banding(frame.before_profile));
  caption.after_db = amplitudeToDb(measure.banding(frame.after_profile));
  caption.first_measured = figures.first_measured;
  caption.measured = figures.measured;
  caption.mean_before_db = figures.before_db;
  caption.mean_after_db = figures.after_db;
  caption.simulated_library_db = summary.library_db;
  return pipelinePng(frame, caption);
}

void printPipeline(FILE* out, const PipelineFigures& f) {
  std::fprintf(out,
               "After the pipeline (%s, %u frames), the same %u frames:\n"
               "  before compensation     %6.2f dB\n"
               "  after the pipeline      %6.2f dB   change_db %+.2f dB\n",
               f.file.c_str(), f.frames, f.measured, f.before_db, f.after_db, f.change_db);
}

// ordered_json keeps the keys in insertion order, so the output lists them as written here; the
// field measured appears under the key measured_frames.
nlohmann::ordered_json pipelineJson(const PipelineFigures& f) {
  return nlohmann::ordered_json{{"file", f.file},
                                {"frames", f.frames},
                                {"first_measured", f.first_measured},
                                {"measured_frames", f.measured},
                                {"before_db", f.before_db},
                                {"after_db", f.after_db},
                                {"change_db", f.change_db}};
}

}  // namespace flicker
