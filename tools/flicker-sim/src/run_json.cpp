// JSON of a run.
#include "run_json.h"

#include <cmath>

#include "light_model.h"

namespace flicker {

namespace {

using Json = nlohmann::ordered_json;

// Lamp, frame rate and exposure come from the scenario as given. The two timing figures come from
// scenarioTiming. readout_share is the readout's share of the frame period: a 20 ms readout at 30
// fps (period 33.3 ms) gives 0.60. line_time_us converts seconds to microseconds.
void addCondition(const Scenario& s, Json* json) {
  const SensorTiming timing = scenarioTiming(s);
  (*json)["mains_hz"] = s.lamp.mains_hz;
  (*json)["depth"] = s.lamp.depth;
  (*json)["fps"] = s.frame_rate;
  (*json)["exposure_us"] = s.exposure_us;
  (*json)["readout_share"] = readoutDuration(timing) / timing.frame_period_s;
  (*json)["line_time_us"] = timing.line_time_s * 1e6;
}

// The amplitude and offset written are the ones in result.config, cast to double for the JSON.
// Their origin comes from valueOrigin on the stream's own option together with the amplitude
// model.
void addConfiguration(const Scenario& s, const RunResult& result, Json* json) {
  (*json)["amplitude_model"] = amplitudeModelName(s.stream.amplitude_model);
  (*json)["band_amplitude"] = static_cast<double>(result.config.band_amplitude);
  (*json)["band_amplitude_origin"] = valueOrigin(s.stream.band_amplitude, s.stream.amplitude_model);
  (*json)["gain_offset"] = static_cast<double>(result.config.gain_offset);
  (*json)["gain_offset_origin"] = valueOrigin(s.stream.gain_offset, s.stream.amplitude_model);
}

void addDetection(const Summary& summary, const RunResult& result, Json* json) {
  // Without a first detection there is no peak, label or bin spacing, so those three keys become
  // null rather than numbers.
  const std::optional<DeflickerTraceResult>& first = summary.first_detection;
  (*json)["true_banding_hz"] = summary.true_banding_hz;
  (*json)["sensor_banding_db"] = jsonNumber(summary.sensor_banding_db);
  (*json)["peak_hz"] = first ? jsonNumber(peakHz(*first)) : Json(nullptr);
  (*json)["label_hz"] = first ? jsonNumber(first->flicker_hz) : Json(nullptr);
  (*json)["bin_spacing_hz"] = first ? jsonNumber(first->df_hz) : Json(nullptr);
  (*json)["detection"] = detectionName(summary.detection);
  (*json)["detections"] = summary.detections;
  (*json)["detections_locked"] = summary.detections_locked;
  (*json)["first_result_frame"] =
      result.first_result_frame >= 0 ? Json(result.first_result_frame) : Json(nullptr);
}

// Each dB and degree figure passes through jsonNumber, so a figure with no measured frame becomes
// null instead of NaN.
void addBanding(const Summary& summary, Json* json) {
  (*json)["measured_frames"] = summary.measured_frames;
  (*json)["before_db"] = jsonNumber(summary.before_db);
  (*json)["library_db"] = jsonNumber(summary.library_db);
  (*json)["ideal_db"] = jsonNumber(summary.ideal_db);
  (*json)["change_db"] = jsonNumber(summary.change_db);
  (*json)["ideal_change_db"] = jsonNumber(summary.ideal_change_db);
  (*json)["outcome"] = outcomeName(outcomeOf(summary));
  (*json)["phase_error_deg"] = jsonNumber(summary.phase_error_deg);
  (*json)["abs_phase_error_deg"] = jsonNumber(summary.abs_phase_error_deg);
  (*json)["guard"] = deflicker_guard_state_name(summary.guard);
  (*json)["frames_guarded"] = summary.frames_guarded;
  // A second Summary from rawSummary supplies the raw_ keys. Its detection, library_db and
  // change_db then sit beside the fields above under their own names.
  const Summary raw = rawSummary(summary);
  (*json)["raw_detection"] = detectionName(raw.detection);
  (*json)["raw_library_db"] = jsonNumber(raw.library_db);
  (*json)["raw_change_db"] = jsonNumber(raw.change_db);
}

}  // namespace

// This catches every non-finite value, infinities as well as NaN, since JSON has no number for
// either.
Json jsonNumber(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

Json runJson(const Scenario& scenario, const RunResult& result, const Summary& summary) {
  // ordered_json keeps insertion order, so the order of the four calls below is the order of the
  // object's keys.
  Json json = Json::object();
  addCondition(scenario, &json);
  addConfiguration(scenario, result, &json);
  addDetection(summary, result, &json);
  addBanding(summary, &json);
  return json;
}

}  // namespace flicker
