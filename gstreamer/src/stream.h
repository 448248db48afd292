// The element's per-stream work, free of GStreamer: one libdeflicker instance, the statistics
// grid and the applier of deflicker_pipeline, and the frame counter. The element creates one per
// stream from its settings and the negotiated format and hands it every frame's planes; a caps
// change, a flush, a discontinuity or a gap ends it, so that no table of an old scene reaches a
// new one. Nothing is allocated per frame.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "deflicker.h"
#include "deflicker_pipeline.h"

namespace gst_deflicker {

// Which frame a frame's table is applied to.
enum class TableTarget : int {
  SameFrame = 0,  // a software pipeline: the whole frame is there when its statistics are
  NextFrame = 1,  // a hardware ISP: statistics of one frame set up the next one
};

// What the element's properties set; read when a stream starts.
struct StreamSettings {
  uint64_t readout_ns = 0;   // first row's readout to the last row's; 0: one frame period
  uint64_t exposure_ns = 0;  // 0: not known (the light model takes the lamp's own shape)
  double mains_hz = 50.0;
  double lamp_depth = 0.5;
  double band_amplitude = -1.0;  // below 0: from the light model
  double gain_offset = -1.0;     // below 0: from the light model
  uint32_t grid_rows = 64;
  uint32_t grid_columns = 16;
  uint32_t grid_subsample = 1;  // statistics of every n-th row and column
  double freq_resolution_hz = 2.0;
  uint32_t min_frames = 2;
  TableTarget target = TableTarget::SameFrame;
};

// The negotiated format.
struct StreamFormat {
  double frame_rate = 0.0;        // frames per second, above 0
  uint32_t width = 0;             // of the light (luma) plane
  uint32_t height = 0;            // rows of the light plane: the rows the 128 bands span
  uint32_t bits = 8;              // 8 or 16 bits per sample, in every plane
  uint32_t depth = 8;             // significant bits
  const float* decode = nullptr;  // 2^depth linear-light values per sample value, or nullptr
                                  // when the samples are linear light already
};

inline constexpr uint32_t kMaxPlanes = 4;

// One frame's planes as the applier sees them; plane `light` carries the statistics.
struct FramePlanes {
  DeflickerPlane plane[kMaxPlanes];
  DeflickerPlaneRole role[kMaxPlanes];
  uint32_t count = 0;
  uint32_t light = 0;
};

// What became of a frame.
enum class FrameOutcome {
  Compensated,  // the library's table was applied (all ones before its first detection)
  Refused,      // the library refused the frame (its detection window would not fit); the frame
                // is passed on as it came
  BadFrame,     // the planes do not match the format the stream was made for
};

struct Stream;

// Creates a stream: its light model, configuration, library instance, applier and statistics
// buffers. Returns nullptr and a sentence saying why (a static string) when any of them fails.
Stream* stream_create(const StreamSettings& settings, const StreamFormat& format, const char** why);

void stream_destroy(Stream* stream);

// One frame: its statistics, the library's table for it (or, with TableTarget::NextFrame, for
// the frame after it) and the table due to it applied to every plane in place.
FrameOutcome stream_process(Stream* stream, const FramePlanes& frame, uint64_t timestamp_us);

// Frames the stream has been given.
uint32_t stream_frames(const Stream* stream);

// The configuration handed to the library (for the element's debug log and the tests).
const DeflickerConfig& stream_config(const Stream* stream);

}  // namespace gst_deflicker
