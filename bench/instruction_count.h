// Instruction counts of the timed loops alone, which a loaded machine does not disturb: under
// `valgrind --tool=callgrind --collect-atstart=no`, callgrind counts only while an
// InstructionCount is in scope (around a benchmark's timed loop), so the set-up, the warm-up
// and Google Benchmark's own work stay out. Outside valgrind, and without valgrind's headers,
// it does nothing.
#pragma once

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define DEFLICKER_BENCH_TOGGLE_COUNT() CALLGRIND_TOGGLE_COLLECT
#else
#define DEFLICKER_BENCH_TOGGLE_COUNT() \
  do {                                 \
  } while (0)
#endif

namespace deflicker_bench {

class InstructionCount {
 public:
  InstructionCount() { DEFLICKER_BENCH_TOGGLE_COUNT(); }
  ~InstructionCount() { DEFLICKER_BENCH_TOGGLE_COUNT(); }
  InstructionCount(const InstructionCount&) = delete;
  InstructionCount& operator=(const InstructionCount&) = delete;
};

}  // namespace deflicker_bench
