// The frame sizes the per-frame benchmarks of the caller-side module and of the GStreamer
// element run at.
#pragma once

#include <cstdint>

namespace deflicker_bench {

struct FrameSize {
  const char* name;
  uint32_t width;
  uint32_t height;
};

inline constexpr FrameSize kFrameSizes[] = {{"1080p", 1920, 1080}, {"4k", 3840, 2160}};

}  // namespace deflicker_bench
