// The negotiated format as planes of samples, and its transfer function as a decode table.
#include "video_layout.h"

namespace gst_deflicker {
namespace {

uint32_t bytes_per_sample(uint32_t depth) {
  return depth > 8 ? 2u : 1u;
}

// The transfer functions whose coded values are linear light already.
bool linear_transfer(GstVideoTransferFunction transfer) {
  return transfer == GST_VIDEO_TRANSFER_UNKNOWN || transfer == GST_VIDEO_TRANSFER_GAMMA10;
}

}  // namespace

bool video_layout_of(const GstVideoInfo* info, VideoLayout* layout) {
  const GstVideoFormatInfo* format = info->finfo;
  if (GST_VIDEO_FORMAT_INFO_IS_RGB(format) || GST_VIDEO_FORMAT_INFO_HAS_ALPHA(format) ||
      GST_VIDEO_FORMAT_INFO_N_PLANES(format) > kMaxPlanes) {
    return false;
  }
  const uint32_t depth = GST_VIDEO_FORMAT_INFO_DEPTH(format, 0);
  *layout = VideoLayout{};
  layout->bits = 8 * bytes_per_sample(depth);
  layout->depth = depth;
  layout->count = GST_VIDEO_FORMAT_INFO_N_PLANES(format);
  for (uint32_t p = 0; p < layout->count; ++p) {
    gint components[GST_VIDEO_MAX_COMPONENTS];
    gst_video_format_info_component(format, p, components);
    const auto first = static_cast<uint32_t>(components[0]);
    if (GST_VIDEO_FORMAT_INFO_DEPTH(format, first) != depth) return false;
    const uint32_t stride = static_cast<uint32_t>(GST_VIDEO_FORMAT_INFO_PSTRIDE(format, first));
    PlaneLayout& plane = layout->plane[p];
    plane.component = first;
    plane.samples_per_pixel = stride / (layout->bits / 8);
    plane.role = first == GST_VIDEO_COMP_Y ? DEFLICKER_PLANE_LIGHT : DEFLICKER_PLANE_CHROMA;
    if (first == GST_VIDEO_COMP_Y) layout->light = p;
  }
  return true;
}

float* video_decode_table(const GstVideoInfo* info, uint32_t depth) {
  gint offset[GST_VIDEO_MAX_COMPONENTS];
  gint scale[GST_VIDEO_MAX_COMPONENTS];
  gst_video_color_range_offsets(info->colorimetry.range, info->finfo, offset, scale);
  const GstVideoTransferFunction transfer = info->colorimetry.transfer;
  if (linear_transfer(transfer) && offset[0] == 0) return nullptr;
  const uint32_t values = 1u << depth;
  auto* decode = static_cast<float*>(g_malloc(values * sizeof(float)));
  for (uint32_t code = 0; code < values; ++code) {
    // The coded value as a fraction of white; footroom below black counts as black.
    const double coded = (static_cast<double>(code) - offset[0]) / scale[0];
    const double fraction = coded > 0.0 ? coded : 0.0;
    const double light = linear_transfer(transfer)
                             ? fraction
                             : gst_video_transfer_function_decode(transfer, fraction);
    decode[code] = static_cast<float>(light);
  }
  return decode;
}

void video_frame_planes(const VideoLayout& layout, GstVideoFrame* frame, FramePlanes* planes) {
  planes->count = layout.count;
  planes->light = layout.light;
  for (uint32_t p = 0; p < layout.count; ++p) {
    const PlaneLayout& plane = layout.plane[p];
    DeflickerPlane& out = planes->plane[p];
    out.data = GST_VIDEO_FRAME_PLANE_DATA(frame, p);
    out.stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(frame, p));
    out.width = static_cast<uint32_t>(GST_VIDEO_FRAME_COMP_WIDTH(frame, plane.component)) *
                plane.samples_per_pixel;
    out.height = static_cast<uint32_t>(GST_VIDEO_FRAME_COMP_HEIGHT(frame, plane.component));
    out.bits = layout.bits;
    out.depth = layout.depth;
    planes->role[p] = plane.role;
  }
}

}  // namespace gst_deflicker
