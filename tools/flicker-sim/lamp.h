// The lamp: light that follows the rectified sine of its supply, so it pulses at twice the supply
// frequency (50 Hz mains: 100 Hz flicker). Depth of modulation d: the light runs from (1 - d) of
// its peak up to the peak, L(t) = (1 - d) + d * |sin(2*pi*f*t + phase)|.
#pragma once

namespace flicker {

struct Lamp {
  double supply_hz = 50.0;  // 50 or 60 for mains lamps, 90 for the 180 Hz flicker class
  double depth = 0.5;       // 0: steady light, 1: fully rectified sine
  double phase_rad = 0.0;   // supply phase at simulation time 0
};

// Frequency of the light's pulses: twice the supply frequency.
double flickerHz(const Lamp& lamp);

// Light at time t (seconds), peak 1.
double lampLight(const Lamp& lamp, double t);

// Time average of the light over whole periods.
double lampMeanLight(const Lamp& lamp);

// Integral of the light over [t0, t1] (seconds), computed in closed form.
double lampIntegral(const Lamp& lamp, double t0, double t1);

}  // namespace flicker
