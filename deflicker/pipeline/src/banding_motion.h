// How the banding moves from one frame to the next, and what a slowly averaged profile of the
// frames keeps of it. The banding of a frame is a component of its rows' light at the flicker
// frequency (twice the mains); taken from each frame's start, it advances by 2 pi f / frame_rate
// per frame, and stands still where the flicker is a whole multiple of the frame rate.
#pragma once

#include <stdint.h>

namespace deflicker_pipeline {

// A component at the flicker frequency: Re(phasor * exp(i omega t)).
struct Phasor {
  double re;
  double im;
};

inline double squared(const Phasor& p) {
  return p.re * p.re + p.im * p.im;
}

inline Phasor sum(const Phasor& a, const Phasor& b) {
  return Phasor{a.re + b.re, a.im + b.im};
}

Phasor quotient(const Phasor& a, const Phasor& b);

// The average of the frames follows each frame with this weight (about eight frames).
inline constexpr double kSceneWeight = 0.125;

// The banding's advance per frame, in radians.
double banding_advance(double mains_hz, double frame_rate);

// Whether the banding moves enough between frames for an average to part it from the scene.
bool banding_moves(double mains_hz, double frame_rate);

// Share of a frame's banding that is left beside the average of the frames before it, the
// average having followed them with kSceneWeight: 1 - k e^{-i d} / (1 - (1 - k) e^{-i d}).
Phasor share_beside_average(double advance);

}  // namespace deflicker_pipeline
