// The frame loop of one simulated run.
#include "simulation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "banding.h"
#include "formatted.h"
#include "guarded_entry_points.h"
#include "light_model.h"
#include "rolling_shutter.h"
#include "tool_common/worker_publication.h"

namespace flicker {

namespace {

constexpr std::chrono::milliseconds kWorkerTimeout{5000};
constexpr double kSimulationStartS = 1.0;  // keeps every timestamp convention positive
constexpr double kFlatTable = 1e-9;        // relative flicker component of a table of equal gains

std::vector<double> reciprocal(const std::vector<double>& values) {
  std::vector<double> result(values.size());
  for (size_t i = 0; i < values.size(); ++i) result[i] = 1.0 / values[i];
  return result;
}

// The library's stream entry points as the stream takes them, each call under the deadline.
DeflickerEntryPoints entryPointsOf(const tools::DeflickerEntries& entries) {
  return guardedEntryPoints(entries);
}

// One stream of a run and what it did: its own library instance, its tables measured on every
// frame.
struct Lane {
  DeflickerStreamSettings settings{};
  DeflickerStream* stream = nullptr;
  TableSource pending_source = TableSource::Ones;  // of the table the last call set up
  TableSource fresh_source = TableSource::Ones;    // of the table this frame's call returned
  RunResult result;
};

// Runs the frames of one scenario through its stream and, unless the stream is the raw one
// itself, through the raw stream beside it: each frame is rendered once and handed to both, one
// after the other, so that each library instance's trace lines are told apart.
class FrameLoop {
 public:
  FrameLoop(const Scenario& scenario, const Scene& scene, const tools::DeflickerLibrary& library,
            tools::StdoutCapture& capture, const RunHooks& hooks)
      : scenario_(scenario),
        scene_(scene),
        library_(entryPointsOf(library.entries())),
        capture_(capture),
        hooks_(hooks),
        timing_(scenarioTiming(scenario)),
        measure_(scenario, scene),
        flicker_reaches_sensor_(flickerReachesSensor(scenario.lamp, scenario.exposure_us)),
        same_frame_(scenario.stream.table_target == DEFLICKER_TABLE_SAME_FRAME),
        cut_frame_(sceneCutFrame(scenario)),
        rng_(scenario.seed) {
    const DeflickerStreamSettings settings = scenarioStreamSettings(scenario);
    lanes_.push_back(Lane{settings, nullptr, TableSource::Ones, TableSource::Ones, {}});
    const DeflickerStreamSettings raw = rawStreamSettings(settings);
    if (std::memcmp(&raw, &settings, sizeof raw) != 0) {
      lanes_.push_back(Lane{raw, nullptr, TableSource::Ones, TableSource::Ones, {}});
    }
    for (Lane& lane : lanes_) {
      lane.result.exposure_us = static_cast<uint32_t>(std::lround(scenario.exposure_us));
    }
  }

  ~FrameLoop() {
    for (Lane& lane : lanes_) deflicker_stream_destroy(lane.stream);
  }

  RunResult run() {
    const DeflickerStreamFormat format = scenarioStreamFormat(scenario_);
    for (Lane& lane : lanes_) {
      lane.stream = deflicker_stream_create(&library_, &lane.settings, &format, nullptr);
      collectLibraryLines(lane, 0);
      if (lane.stream == nullptr) {
        lanes_.front().result.init_failed = true;
        return lanes_.front().result;
      }
      lane.result.config = *deflicker_stream_config(lane.stream);
    }
    for (uint32_t frame = 0; frame < scenario_.frames && !enoughMeasured(); ++frame) {
      runFrame(frame);
      if (hooks_.frame_done) hooks_.frame_done(frame);
    }
    for (Lane& lane : lanes_) {
      deflicker_stream_destroy(lane.stream);
      lane.stream = nullptr;
      collectLibraryLines(lane, static_cast<uint32_t>(lane.result.frames.size()));
    }
    RunResult result = lanes_.front().result;
    if (lanes_.size() > 1) result.raw = std::make_shared<const RunResult>(lanes_[1].result);
    return result;
  }

 private:
  bool enoughMeasured() const {
    const RunResult& result = lanes_.front().result;
    if (result.first_result_frame < 0) return false;
    const auto measured = result.frames.size() - static_cast<size_t>(result.first_result_frame) - 1;
    const bool imageTaken = !scenario_.keep_snapshot || !scenario_.image_frame ||
                            result.frames.size() > *scenario_.image_frame;
    return measured >= scenario_.measured_frames && imageTaken;
  }

