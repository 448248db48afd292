// The single run of flicker-sim.
#include "single_run.h"

#include "banding.h"
#include "formatted.h"
#include "processed_run.h"
#include "report.h"
#include "run_checks.h"
#include "run_json.h"
#include "run_pictures.h"
#include "run_progress.h"
#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "video_file.h"

namespace flicker {

namespace {

using Json = nlohmann::ordered_json;

// The lamp line turns the depth into the light's range, so depth 0.3 prints 70%..100% of peak.
void printSetup(FILE* out, const Scenario& s, const std::string& libraryPath) {
  const SensorTiming timing = scenarioTiming(s);
  std::fprintf(out, "flicker-sim: %s\n", libraryPath.c_str());
  std::fprintf(out, "Scene: %s, %dx%d\n",
               s.scene_png.empty() ? "built-in test scene" : s.scene_png.c_str(), s.width,
               s.height);
  std::fprintf(out,
               "Lamp: %.6g Hz supply, rectified sine, depth %.2f (light %.0f%%..100%% of peak), "
               "%.6g Hz flicker\n",
               s.lamp.mains_hz, s.lamp.depth, 100.0 * (1.0 - s.lamp.depth), flickerHz(s.lamp));
  // The readout is also shown as a share of the frame period: 20 ms of readout at 30 fps (33.3 ms)
  // prints 60%.
  std::fprintf(out,
               "Sensor: %.6g fps, exposure %.0f us, line time %.4f us, readout %.3f ms (%.0f%% of "
               "the frame period), read noise %.2f DN, shot noise %.3f DN/DN, seed %llu\n",
               s.frame_rate, s.exposure_us, timing.line_time_s * 1e6, readoutDuration(timing) * 1e3,
               100.0 * readoutDuration(timing) / timing.frame_period_s, s.noise.read_dn,
               s.noise.shot_gain, static_cast<unsigned long long>(s.seed));
}

void printConfig(FILE* out, const Scenario& s) {
  // The configuration comes from the stream's own check in planStream, so it is what a stream
  // would hand the library, without creating one.
  const DeflickerConfig config = planStream(s).config;
  // The third value is sensor rows per grid row. The geometry rule of checkScenario makes the
  // division exact, so 480 rows over 8 grid rows gives 60.
  const StatisticsGrid grid{s.stream.grid_rows, s.stream.grid_columns,
                            static_cast<uint32_t>(s.height) / s.stream.grid_rows};
  printLibraryConfig(out, config, grid, static_cast<uint32_t>(std::lround(s.exposure_us)),
                     s.convention, s.stream.table_target,
                     lightModelNote(s.lamp, s.exposure_us, s.stream));
}

// Why the stream's gains of the kept frame are all 1.0; empty when they are not.
std::string unitGainsReason(const FrameRecord& record, const FrameSnapshot& snapshot) {
  // Any gain differing from exactly 1.0 means the table changed the frame, so there is nothing to
  // explain.
  for (double gain : snapshot.library_row_gains) {
    if (gain != 1.0) return "";
  }
  switch (record.table) {
    case TableSource::Ones:
      return "no result published yet";
    case TableSource::Refused:
      return "the frame before was refused";
    case TableSource::Guarded:
      return "the guard held the table back";
    case TableSource::Library:
      break;
  }
  // A table from a result can itself be flat; the reason then says only where it came from.
  return "from a published result";
}

PictureCaption pictureCaption(const Scenario& scenario, const RunResult& result) {
  const FrameSnapshot& snapshot = *result.snapshot;
  // The run pushes one record per frame from frame 0, so the snapshot's frame number indexes its
  // own record. Callers must make sure a snapshot exists first.
  const FrameRecord& record = result.frames[snapshot.frame];
  return PictureCaption{conditionLabel(scenario),         snapshot.frame,
                        flickerHz(scenario.lamp),         amplitudeToDb(record.before),
                        amplitudeToDb(record.library),    amplitudeToDb(record.ideal),
                        unitGainsReason(record, snapshot)};
}

// A file the run wrote, and what it shows (empty: nothing to add to its name).
struct WrittenFile {
  std::string path;
  std::string shows;
};

// Writes one file into --out. Throws tools::Failure.
WrittenFile writeOutput(const Options& options, const char* name, const char* what,
                        const std::string& bytes, std::string shows) {
  // The file name is joined to out_dir with a slash, and out_dir is used as given.
  const std::string path = options.out_dir + "/" + name;
  tools::writeFile(path, what, bytes);
  return WrittenFile{path, std::move(shows)};
}

// Writes the per-frame CSV and the pictures. Throws tools::Failure.
std::vector<WrittenFile> writeOutputs(const Options& options, const RunResult& result) {
  std::vector<WrittenFile> written;
  const auto write = [&](const char* name, const char* what, const std::string& bytes,
                         std::string shows) {
    written.push_back(writeOutput(options, name, what, bytes, std::move(shows)));
  };
  // The CSV is always written. The two pictures are written only when images were asked for and
  // the run kept a frame, in this order.
  write("frames.csv", "per-frame CSV", frameCsv(result), "");
  if (options.images && result.snapshot) {
    const FrameSnapshot& snapshot = *result.snapshot;
    const PictureCaption caption = pictureCaption(options.scenario, result);
    write("comparison.png", "picture", comparisonPng(snapshot, caption),
          formatted("frame %u: sensor | the stream's gains | ideal gains", snapshot.frame));
    write("profile.png", "picture", profilePng(snapshot, caption),
          formatted("row brightness of frame %u before and after compensation", snapshot.frame));
  }
  return written;
}

void printWritten(FILE* out, const std::vector<WrittenFile>& written) {
  for (const WrittenFile& file : written) {
    // A file with nothing to show prints its path alone.
    if (file.shows.empty()) {
      std::fprintf(out, "Wrote %s\n", file.path.c_str());
    } else {
      std::fprintf(out, "Wrote %s (%s)\n", file.path.c_str(), file.shows.c_str());
    }
  }
}

Json pathsJson(const std::vector<WrittenFile>& written) {
  Json paths = Json::array();
  for (const WrittenFile& file : written) paths.push_back(file.path);
  return paths;
}

Json detectionsJson(const RunResult& result, double trueBandingHz) {
  Json list = Json::array();
  for (const SeenDetection& seen : result.detections) {
    // Each window the library reported, with the frame whose call handed it over; locked is judged
    // against the true banding frequency from the summary.
    list.push_back(Json{{"handed_over_with_frame", seen.frame},
                        {"peak_hz", peakHz(seen.result)},
                        {"label_hz", seen.result.flicker_hz},
                        {"bin_spacing_hz", seen.result.df_hz},
                        {"published", published(seen.result)},
                        {"locked", locked(seen.result, trueBandingHz)}});
  }
  return list;
}

// The run's hooks: the library's lines echoed when asked, every frame into the video when asked.
RunHooks runHooks(const Options& options, FILE* out, std::optional<VideoWriter>& video) {
  // The video hook captures the optional by reference, so video must outlive the run; runSingle
  // keeps it alive until the report is printed.
  RunHooks hooks = options.echo_library ? libraryEchoHooks(out) : RunHooks{};
  if (video) {
    hooks.frame_rendered = [&video](uint32_t, const RawFrame& raw) { video->write(raw); };
  }
  return hooks;
}

std::optional<VideoWriter> openVideo(const Options& options) {
  // An empty path means no video. Otherwise the writer is constructed in place inside the
  // optional, at the run's size and frame rate.
  if (options.video_path.empty()) return std::nullopt;
  const Scenario& s = options.scenario;
  return std::optional<VideoWriter>(
      std::in_place, options.video_path,
      VideoLayout{options.video_format, s.width, s.height, s.frame_rate});
}

std::optional<ProcessedVideo> openProcessed(const Options& options) {
  if (options.processed_path.empty()) return std::nullopt;
  const Scenario& s = options.scenario;
  return std::optional<ProcessedVideo>(
      std::in_place, options.processed_path,
      VideoLayout{options.video_format, s.width, s.height, s.frame_rate});
}

void printVideo(FILE* out, const VideoWriter& video) {
  std::fprintf(out, "Wrote %s (%u frames of %s %dx%d at %s frames per second); to see it:\n  %s\n",
               video.path().c_str(), video.frames(), videoFormatName(video.layout().format),
               video.layout().width, video.layout().height,
               frameRateFraction(video.layout().frame_rate).c_str(),
               videoLaunchLine(video.layout(), video.path()).c_str());
}

Json videoJson(const VideoWriter& video) {
  const VideoLayout& layout = video.layout();
  return Json{{"file", video.path()},
              {"frames", video.frames()},
              {"format", videoFormatName(layout.format)},
              {"width", layout.width},
              {"height", layout.height},
              {"framerate", frameRateFraction(layout.frame_rate)},
              {"frame_bytes", videoFrameBytes(layout)},
              {"rawvideoparse", rawvideoparseElement(layout)}};
}

// The run, its frames counted on a progress line while it lasts (on a terminal, for a report
// that is not JSON).
RunResult runWithProgress(const Options& options, const Scene& scene,
                          const tools::DeflickerLibrary& library, tools::StdoutCapture& capture,
                          RunHooks hooks) {
  const Scenario& scenario = options.scenario;
  // The progress total is the earliest frame count the run can stop at. scenario.frames, the most
  // it can run, goes to countingFrames beside it.
  tools::ProgressLine progress("flicker-sim", "frame", earliestRunFrames(scenario), !options.json);
  return runScenario(
      scenario, scene, library, capture,
      countingFrames(std::move(hooks), progress, earliestRunFrames(scenario), scenario.frames));
}

}  // namespace

int runSingle(const Options& options, const tools::DeflickerLibrary& library,
              tools::StdoutCapture& capture) {
  // The tool's own output goes to the original stream, so it stays out of the captured lines that
  // the run parses as the library's.
  FILE* out = capture.original();
  const Scenario& scenario = options.scenario;
  // The scene is loaded first, so an unreadable scene file stops everything before any output.
  const Scene scene = scenarioScene(scenario);
  // Opened before anything is printed: a path that cannot be used is refused before the run.
  std::optional<VideoWriter> video = openVideo(options);
  const std::optional<ProcessedVideo> processed = openProcessed(options);
  if (!options.json) {
    printSetup(out, scenario, library.path());
    printConfig(out, scenario);
  }
  const RunResult result =
      runWithProgress(options, scene, library, capture, runHooks(options, out, video));
  // If the stream could not be created, the run ends with a failure before any summary or file is
  // written.
  if (result.init_failed) throw tools::Failure("deflicker_init failed (returned -1)");
  // The video is closed after the last frame, so its frame count is final when it is printed or
  // put into JSON.
  if (video) video->close();
  const Summary summary = summarize(scenario, result);
  // A fresh measure built from the same scenario and scene as the run's, used for the processed
  // pipeline and its picture.
  const BandingMeasure measure(scenario, scene);
  std::optional<PipelineFigures> pipeline;
  // Pipeline figures are measured only when a processed-video path was given.
  if (processed) pipeline = measurePipeline(scenario, measure, result, summary, *processed);
  std::vector<WrittenFile> written = writeOutputs(options, result);
  // pipeline.png joins the written files, so it shows up both in the printed list and in the JSON
  // files array.
  if (pipeline && options.images && result.snapshot) {
    written.push_back(
        writeOutput(options, "pipeline.png", "picture",
                    pipelinePicture(scenario, measure, result, summary, *pipeline, *processed),
                    formatted("frame %u before and after the pipeline", result.snapshot->frame)));
  }
  // JSON mode prints a single document, adding the windows and files, plus the video and pipeline
  // only when present, and none of the text report.
  if (options.json) {
    Json json = runJson(scenario, result, summary);
    json["windows"] = detectionsJson(result, summary.true_banding_hz);
    json["files"] = pathsJson(written);
    if (video) json["video"] = videoJson(*video);
    if (pipeline) json["pipeline"] = pipelineJson(*pipeline);
    std::fprintf(out, "%s\n", json.dump(2).c_str());
    return tools::kExitSuccess;
  }
  // The text report prints the summary first, then the pipeline, the written files and the video.
  printSummary(out, result, summary);
  if (pipeline) printPipeline(out, *pipeline);
  printWritten(out, written);
  if (video) printVideo(out, *video);
  return tools::kExitSuccess;
}

}  // namespace flicker
