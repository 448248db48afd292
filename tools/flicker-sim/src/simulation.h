// One simulated run: a scene under a flickering lamp, seen by a rolling-shutter sensor, frame by
// frame through a stream of deflicker_pipeline around libdeflicker. From each frame the stream
// takes the region statistics and asks the library for the table of the frame it applies to (by
// default the next one, as an ISP does). Every frame is measured three ways: as the sensor
// delivered it, with the stream's table, and with the ideal table from the simulation's ground
// truth.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "band_gains.h"
#include "banding.h"
#include "deflicker_pipeline.h"
#include "lamp.h"
#include "library_config.h"
#include "scene.h"
#include "scene_motion.h"
#include "sensor_frame.h"
#include "timestamp_convention.h"
#include "tool_common/deflicker_entries.h"
#include "tool_common/stdout_capture.h"

namespace flicker {

// Every stream setting at its default.
inline DeflickerStreamSettings streamDefaults() {
  DeflickerStreamSettings settings;
  deflicker_stream_settings_init(&settings);
  return settings;
}

// One simulated run. The values of the command line's options come from the option table, which
// holds their defaults; the others are the simulation's own.
struct Scenario {
  Lamp lamp{};
  int width = 0;
  int height = 0;
  double frame_rate = 0.0;
  double exposure_us = 0.0;
  double readout_share = 0.0;  // readout time / frame period, used when line_time_us is 0
  double line_time_us = 0.0;   // 0: from the readout share
  NoiseModel noise;
  uint64_t seed = 0;
  TimestampConvention convention = TimestampConvention::ReadoutStart;
  // What the stream is told besides the sensor's truth (grid, detection, light model and how the
  // tables are applied); mains, lamp depth, readout and exposure come from the simulation.
  DeflickerStreamSettings stream = streamDefaults();
  std::string scene_png;                // empty: the built-in scene
  SceneMotion motion = SceneMotion::Still;
  uint32_t frames = 0;                  // most frames to run
  uint32_t measured_frames = 0;         // frames measured after the first result; then the run ends
  bool keep_snapshot = true;            // keep a frame for the images
  std::optional<uint32_t> image_frame;  // that frame (the run goes on to it); default: the last
  bool wait_for_worker = true;
};

// The sensor timing of a scenario (line time from the readout share unless given).
SensorTiming scenarioTiming(const Scenario& scenario);

// The stream's settings for a scenario: its own, with the simulated lamp, readout and exposure.
DeflickerStreamSettings scenarioStreamSettings(const Scenario& scenario);

// The stream's format: the sensor's 10-bit frames in 16-bit samples, linear in light.
DeflickerStreamFormat scenarioStreamFormat(const Scenario& scenario);

// What the stream would hand the library, or why it would not start.
struct StreamPlan {
  bool starts = false;
  DeflickerConfig config{};
  DeflickerDetectionWindow window{};
  DeflickerStreamProblem problem{};
};

StreamPlan planStream(const Scenario& scenario);

// Empty when the scenario is physically and technically possible, else the reason, naming the
// option to change.
std::string checkScenario(const Scenario& scenario);

// "50 Hz mains, 30 fps, exposure 4000 us, readout 0.60": the condition a run simulates.
std::string conditionLabel(const Scenario& scenario);

// The table applied to a frame: all ones (no result yet), the stream's from a result, all ones
// after a refused frame, or all ones because the guard held the stream's back.
enum class TableSource { Ones, Library, Refused, Guarded };

struct FrameRecord {
  uint32_t frame = 0;
  uint64_t timestamp_us = 0;
  TableSource table = TableSource::Ones;  // the table applied to this frame
  double before = 0.0;                    // banding: relative amplitude at the flicker frequency
  double library = 0.0;
  double ideal = 0.0;
  // Phase of the library table's flicker component minus that of the gains that cancel the true
  // modulation exactly, in (-180, 180] degrees; NaN without a table from a result.
  double phase_error_deg = 0.0;
  uint32_t guard = DEFLICKER_GUARD_OFF;  // the stream's guard after this frame
};

struct SeenDetection {
  uint32_t frame = 0;  // the frame whose call handed the window over
  DeflickerTraceResult result;
};

// The frame kept for the images.
struct FrameSnapshot {
  uint32_t frame = 0;
  RawFrame raw;
  std::vector<double> library_row_gains;
  std::vector<double> ideal_row_gains;
  std::vector<double> profile;  // row means relative to the scene under steady light
};

struct RunResult {
  DeflickerConfig config{};
  uint32_t exposure_us = 0;
  bool init_failed = false;
  std::vector<FrameRecord> frames;
  int first_result_frame = -1;  // frame whose call returned the first table from a result
  std::vector<SeenDetection> detections;
  std::optional<DeflickerTracePlan> plan;
  uint32_t refused_frames = 0;
  uint32_t worker_timeouts = 0;
  uint32_t frames_guarded = 0;  // frames whose table from a result the guard held back
  std::optional<FrameSnapshot> snapshot;
  // The library's table applied as it is (no alignment, guard or flattened scene), from a
  // second library instance on the frame's own statistics; null when the run's stream is that.
  std::shared_ptr<const RunResult> raw;
};

// The settings of the raw stream beside a scenario's: the library's table applied as it is.
DeflickerStreamSettings rawStreamSettings(const DeflickerStreamSettings& settings);

struct RunHooks {
  std::function<void(const std::string&)> library_line;  // every line the library prints
  std::function<void(uint32_t frame, const RawFrame& raw)> frame_rendered;  // as the sensor gave it
  std::function<void(uint32_t frame)> frame_done;
};

// Hooks that echo every line the library prints to `out`, marked as the library's.
RunHooks libraryEchoHooks(FILE* out);

RunResult runScenario(const Scenario& scenario, const Scene& scene,
                      const tools::DeflickerLibrary& library, tools::StdoutCapture& capture,
                      const RunHooks& hooks);

// The banding measure of every frame of a run: a frame's row means against those of the scene
// under the lamp's mean light (its row profile, 1.0 without banding), and the profile's component
// at the flicker frequency, fitted over the rows' mid-exposure times.
class BandingMeasure {
 public:
  BandingMeasure(const Scenario& scenario, const Scene& scene);
  // Row means (digital numbers of the sensor) of frame `frame` relative to its scene under
  // steady light.
  std::vector<double> profile(const std::vector<double>& row_means, uint32_t frame) const;
  // The flicker-frequency component of a profile (or of row gains).
  ToneFit tone(const std::vector<double>& profile) const;
  // Its amplitude relative to the profile's mean: the banding.
  double banding(const std::vector<double>& profile) const;

 private:
  std::vector<double> row_times_;
  const Scene& scene_;
  SceneMotion motion_;
  uint32_t cut_frame_;
  std::vector<double> still_profile_;  // of the scene as it stands before any motion
  double flicker_hz_;
};

// The frame at which a cut happens: the middle of the frames measured after the earliest
// first result.
uint32_t sceneCutFrame(const Scenario& scenario);

// The scene in front of the sensor at a frame of the run.
Scene scenarioSceneAt(const Scenario& scenario, const Scene& scene, uint32_t frame);

// Loads the scenario's scene (or builds the built-in one); throws tools::BadInput for a scene
// file that cannot be read.
Scene scenarioScene(const Scenario& scenario);

}  // namespace flicker
