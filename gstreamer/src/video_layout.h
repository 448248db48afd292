// What the element needs of a negotiated video format, prepared once in set_info: the planes
// with their roles (light or chroma) and sample sizes, and, from the caps' colorimetry through
// GStreamer's own colour helpers, the table that takes every sample value to linear light.
#pragma once

#include <gst/video/video.h>

#include "stream.h"

namespace gst_deflicker {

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

// The layout of a format the element's caps accept; false for any other.
bool video_layout_of(const GstVideoInfo* info, VideoLayout* layout);

// The linear light of every sample value of the luma component (2^depth values, g_free them),
// or nullptr when the samples are linear light already: a linear (or unknown) transfer function
// over the full range.
float* video_decode_table(const GstVideoInfo* info, uint32_t depth);

// The planes of a mapped frame, through the frame's own plane pointers and strides.
void video_frame_planes(const VideoLayout& layout, GstVideoFrame* frame, FramePlanes* planes);

}  // namespace gst_deflicker
