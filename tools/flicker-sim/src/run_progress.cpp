// Hooks that keep the progress line.
#include "run_progress.h"

#include <string>
#include <utility>

namespace flicker {

RunHooks erasingProgress(RunHooks hooks, tools::ProgressLine& progress) {
  // Without a library_line hook nothing is echoed, so there is nothing to erase before and the
  // hooks come back unchanged.
  if (!hooks.library_line) return hooks;
  // The progress line is captured by reference, so it must outlive the returned hooks.
  hooks.library_line = [echo = std::move(hooks.library_line), &progress](const std::string& line) {
    progress.clear();
    echo(line);
  };
  return hooks;
}

RunHooks countingFrames(RunHooks hooks, tools::ProgressLine& progress, uint32_t expected,
                        uint32_t most) {
  hooks = erasingProgress(std::move(hooks), progress);
  hooks.frame_done = [before = std::move(hooks.frame_done), &progress, expected,
                      most](uint32_t frame) {
    // Any frame_done already set still runs, before the count.
    if (before) before(frame);
    // With expected 120 and most 300, frames 0 to 119 show out of 120 and frame 120 on shows out
    // of 300.
    progress.setTotal(frame + 1 > expected ? most : expected);
    progress.update(frame + 1);
  };
  return hooks;
}

}  // namespace flicker
