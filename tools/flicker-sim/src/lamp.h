// The lamp: the light model's own lamp from deflicker_pipeline, L(t) = (1 - d) + d * |sin(2*pi*f*t
// + phase)| with f the mains frequency, so it pulses at twice the mains frequency (50 Hz mains:
// 100 Hz flicker). The simulation lights its scene with the lamp that a careful pipeline's light
// model assumes.
#pragma once

#include "deflicker_pipeline.h"

namespace flicker {

using Lamp = DeflickerLamp;

// Frequency of the light's pulses: twice the mains frequency.
inline double flickerHz(const Lamp& lamp) {
  return 2.0 * lamp.mains_hz;
}

}  // namespace flicker