  void runFrame(uint32_t frame) {
    const std::vector<double> modulation = rowModulation(timing_, scenario_.lamp, frame);
    const RawFrame raw =
        scenario_.motion == SceneMotion::Still
            ? renderFrame(scene_, modulation, scenario_.noise, rng_)
            : renderFrame(sceneAtFrame(scene_, scenario_.motion, frame, cut_frame_), modulation,
                          scenario_.noise, rng_);
    if (hooks_.frame_rendered) hooks_.frame_rendered(frame, raw);
    const std::vector<double> profile = measure_.profile(frameRowMeans(raw), frame);
    const std::vector<double> idealGains =
        rowGainsFromBands(idealBandGains(modulation), scenario_.height);
    FrameRecord record;
    record.frame = frame;
    record.timestamp_us = frameTimestampUs(timing_, frame, scenario_.convention);
    record.before = bandingOf(profile);
    record.ideal = bandingOf(multiplied(profile, idealGains));
    for (size_t l = 0; l < lanes_.size(); ++l) {
      const DeflickerFrameReport report = runLane(lanes_[l], frame, raw);
      const std::vector<double> gains =
          rowGainsFromBands(bandGainsOf(report.applied), scenario_.height);
      FrameRecord laneRecord = record;
      laneRecord.table = appliedSource(lanes_[l], frame, report);
      laneRecord.library = bandingOf(multiplied(profile, gains));
      laneRecord.phase_error_deg = laneRecord.table == TableSource::Library
                                       ? phaseError(gains, modulation)
                                       : std::numeric_limits<double>::quiet_NaN();
      laneRecord.guard = report.guard_state;
      lanes_[l].result.frames_guarded = report.frames_guarded;
      lanes_[l].result.frames.push_back(laneRecord);
      if (l == 0 && scenario_.keep_snapshot && scenario_.image_frame.value_or(frame) == frame) {
        lanes_[l].result.snapshot = FrameSnapshot{frame, raw, gains, idealGains, profile};
      }
    }
  }

  // A real pipeline gives the worker a whole frame period between frames, far more than one
  // detection takes at these FFT lengths; a simulation that renders frames as fast as it can
  // would instead outrun the worker and make the frame of the first result depend on the
  // machine's load. So after a frame that handed a window over it waits for the worker's
  // publication, which makes every run repeatable.
  DeflickerFrameReport runLane(Lane& lane, uint32_t frame, const RawFrame& raw) {
    const bool resultBeforeCall = !lane.result.detections.empty();
    const tools::PublicationWatch watch;
    const DeflickerPlane plane = rawPlane(raw);
    DeflickerFrameReport report;
    deflicker_stream_frame(lane.stream, &plane,
                           frameTimestampUs(timing_, frame, scenario_.convention), &report);
    if (scenario_.wait_for_worker && watch.handedOver() &&
        !watch.waitForPublication(kWorkerTimeout)) {
      ++lane.result.worker_timeouts;
    }
    lane.fresh_source = acceptTable(lane, frame, report, resultBeforeCall);
    collectLibraryLines(lane, frame);
    return report;
  }

  // Where the table applied to this frame comes from: the table this frame's call returned
  // (same frame), or the one the previous call returned (next frame); a table the guard held
  // back leaves the frame as it came.
  TableSource appliedSource(Lane& lane, uint32_t, const DeflickerFrameReport& report) {
    const TableSource source = same_frame_ ? lane.fresh_source : lane.pending_source;
    lane.pending_source = lane.fresh_source;
    if (report.outcome == DEFLICKER_FRAME_GUARDED) return TableSource::Guarded;
    return source;
  }

  double bandingOf(const std::vector<double>& profile) const { return measure_.banding(profile); }

