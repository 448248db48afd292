// The frame loop of one simulated run.
#include "simulation.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "banding.h"
#include "formatted.h"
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

// The library's stream entry points as the stream takes them.
DeflickerEntryPoints entryPointsOf(const tools::DeflickerEntries& entries) {
  return DeflickerEntryPoints{entries.init, entries.process, entries.deinit};
}

// Runs the frames of one scenario through one stream (one library instance).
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
        rng_(scenario.seed) {
    result_.exposure_us = static_cast<uint32_t>(std::lround(scenario.exposure_us));
  }

  RunResult run() {
    const DeflickerStreamSettings settings = scenarioStreamSettings(scenario_);
    const DeflickerStreamFormat format = scenarioStreamFormat(scenario_);
    DeflickerStream* stream = deflicker_stream_create(&library_, &settings, &format, nullptr);
    collectLibraryLines(0);
    if (stream == nullptr) {
      result_.init_failed = true;
      return result_;
    }
    result_.config = *deflicker_stream_config(stream);
    for (uint32_t frame = 0; frame < scenario_.frames && !enoughMeasured(); ++frame) {
      runFrame(frame, stream);
      if (hooks_.frame_done) hooks_.frame_done(frame);
    }
    deflicker_stream_destroy(stream);
    collectLibraryLines(static_cast<uint32_t>(result_.frames.size()));
    return result_;
  }

 private:
  bool enoughMeasured() const {
    if (result_.first_result_frame < 0) return false;
    const auto measured =
        result_.frames.size() - static_cast<size_t>(result_.first_result_frame) - 1;
    const bool imageTaken = !scenario_.keep_snapshot || !scenario_.image_frame ||
                            result_.frames.size() > *scenario_.image_frame;
    return measured >= scenario_.measured_frames && imageTaken;
  }

  // A real pipeline gives the worker a whole frame period between frames, far more than one
  // detection takes at these FFT lengths; a simulation that renders frames as fast as it can
  // would instead outrun the worker and make the frame of the first result depend on the
  // machine's load. So after a frame that handed a window over it waits for the worker's
  // publication, which makes every run repeatable.
  void runFrame(uint32_t frame, DeflickerStream* stream) {
    const std::vector<double> modulation = rowModulation(timing_, scenario_.lamp, frame);
    const RawFrame raw = renderFrame(scene_, modulation, scenario_.noise, rng_);
    if (hooks_.frame_rendered) hooks_.frame_rendered(frame, raw);
    const bool resultBeforeCall = !result_.detections.empty();
    const tools::PublicationWatch watch;
    const DeflickerPlane plane = rawPlane(raw);
    DeflickerFrameReport report;
    deflicker_stream_frame(stream, &plane, frameTimestampUs(timing_, frame, scenario_.convention),
                           &report);
    if (scenario_.wait_for_worker && watch.handedOver() &&
        !watch.waitForPublication(kWorkerTimeout)) {
      ++result_.worker_timeouts;
    }
    const TableSource fresh = acceptTable(frame, report, resultBeforeCall);
    const TableSource applied = same_frame_ ? fresh : pending_source_;
    pending_source_ = fresh;
    measureFrame(frame, raw, modulation, report.applied, applied);
    collectLibraryLines(frame);
  }

  void measureFrame(uint32_t frame, const RawFrame& raw, const std::vector<double>& modulation,
                    const DeflickerGainTable& table, TableSource source) {
    const std::vector<double> profile = measure_.profile(frameRowMeans(raw));
    const std::vector<double> libraryGains =
        rowGainsFromBands(bandGainsOf(table), scenario_.height);
    const std::vector<double> idealGains =
        rowGainsFromBands(idealBandGains(modulation), scenario_.height);
    FrameRecord record;
    record.frame = frame;
    record.timestamp_us = frameTimestampUs(timing_, frame, scenario_.convention);
    record.table = source;
    record.before = bandingOf(profile);
    record.library = bandingOf(multiplied(profile, libraryGains));
    record.ideal = bandingOf(multiplied(profile, idealGains));
    record.phase_error_deg = source == TableSource::Library
                                 ? phaseError(libraryGains, modulation)
                                 : std::numeric_limits<double>::quiet_NaN();
    result_.frames.push_back(record);
    if (scenario_.keep_snapshot && scenario_.image_frame.value_or(frame) == frame) {
      result_.snapshot = FrameSnapshot{frame, raw, libraryGains, idealGains, profile};
    }
  }

  double bandingOf(const std::vector<double>& profile) const { return measure_.banding(profile); }

  // Phase of the library table's flicker component against that of the gains that would cancel
  // the true row modulation exactly. Without banding at the sensor, or with a flat table, there
  // is no phase to compare.
  double phaseError(const std::vector<double>& libraryGains,
                    const std::vector<double>& modulation) const {
    const ToneFit library = measure_.tone(libraryGains);
    if (!flicker_reaches_sensor_ || !(relativeAmplitude(library) > kFlatTable)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    const ToneFit truth = measure_.tone(reciprocal(modulation));
    return phaseDifferenceDeg(library.phasor, truth.phasor);
  }

  // Where the table this frame's call returned comes from. It counts as the library's when its
  // gains differ from 1, or when a detection was reported before this call and the worker was
  // given time to publish it; a refused frame leaves the frame it targets uncompensated.
  TableSource acceptTable(uint32_t frame, const DeflickerFrameReport& report,
                          bool resultBeforeCall) {
    if (report.library_status != 0) {
      ++result_.refused_frames;
      return TableSource::Refused;
    }
    const bool published = resultBeforeCall && scenario_.wait_for_worker;
    const TableSource source = (published || !allOnes(bandGainsOf(report.library)))
                                   ? TableSource::Library
                                   : TableSource::Ones;
    if (source == TableSource::Library && result_.first_result_frame < 0) {
      result_.first_result_frame = static_cast<int>(frame);
    }
    return source;
  }

  void collectLibraryLines(uint32_t frame) {
    for (const std::string& line : capture_.newLines()) {
      if (hooks_.library_line) hooks_.library_line(line);
      DeflickerTracePlan plan;
      if (deflicker_trace_parse_plan(line.c_str(), &plan) == 0) result_.plan = plan;
      DeflickerTraceResult detection;
      if (deflicker_trace_parse_result(line.c_str(), &detection) == 0) {
        result_.detections.push_back(SeenDetection{frame, detection});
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
  Rng rng_;
  TableSource pending_source_ = TableSource::Ones;
  RunResult result_;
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

BandingMeasure::BandingMeasure(const Scenario& scenario, const Scene& scene)
    : row_times_(rowMidExposureTimes(scenarioTiming(scenario))),
      steady_profile_(sceneRowMeans(scene)),
      flicker_hz_(flickerHz(scenario.lamp)) {
  for (double& level : steady_profile_) level *= kExposureLevelDn;
}

std::vector<double> BandingMeasure::profile(const std::vector<double>& row_means) const {
  std::vector<double> result(row_means.size());
  for (size_t i = 0; i < result.size(); ++i) result[i] = row_means[i] / steady_profile_[i];
  return result;
}

ToneFit BandingMeasure::tone(const std::vector<double>& profile) const {
  return fitTone(profile, row_times_, flicker_hz_);
}

double BandingMeasure::banding(const std::vector<double>& profile) const {
  return relativeAmplitude(tone(profile));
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
