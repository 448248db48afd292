// What the element needs of a negotiated video format, prepared once in set_info: the planes
// with their roles (light or chroma) and sample sizes, the transfer function of the samples (as
// the caps state it, as the format usually has it, or as the transfer property names it), and,
// through GStreamer's own colour helpers, the table that takes every sample value to linear
// light.
#pragma once

#include <gst/video/video.h>

#include "deflicker_pipeline.h"

namespace gst_deflicker {

inline constexpr uint32_t kMaxPlanes = 4;

struct PlaneLayout {
  DeflickerPlaneRole role;
  uint32_t component;          // the first component stored in the plane
  uint32_t samples_per_pixel;  // 2 for interleaved chroma (the UV plane of NV12)
};

struct VideoLayout {
  PlaneLayout plane[kMaxPlanes];
  uint32_t count = 0;
  uint32_t light = 0;  // the plane of the luma (or grey) component
  uint32_t bits = 8;
  uint32_t depth = 8;
};

// One frame's planes as the stream sees them; plane `light` carries the statistics.
struct FramePlanes {
  DeflickerPlane plane[kMaxPlanes];
  DeflickerPlaneRole role[kMaxPlanes];
  uint32_t count = 0;
  uint32_t light = 0;
};

// The layout of a format the element's caps accept; false for any other.
bool video_layout_of(const GstVideoInfo* info, VideoLayout* layout);

// The transfer property's values: automatic, or a transfer function the samples are taken to
// have whatever the caps say.
enum class TransferChoice : int {
  Automatic = 0,
  Linear,
  Bt601,
  Bt709,
  Bt2020_10,
  Bt2020_12,
  Srgb,
  Smpte240m,
  Gamma18,
  Gamma20,
  Gamma22,
  Gamma28,
  AdobeRgb,
};

// The GEnum of the transfer property.
GType transfer_choice_get_type();

// How the samples' transfer function was found.
enum class TransferOrigin {
  Property,  // the transfer property names it
  Caps,      // the caps state it
  Assumed,   // the caps state none: the format's usual coding
};

struct Transfer {
  GstVideoTransferFunction function;
  TransferOrigin origin;
};

// The transfer function the caps' own colorimetry field names (GstVideoInfo drops it for grey
// formats), or UNKNOWN when they name none.
GstVideoTransferFunction stated_transfer(GstCaps* caps);

// The transfer function of the samples. With the property at automatic: the one the caps state,
// else the format's usual coding: what GStreamer assumes for a YUV format of that size (BT.601
// for SD, BT.709 for HD), sRGB for 8-bit grey, linear light for deeper grey (a raw sensor's
// samples).
Transfer video_transfer(GstVideoTransferFunction stated, const GstVideoInfo* info,
                        TransferChoice choice);

const char* transfer_name(GstVideoTransferFunction function);

// The linear light of every sample value of the luma component (2^depth values, g_free them),
// or nullptr when the samples are linear light already: a linear transfer function over the
// full range.
float* video_decode_table(const GstVideoInfo* info, GstVideoTransferFunction transfer,
                          uint32_t depth);

// The planes of a mapped frame, through the frame's own plane pointers and strides.
void video_frame_planes(const VideoLayout& layout, GstVideoFrame* frame, FramePlanes* planes);

}  // namespace gst_deflicker
