// Fits of the light model to the lamp and to the light a row integrates over its exposure.
#include "light_model.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace flicker {

namespace {

// Samples per flicker period: the fit and the banding amplitude are exact to far below the
// printed digits with this many.
constexpr int kSamplesPerPeriod = 1024;

struct NamedModel {
  AmplitudeModel model;
  const char* name;
};

constexpr NamedModel kModelNames[] = {{AmplitudeModel::Exposure, "exposure"},
                                      {AmplitudeModel::Lamp, "lamp"}};

double sampleTime(const Lamp& lamp, int index) {
  return static_cast<double>(index) / (kSamplesPerPeriod * flickerHz(lamp));
}

// Light integrated over the exposure window that ends at each sample time, relative to the
// lamp's mean light: the profile a row records, over one flicker period.
std::vector<double> exposureProfile(const Lamp& lamp, double exposure_s) {
  std::vector<double> profile(kSamplesPerPeriod);
  const double steady = lampMeanLight(lamp) * exposure_s;
  for (int i = 0; i < kSamplesPerPeriod; ++i) {
    const double end = sampleTime(lamp, i);
    profile[static_cast<size_t>(i)] = lampIntegral(lamp, end - exposure_s, end) / steady;
  }
  return profile;
}

// |sin| of the lamp's supply, delayed to the centre of the exposure window and then by `shift`
// flicker periods.
std::vector<double> centredPulse(const Lamp& lamp, double exposure_s, double shift) {
  std::vector<double> pulse(kSamplesPerPeriod);
  const double omega = 2.0 * std::numbers::pi * lamp.supply_hz;
  const double delay = 0.5 * exposure_s + shift / flickerHz(lamp);
  for (int i = 0; i < kSamplesPerPeriod; ++i) {
    const double time = sampleTime(lamp, i) - delay;
    pulse[static_cast<size_t>(i)] = std::fabs(std::sin(omega * time + lamp.phase_rad));
  }
  return pulse;
}

// Least squares of values = offset + amplitude * pulse.
LightModelShape fitOffsetAndAmplitude(const std::vector<double>& values,
                                      const std::vector<double>& pulse) {
  const auto n = static_cast<double>(values.size());
  double sumP = 0.0, sumPP = 0.0, sumV = 0.0, sumPV = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    sumP += pulse[i];
    sumPP += pulse[i] * pulse[i];
    sumV += values[i];
    sumPV += pulse[i] * values[i];
  }
  const double amplitude = (n * sumPV - sumP * sumV) / (n * sumPP - sumP * sumP);
  return LightModelShape{amplitude, (sumV - amplitude * sumP) / n};
}

}  // namespace

const char* amplitudeModelName(AmplitudeModel model) {
  for (const NamedModel& entry : kModelNames) {
    if (entry.model == model) return entry.name;
  }
  return "?";
}

std::optional<AmplitudeModel> parseAmplitudeModel(std::string_view name) {
  for (const NamedModel& entry : kModelNames) {
    if (name == entry.name) return entry.model;
  }
  return std::nullopt;
}

LightModelShape lampModelShape(const Lamp& lamp) {
  const double mean = lampMeanLight(lamp);
  return LightModelShape{lamp.depth / mean, (1.0 - lamp.depth) / mean};
}

// Between one and two flicker periods of exposure (and in every other odd span) the average
// over the window turns the banding over: its peaks fall where the lamp's troughs were. The
// library aligns its model on the banding it measures, so the fit is made both ways and the
// alignment with the positive amplitude is the one the library's model takes.
LightModelShape exposureModelShape(const Lamp& lamp, double exposure_s) {
  const std::vector<double> profile = exposureProfile(lamp, exposure_s);
  const LightModelShape centred =
      fitOffsetAndAmplitude(profile, centredPulse(lamp, exposure_s, 0.0));
  const LightModelShape turned =
      fitOffsetAndAmplitude(profile, centredPulse(lamp, exposure_s, 0.5));
  LightModelShape shape = centred.amplitude >= turned.amplitude ? centred : turned;
  // Without banding both fits give an amplitude of 0 up to rounding, which may be negative.
  shape.amplitude = std::max(shape.amplitude, 0.0);
  return shape;
}

LightModelShape lightModelShape(const Lamp& lamp, double exposure_s, AmplitudeModel model) {
  return model == AmplitudeModel::Lamp ? lampModelShape(lamp)
                                       : exposureModelShape(lamp, exposure_s);
}

double sensorBandingAmplitude(const Lamp& lamp, double exposure_s) {
  const std::vector<double> profile = exposureProfile(lamp, exposure_s);
  std::complex<double> component;
  double mean = 0.0;
  for (int i = 0; i < kSamplesPerPeriod; ++i) {
    const double value = profile[static_cast<size_t>(i)];
    component += value * std::polar(1.0, -2.0 * std::numbers::pi * i / kSamplesPerPeriod);
    mean += value;
  }
  return 2.0 * std::abs(component) / mean;
}

bool flickerReachesSensor(const Lamp& lamp, double exposure_s) {
  return sensorBandingAmplitude(lamp, exposure_s) >= kNoFlickerAmplitude;
}

}  // namespace flicker
