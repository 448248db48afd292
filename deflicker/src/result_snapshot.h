// The worker's latest publication as the per-frame path copies it: mains frequency, phase, time
// origin and whether anything was published yet, taken in one critical section so that a frame
// never mixes two publications.
#pragma once

#include <stdint.h>

namespace deflicker {

// Leading entries of result_params a frame copies; entry 1 is the phase.
constexpr uint32_t kSnapshotParams = 4;

struct ResultSnapshot {
  float mains_hz;
  float result_params[kSnapshotParams];
  uint64_t ref_timestamp_us;
  uint32_t no_result;
};

}  // namespace deflicker