  // Phase of the table's flicker component against that of the gains that would cancel the true
  // row modulation exactly. Without banding at the sensor, or with a flat table, there is no
  // phase to compare.
  double phaseError(const std::vector<double>& gains, const std::vector<double>& modulation) const {
    const ToneFit table = measure_.tone(gains);
    if (!flicker_reaches_sensor_ || !(relativeAmplitude(table) > kFlatTable)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    const ToneFit truth = measure_.tone(reciprocal(modulation));
    return phaseDifferenceDeg(table.phasor, truth.phasor);
  }

  // Where the table this frame's call returned comes from. It counts as the library's when its
  // gains differ from 1, or when a detection was reported before this call and the worker was
  // given time to publish it; a refused frame leaves the frame it targets uncompensated.
  TableSource acceptTable(Lane& lane, uint32_t frame, const DeflickerFrameReport& report,
                          bool resultBeforeCall) {
    if (report.library_status != 0) {
      ++lane.result.refused_frames;
      return TableSource::Refused;
    }
    const bool published = resultBeforeCall && scenario_.wait_for_worker;
    const TableSource source = (published || !allOnes(bandGainsOf(report.library)))
                                   ? TableSource::Library
                                   : TableSource::Ones;
    if (source == TableSource::Library && lane.result.first_result_frame < 0) {
      lane.result.first_result_frame = static_cast<int>(frame);
    }
    return source;
  }

  void collectLibraryLines(Lane& lane, uint32_t frame) {
    const bool echoed = &lane == &lanes_.front();
    for (const std::string& line : capture_.newLines()) {
      if (echoed && hooks_.library_line) hooks_.library_line(line);
      DeflickerTracePlan plan;
      if (deflicker_trace_parse_plan(line.c_str(), &plan) == 0) lane.result.plan = plan;
      DeflickerTraceResult detection;
      if (deflicker_trace_parse_result(line.c_str(), &detection) == 0) {
        lane.result.detections.push_back(SeenDetection{frame, detection});
      }
    }
  }

  const Scenario& scenario_;
  const Scene& scene_;
  const DeflickerEntryPoints library_;
  tools::StdoutCapture& capture_;
  const RunHooks& hooks_;
  const SensorTiming timing_;
  const BandingMeasure measure_;
  const bool flicker_reaches_sensor_;
  const bool same_frame_;
  const uint32_t cut_frame_;
  Rng rng_;
  std::vector<Lane> lanes_;
};

// The simulation's own rule; the stream's checks of the grid against the frame follow.
std::string checkGeometry(const Scenario& scenario) {
  if (scenario.width < 1 || scenario.height < 2) return "--size: at least 1x2 pixels";
  const uint32_t rows = scenario.stream.grid_rows;
  if (rows < 1 || rows > static_cast<uint32_t>(scenario.height) ||
      static_cast<uint32_t>(scenario.height) % rows != 0) {
    return "--grid: the grid rows must divide the sensor rows (--size) evenly";
  }
  return "";
}

std::string checkTiming(const Scenario& scenario) {
  if (!(scenario.frame_rate > 0.0)) return "--fps: the frame rate must be above 0";
  const double framePeriodUs = 1e6 / scenario.frame_rate;
  if (!(scenario.exposure_us > 0.0) || scenario.exposure_us > framePeriodUs * 1.000001) {
    return formatted(
        "--exposure-us: the exposure (%.6g us) must be above 0 and at most one frame period "
        "(%.6g us at --fps %.6g)",
        scenario.exposure_us, framePeriodUs, scenario.frame_rate);
  }
  const SensorTiming timing = scenarioTiming(scenario);
  if (!(timing.line_time_s > 0.0) || readoutDuration(timing) > timing.frame_period_s * 1.000001) {
    return "--line-time-us: the readout of all rows (--size) must take at most one frame period";
  }
  return "";
}

std::string checkLamp(const Scenario& scenario) {
  if (!(scenario.lamp.mains_hz > 0.0)) return "--mains: the supply frequency must be above 0";
  if (!(scenario.lamp.depth >= 0.0 && scenario.lamp.depth <= 1.0)) {
    return "--depth: the modulation depth must lie within 0 to 1";
  }
  return "";
}

}  // namespace

namespace {

std::vector<double> steadyProfile(const Scene& scene) {
  std::vector<double> levels = sceneRowMeans(scene);
  for (double& level : levels) level *= kExposureLevelDn;
  return levels;
}

}  // namespace

BandingMeasure::BandingMeasure(const Scenario& scenario, const Scene& scene)
    : row_times_(rowMidExposureTimes(scenarioTiming(scenario))),
      scene_(scene),
      motion_(scenario.motion),
      cut_frame_(sceneCutFrame(scenario)),
      still_profile_(steadyProfile(scene)),
      flicker_hz_(flickerHz(scenario.lamp)) {}

std::vector<double> BandingMeasure::profile(const std::vector<double>& row_means,
                                            uint32_t frame) const {
  const std::vector<double> steady =
      motion_ == SceneMotion::Still
          ? still_profile_
          : steadyProfile(sceneAtFrame(scene_, motion_, frame, cut_frame_));
  std::vector<double> result(row_means.size());
  for (size_t i = 0; i < result.size(); ++i) result[i] = row_means[i] / steady[i];
  return result;
}

uint32_t sceneCutFrame(const Scenario& scenario) {
  return planStream(scenario).window.first_result_frame + 1 + scenario.measured_frames / 2;
}

Scene scenarioSceneAt(const Scenario& scenario, const Scene& scene, uint32_t frame) {
  return sceneAtFrame(scene, scenario.motion, frame, sceneCutFrame(scenario));
}

ToneFit BandingMeasure::tone(const std::vector<double>& profile) const {
  return fitTone(profile, row_times_, flicker_hz_);
}

double BandingMeasure::banding(const std::vector<double>& profile) const {
  return relativeAmplitude(tone(profile));
}

DeflickerStreamSettings rawStreamSettings(const DeflickerStreamSettings& settings) {
  DeflickerStreamSettings raw = settings;
  raw.align_phase = 0;
  raw.guard = 0;
  raw.flatten_scene = 0;
  return raw;
}

DeflickerStreamSettings scenarioStreamSettings(const Scenario& scenario) {
  const SensorTiming timing = scenarioTiming(scenario);
  DeflickerStreamSettings settings = scenario.stream;
  settings.mains_hz = scenario.lamp.mains_hz;
  settings.lamp_depth = scenario.lamp.depth;
  settings.readout_us = readoutDuration(timing) * 1e6;
  settings.exposure_us = scenario.exposure_us;
  return settings;
}

DeflickerStreamFormat scenarioStreamFormat(const Scenario& scenario) {
  DeflickerStreamFormat format{};
  format.frame_rate = scenario.frame_rate;
  format.width = static_cast<uint32_t>(scenario.width);
  format.height = static_cast<uint32_t>(scenario.height);
  format.bits = 16;
  format.depth = kSensorBits;
  format.decode = nullptr;
  return format;
}

StreamPlan planStream(const Scenario& scenario) {
  const DeflickerStreamSettings settings = scenarioStreamSettings(scenario);
  const DeflickerStreamFormat format = scenarioStreamFormat(scenario);
  StreamPlan plan;
  plan.starts =
      deflicker_stream_check(&settings, &format, &plan.config, &plan.window, &plan.problem) == 0;
  return plan;
}

SensorTiming scenarioTiming(const Scenario& scenario) {
  SensorTiming timing;
  timing.rows = scenario.height;
  timing.frame_period_s = 1.0 / scenario.frame_rate;
  timing.line_time_s = scenario.line_time_us > 0.0
                           ? scenario.line_time_us * 1e-6
                           : scenario.readout_share * timing.frame_period_s / scenario.height;
  timing.exposure_s = scenario.exposure_us * 1e-6;
  timing.first_readout_s = kSimulationStartS;
  return timing;
}

std::string checkScenario(const Scenario& scenario) {
  for (const std::string& problem :
       {checkGeometry(scenario), checkTiming(scenario), checkLamp(scenario)}) {
    if (!problem.empty()) return problem;
  }
  if (scenario.frames < 1) return "--frames: at least one frame";
  return "";
}

std::string conditionLabel(const Scenario& scenario) {
  const SensorTiming timing = scenarioTiming(scenario);
  return formatted("%.6g Hz mains, %.6g fps, exposure %.0f us, readout %.2f",
                   scenario.lamp.mains_hz, scenario.frame_rate, scenario.exposure_us,
                   readoutDuration(timing) / timing.frame_period_s);
}

Scene scenarioScene(const Scenario& scenario) {
  if (scenario.scene_png.empty()) return builtinScene(scenario.width, scenario.height);
  return loadPngScene(scenario.scene_png, scenario.width, scenario.height);
}

RunHooks libraryEchoHooks(FILE* out) {
  RunHooks hooks;
  hooks.library_line = [out](const std::string& line) {
    if (!line.empty()) std::fprintf(out, "  [libdeflicker] %s\n", line.c_str());
  };
  return hooks;
}

RunResult runScenario(const Scenario& scenario, const Scene& scene,
                      const tools::DeflickerLibrary& library, tools::StdoutCapture& capture,
                      const RunHooks& hooks) {
  return FrameLoop(scenario, scene, library, capture, hooks).run();
}

}  // namespace flicker
