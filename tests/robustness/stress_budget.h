// Bounds of the stress loops: each runs up to a fixed count of iterations or until its time
// budget is spent, whichever comes first, and reports how many it ran. Natively the counts are
// reached; under emulation or a sanitizer the budget stops the loop earlier.
#pragma once

#include <chrono>
#include <cstdio>

namespace robustness {

using StressClock = std::chrono::steady_clock;
constexpr auto kStressBudget = std::chrono::seconds(3);
// A stress test that has not finished after this long is hung.
constexpr auto kHangLimit = std::chrono::seconds(240);
// Longest wait for one publication of the worker.
constexpr int kPublicationTimeoutSeconds = 60;

// Runs step(i) for i = 0, 1, ... up to `max_iterations` or the budget; returns the count run.
template <typename Step>
int runBounded(const char* what, int max_iterations, Step step) {
  const auto end = StressClock::now() + kStressBudget;
  int done = 0;
  while (done < max_iterations && StressClock::now() < end) step(done++);
  std::printf("[stress] %s: %d of %d iterations\n", what, done, max_iterations);
  return done;
}

}  // namespace robustness
