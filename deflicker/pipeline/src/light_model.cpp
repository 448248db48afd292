// The lamp and the fits of the library's light model. A row records the lamp integrated over its
// exposure window; over one flicker period that profile is fitted, least squares, with offset +
// amplitude * |cos| aligned on the window's centre (the average of a symmetric pulse over a
// window is symmetric about the window's centre, so the alignment is exact). Between one and
// two flicker periods of exposure (and in every other odd span) the average turns the banding
// over: its peaks fall where the lamp's troughs were. The library aligns its model on the
// banding it measures, so the fit is made both ways and the alignment with the larger amplitude
// is the one its model takes. Nothing is allocated: the profile is computed point by point, in
// index order, as the sums need it.
#include <math.h>

#include <complex>
#include <numbers>

#include "deflicker_pipeline.h"

namespace deflicker_pipeline {
namespace {

// Points per flicker period: the fit and the banding amplitude are exact to far below the
// printed digits with this many.
constexpr int kSamplesPerPeriod = 1024;

// Antiderivative of |sin(x)|: each half period contributes 2, and within a half period the
// integral from its start is 1 - cos(x - start).
double rectified_sine_antiderivative(double x) {
  const double halfPeriods = floor(x / std::numbers::pi);
  return 2.0 * halfPeriods + 1.0 - cos(x - halfPeriods * std::numbers::pi);
}

double angular_frequency(const DeflickerLamp& lamp) {
  return 2.0 * std::numbers::pi * lamp.mains_hz;
}

double flicker_hz(const DeflickerLamp& lamp) {
  return 2.0 * lamp.mains_hz;
}

bool lamp_usable(const DeflickerLamp* lamp) {
  return lamp != nullptr && isfinite(lamp->mains_hz) && lamp->mains_hz > 0.0 &&
         lamp->depth >= 0.0 && lamp->depth <= 1.0 && isfinite(lamp->phase_rad);
}

bool exposure_usable(double exposure_us) {
  return isfinite(exposure_us) && exposure_us > 0.0;
}

double sample_time(const DeflickerLamp& lamp, int index) {
  return static_cast<double>(index) / (kSamplesPerPeriod * flicker_hz(lamp));
}

// The light integrated over the exposure window that ends at sample `index`, relative to the
// lamp's mean light.
double exposure_profile(const DeflickerLamp& lamp, double exposure_s, int index) {
  const double steady = deflicker_lamp_mean(&lamp) * exposure_s;
  const double end = sample_time(lamp, index);
  return deflicker_lamp_integral(&lamp, end - exposure_s, end) / steady;
}

// |sin| of the lamp's supply at sample `index`, delayed to the centre of the exposure window
// and then by `shift` flicker periods.
double centred_pulse(const DeflickerLamp& lamp, double exposure_s, double shift, int index) {
  const double omega = 2.0 * std::numbers::pi * lamp.mains_hz;
  const double delay = 0.5 * exposure_s + shift / flicker_hz(lamp);
  const double time = sample_time(lamp, index) - delay;
  return fabs(sin(omega * time + lamp.phase_rad));
}

// Sums of a least-squares fit of values = offset + amplitude * pulse.
struct FitSums {
  double pulse = 0.0;
  double pulse_squared = 0.0;
  double value = 0.0;
  double pulse_value = 0.0;

  void add(double p, double v) {
    pulse += p;
    pulse_squared += p * p;
    value += v;
    pulse_value += p * v;
  }

  DeflickerLightModel solve() const {
    const auto n = static_cast<double>(kSamplesPerPeriod);
    const double amplitude =
        (n * pulse_value - pulse * value) / (n * pulse_squared - pulse * pulse);
    return DeflickerLightModel{amplitude, (value - amplitude * pulse) / n};
  }
};

}  // namespace
}  // namespace deflicker_pipeline

using namespace deflicker_pipeline;

extern "C" double deflicker_lamp_light(const DeflickerLamp* lamp, double t_s) {
  if (lamp == nullptr) return NAN;
  return (1.0 - lamp->depth) +
         lamp->depth * fabs(sin(angular_frequency(*lamp) * t_s + lamp->phase_rad));
}

extern "C" double deflicker_lamp_mean(const DeflickerLamp* lamp) {
  if (lamp == nullptr) return NAN;
  return (1.0 - lamp->depth) + lamp->depth * 2.0 / std::numbers::pi;
}

extern "C" double deflicker_lamp_integral(const DeflickerLamp* lamp, double t0_s, double t1_s) {
  if (lamp == nullptr) return NAN;
  const double omega = angular_frequency(*lamp);
  const double steady = (1.0 - lamp->depth) * (t1_s - t0_s);
  if (omega == 0.0) return steady + lamp->depth * fabs(sin(lamp->phase_rad)) * (t1_s - t0_s);
  const double pulsed = rectified_sine_antiderivative(omega * t1_s + lamp->phase_rad) -
                        rectified_sine_antiderivative(omega * t0_s + lamp->phase_rad);
  return steady + lamp->depth * pulsed / omega;
}

extern "C" int deflicker_light_model_lamp(const DeflickerLamp* lamp, DeflickerLightModel* model) {
  if (!lamp_usable(lamp) || model == nullptr) return -1;
  const double mean = deflicker_lamp_mean(lamp);
  *model = DeflickerLightModel{lamp->depth / mean, (1.0 - lamp->depth) / mean};
  return 0;
}

extern "C" int deflicker_light_model_exposure(const DeflickerLamp* lamp, double exposure_us,
                                              DeflickerLightModel* model) {
  if (!lamp_usable(lamp) || !exposure_usable(exposure_us) || model == nullptr) return -1;
  const double exposure_s = exposure_us * 1e-6;
  FitSums centred;
  FitSums turned;
  for (int i = 0; i < kSamplesPerPeriod; ++i) {
    const double value = exposure_profile(*lamp, exposure_s, i);
    centred.add(centred_pulse(*lamp, exposure_s, 0.0, i), value);
    turned.add(centred_pulse(*lamp, exposure_s, 0.5, i), value);
  }
  const DeflickerLightModel a = centred.solve();
  const DeflickerLightModel b = turned.solve();
  DeflickerLightModel shape = a.band_amplitude >= b.band_amplitude ? a : b;
  // Without banding both fits give an amplitude of 0 up to rounding, which may be negative.
  if (shape.band_amplitude < 0.0) shape.band_amplitude = 0.0;
  *model = shape;
  return 0;
}

extern "C" int deflicker_sensor_banding(const DeflickerLamp* lamp, double exposure_us,
                                        double* amplitude) {
  if (!lamp_usable(lamp) || !exposure_usable(exposure_us) || amplitude == nullptr) return -1;
  const double exposure_s = exposure_us * 1e-6;
  std::complex<double> component;
  double mean = 0.0;
  for (int i = 0; i < kSamplesPerPeriod; ++i) {
    const double value = exposure_profile(*lamp, exposure_s, i);
    component += value * std::polar(1.0, -2.0 * std::numbers::pi * i / kSamplesPerPeriod);
    mean += value;
  }
  *amplitude = 2.0 * std::abs(component) / mean;
  return 0;
}
