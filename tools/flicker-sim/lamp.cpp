// Closed-form light integrals of the rectified-sine lamp.
#include "lamp.h"

#include <cmath>
#include <numbers>

namespace flicker {

namespace {

// Antiderivative of |sin(x)|: each half period contributes 2, and within a half period the
// integral from its start is 1 - cos(x - start).
double rectifiedSineAntiderivative(double x) {
  const double halfPeriods = std::floor(x / std::numbers::pi);
  return 2.0 * halfPeriods + 1.0 - std::cos(x - halfPeriods * std::numbers::pi);
}

double angularFrequency(const Lamp& lamp) {
  return 2.0 * std::numbers::pi * lamp.supply_hz;
}

}  // namespace

double flickerHz(const Lamp& lamp) {
  return 2.0 * lamp.supply_hz;
}

double lampLight(const Lamp& lamp, double t) {
  return (1.0 - lamp.depth) +
         lamp.depth * std::fabs(std::sin(angularFrequency(lamp) * t + lamp.phase_rad));
}

double lampMeanLight(const Lamp& lamp) {
  return (1.0 - lamp.depth) + lamp.depth * 2.0 / std::numbers::pi;
}

double lampIntegral(const Lamp& lamp, double t0, double t1) {
  const double omega = angularFrequency(lamp);
  const double steady = (1.0 - lamp.depth) * (t1 - t0);
  if (omega == 0.0) return steady + lamp.depth * std::fabs(std::sin(lamp.phase_rad)) * (t1 - t0);
  const double pulsed = rectifiedSineAntiderivative(omega * t1 + lamp.phase_rad) -
                        rectifiedSineAntiderivative(omega * t0 + lamp.phase_rad);
  return steady + lamp.depth * pulsed / omega;
}

}  // namespace flicker
