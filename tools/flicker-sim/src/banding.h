// The banding measure: the component of a row profile at the flicker frequency, found by a
// least-squares fit of mean + a*cos(2*pi*f*t) + b*sin(2*pi*f*t) over the rows' exposure times
// (a fit rather than a DFT, because a frame's rows need not span whole flicker periods).
#pragma once

#include <complex>
#include <vector>

namespace flicker {

struct ToneFit {
  double mean = 0.0;
  // The fitted component is Re(phasor * exp(i*2*pi*f*t)): |phasor| is its amplitude and
  // arg(phasor) its phase at t = 0.
  std::complex<double> phasor;
};

// NaN fields when the fit is degenerate (fewer than three distinct times within a period).
ToneFit fitTone(const std::vector<double>& values, const std::vector<double>& times_s,
                double frequency_hz);

// How strongly the noise of the values moves the amplitude fitTone finds over `times_s`, against
// times spread evenly over whole periods of `frequency_hz`: 1 there, growing as the times crowd
// into a small part of a period, infinite where they take fewer than three distinct phases (the
// offset and the tone's two components cannot be told apart).
double toneNoiseGain(const std::vector<double>& times_s, double frequency_hz);

// Amplitude of the flicker component relative to the mean.
double relativeAmplitude(const ToneFit& fit);

double amplitudeToDb(double relative);

// a - b wrapped into (-180, 180] degrees.
double phaseDifferenceDeg(const std::complex<double>& a, const std::complex<double>& b);

// Element-wise product of two profiles.
std::vector<double> multiplied(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace flicker
