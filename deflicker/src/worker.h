// The detection worker of an instance: waits for a handed-over window, finds the banding
// frequency and phase in it, and publishes them.
#pragma once

#include <stdint.h>

namespace deflicker {

// A lamp flicker frequency the detection snaps to, and the value stored for it in mains_hz
// (half the flicker frequency: the light is modelled as |cos| at that frequency).
struct FlickerReference {
  float reference_hz;
  float stored_hz;
};

// Thread entry; the argument is the instance's DeflickerContext. Returns null when stopped.
void* run_flicker_worker(void* context);

// Strongest of the bins 1 .. N/2-2 by power; the lowest bin wins a tie, and a NaN power takes
// the bin without raising the maximum. Bin 0 when nothing is stronger, or when N is 2 or 4.
uint32_t strongest_bin(const float* real, const float* imag, uint32_t fft_N);

// Nearest flicker reference to the bin's frequency; ties keep the earlier of 100, 120, 180 Hz.
FlickerReference classify_flicker(uint32_t bin, float bin_spacing_hz);

// The bin's phase is that of a cosine at the bin's own frequency at the window's first sample,
// but the gain synthesis carries the published phase forward at the reference frequency, up to
// half a bin away. The two cosines are made to agree at the centre of the window's real samples,
// where the bin describes the flicker best: phi + 2 pi (f_bin - f_ref) t_c, with t_c half the
// time from the first real sample to the last, wrapped into [-pi, pi].
float phase_at_window_centre(float bin_phase, float bin_hz, float reference_hz, float dt_in_sec,
                             uint32_t real_samples);

}  // namespace deflicker
