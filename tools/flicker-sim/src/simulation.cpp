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

BandGains onesTable() {
  BandGains gains;
  gains.fill(1.0f);
  return gains;
}

std::vector<double> reciprocal(const std::vector<double>& values) {
  std::vector<double> result(values.size());
  for (size_t i = 0; i < values.size(); ++i) result[i] = 1.0 / values[i];
  return result;
}

// Runs the frames of one scenario against one library instance.
class FrameLoop {
 public:
  FrameLoop(const Scenario& scenario, const Scene& scene, const tools::DeflickerLibrary& library,
            tools::StdoutCapture& capture, const RunHooks& hooks)
      : scenario_(scenario),
        scene_(scene),
        library_(library.entries()),
        grid_cells_(static_cast<size_t>(scenario.grid_rows) * scenario.grid_columns),
        counts_(grid_cells_),
        sums_(grid_cells_),
        capture_(capture),
        hooks_(hooks),
        timing_(scenarioTiming(scenario)),
        measure_(scenario, scene),
        flicker_reaches_sensor_(flickerReachesSensor(scenario.lamp, scenario.exposure_us)),
        rng_(scenario.seed) {
    result_.config = makeDeflickerConfig(timing_, scenario.frame_rate, scenario.exposure_us,
                                         scenario.lamp, scenario.library);
    result_.exposure_us = static_cast<uint32_t>(std::lround(scenario.exposure_us));
  }

  RunResult run() {
    DeflickerContext* context = nullptr;
    const int32_t status = library_.init(&result_.config, &context);
    collectLibraryLines(0);
    if (status != 0) {
      result_.init_failed = true;
      return result_;
    }
    for (uint32_t frame = 0; frame < scenario_.frames && !enoughMeasured(); ++frame) {
      runFrame(frame, context);
      if (hooks_.frame_done) hooks_.frame_done(frame);
    }
    library_.deinit(context);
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
  void runFrame(uint32_t frame, DeflickerContext* context) {
    const std::vector<double> modulation = rowModulation(timing_, scenario_.lamp, frame);
    const RawFrame raw = renderFrame(scene_, modulation, scenario_.noise, rng_);
    if (hooks_.frame_rendered) hooks_.frame_rendered(frame, raw);
    measureFrame(frame, raw, modulation);
    const size_t detectionsBefore = result_.detections.size();
    const tools::PublicationWatch watch;
    DeflickerGainTable table = processFrame(frame, raw, context);
    if (scenario_.wait_for_worker && watch.handedOver() &&
        !watch.waitForPublication(kWorkerTimeout)) {
      ++result_.worker_timeouts;
    }
    acceptTable(frame, table, detectionsBefore > 0);
    collectLibraryLines(frame);
  }

  void measureFrame(uint32_t frame, const RawFrame& raw, const std::vector<double>& modulation) {
    const std::vector<double> profile = measure_.profile(frameRowMeans(raw));
    const std::vector<double> libraryGains = rowGainsFromBands(applied_, scenario_.height);
    const std::vector<double> idealGains =
        rowGainsFromBands(idealBandGains(modulation), scenario_.height);
    FrameRecord record;
    record.frame = frame;
    record.timestamp_us = frameTimestampUs(timing_, frame, scenario_.convention);
    record.table = source_;
    record.before = bandingOf(profile);
    record.library = bandingOf(multiplied(profile, libraryGains));
    record.ideal = bandingOf(multiplied(profile, idealGains));
    record.phase_error_deg = source_ == TableSource::Library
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

  // The frame's statistics as an ISP gives them: the raw frame's 10-bit samples on the grid.
  // The scenario's checks keep the grid within the frame and every region's sum below 2^31.
  DeflickerGainTable processFrame(uint32_t frame, const RawFrame& raw, DeflickerContext* context) {
    DeflickerFrameStats record{};
    record.timestamp_us = frameTimestampUs(timing_, frame, scenario_.convention);
    record.frame_id = frame;
    record.exposure_us = result_.exposure_us;
    const DeflickerPlane plane = rawPlane(raw);
    const DeflickerStatsGrid grid{scenario_.grid_rows, scenario_.grid_columns, 1, nullptr};
    deflicker_plane_statistics(&plane, &grid, counts_.data(), sums_.data(), grid_cells_, &record);
    DeflickerGainTable table{};
    last_status_ = library_.process(context, &record, frame + 1, &table);
    return table;
  }

  // The table for the next frame. It counts as the library's when its gains differ from 1, or
  // when a detection was reported before this call and the worker was given time to publish it;
  // a refused frame leaves the next frame uncompensated.
  void acceptTable(uint32_t frame, const DeflickerGainTable& table, bool resultBeforeCall) {
    if (last_status_ != 0) {
      ++result_.refused_frames;
      applied_ = onesTable();
      source_ = TableSource::Refused;
      return;
    }
    for (size_t band = 0; band < applied_.size(); ++band) applied_[band] = table.gain[band];
    const bool published = resultBeforeCall && scenario_.wait_for_worker;
    source_ = (published || !allOnes(applied_)) ? TableSource::Library : TableSource::Ones;
    if (source_ == TableSource::Library && result_.first_result_frame < 0) {
      result_.first_result_frame = static_cast<int>(frame);
    }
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
  const tools::DeflickerEntries& library_;
  const size_t grid_cells_;
  std::vector<int32_t> counts_;
  std::vector<int32_t> sums_;
  tools::StdoutCapture& capture_;
  const RunHooks& hooks_;
  const SensorTiming timing_;
  const BandingMeasure measure_;
  const bool flicker_reaches_sensor_;
  Rng rng_;
  BandGains applied_ = onesTable();
  TableSource source_ = TableSource::Ones;
  int32_t last_status_ = 0;
  RunResult result_;
};

bool regionSumFits(const Scenario& scenario) {
  const double regionHeight = static_cast<double>(scenario.height) / scenario.grid_rows;
  const double regionWidth = std::ceil(static_cast<double>(scenario.width) / scenario.grid_columns);
  return regionHeight * regionWidth * kWhiteLevel <= std::numeric_limits<int32_t>::max();
}

std::string checkGeometry(const Scenario& scenario) {
  if (scenario.width < 1 || scenario.height < 2) return "--size: at least 1x2 pixels";
  if (scenario.grid_rows < 1 || scenario.grid_columns < 1) return "--grid: at least 1x1 region";
  if (scenario.grid_rows > static_cast<uint32_t>(scenario.height) ||
      scenario.height % static_cast<int>(scenario.grid_rows) != 0) {
    return "--grid: the grid rows must divide the sensor rows (--size) evenly";
  }
  if (scenario.grid_columns > static_cast<uint32_t>(scenario.width)) {
    return "--grid: more regions per row than pixels (--size)";
  }
  if (!regionSumFits(scenario)) {
    return "--grid: a region's sum would not fit 32 bits; use a finer grid";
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
