// The progress of flicker-sim's work on a terminal (tool_common/progress_line.h): the frames of a
// single run, the conditions of a matrix. The library's lines, when echoed, go to the report,
// which may share the terminal: the progress line is erased before each.
#pragma once

#include <cstdint>

#include "simulation.h"
#include "tool_common/progress_line.h"

namespace flicker {

// `hooks` with the progress line erased before every library line they echo.
RunHooks erasingProgress(RunHooks hooks, tools::ProgressLine& progress);

// `hooks` that also count a single run's frames on the progress line, out of `expected` (the run
// when the library's first result comes as early as it can), or of `most` once the run goes on
// past them.
RunHooks countingFrames(RunHooks hooks, tools::ProgressLine& progress, uint32_t expected,
                        uint32_t most);

}  // namespace flicker
