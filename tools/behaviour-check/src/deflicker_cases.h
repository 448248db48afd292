// libdeflicker's case groups beyond the synthetic sequences.
#pragma once

#include "deflicker_instance.h"
#include "library_drivers.h"
#include "recorder.h"

namespace behaviour {

// The deflicker fuzz seeds, frame by frame, each instance ended where its input says.
void recordDeflickerSeeds(const DeflickerEntries& entries, Recorder& recorder,
                          const DriveSettings& settings);

// get_bit_rev_table, get_twiddle and fun_fft at every power of two up to 65536, at lengths that
// are not powers of two, and on the FFT fuzz seeds.
void recordFftCases(const DeflickerEntries& entries, Recorder& recorder);

}  // namespace behaviour
