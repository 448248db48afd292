// The banding's motion between frames.
#include "banding_motion.h"

#include <math.h>

namespace deflicker_pipeline {
namespace {

// The banding moves when it advances at least this part of a period per frame.
constexpr double kLeastMovement = 0.08;

}  // namespace

Phasor quotient(const Phasor& a, const Phasor& b) {
  const double norm = squared(b);
  return Phasor{(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
}

double banding_advance(double mains_hz, double frame_rate) {
  return 2.0 * M_PI * 2.0 * mains_hz / frame_rate;
}

bool banding_moves(double mains_hz, double frame_rate) {
  const double turns = banding_advance(mains_hz, frame_rate) / (2.0 * M_PI);
  return fabs(turns - floor(turns + 0.5)) >= kLeastMovement;
}

Phasor share_beside_average(double advance) {
  const Phasor back{cos(advance), -sin(advance)};
  const Phasor numerator{kSceneWeight * back.re, kSceneWeight * back.im};
  const Phasor denominator{1.0 - (1.0 - kSceneWeight) * back.re, -(1.0 - kSceneWeight) * back.im};
  const Phasor averaged = quotient(numerator, denominator);
  return Phasor{1.0 - averaged.re, -averaged.im};
}

}  // namespace deflicker_pipeline
