// The negotiated format as planes of samples, and its transfer function as a decode table.
#include "video_layout.h"

namespace gst_deflicker {
namespace {

// Depths of 9 to 16 bits take two bytes per sample, so a 10-bit format is handled as 16-bit
// samples (`bits` 16, `depth` 10).
uint32_t bytes_per_sample(uint32_t depth) {
  return depth > 8 ? 2u : 1u;
}

// Only a gamma of 1.0 counts as linear. The decode table still applies the range offset and scale
// to such samples and skips only the transfer decode.
bool is_linear(GstVideoTransferFunction transfer) {
  return transfer == GST_VIDEO_TRANSFER_GAMMA10;
}

// One row per value of the transfer property: the enum value, the nick and description the GEnum
// registers, and the GStreamer transfer function the value stands for.
struct NamedTransfer {
  TransferChoice choice;
  const char* nick;
  const char* meaning;
  GstVideoTransferFunction function;
};

// The Automatic row's UNKNOWN function is never returned for it: video_transfer and transfer_name
// both skip that row.
constexpr NamedTransfer kTransfers[] = {
    {TransferChoice::Automatic, "auto",
     "As the caps state it; when they state none, the format's usual coding (BT.601 or BT.709 "
     "by size for YUV, sRGB for 8-bit grey, linear for deeper grey)",
     GST_VIDEO_TRANSFER_UNKNOWN},
    {TransferChoice::Linear, "linear", "Linear light (a raw sensor's samples)",
     GST_VIDEO_TRANSFER_GAMMA10},
    {TransferChoice::Bt601, "bt601", "ITU-R BT.601", GST_VIDEO_TRANSFER_BT601},
    {TransferChoice::Bt709, "bt709", "ITU-R BT.709", GST_VIDEO_TRANSFER_BT709},
    {TransferChoice::Bt2020_10, "bt2020-10", "ITU-R BT.2020, 10 bits",
     GST_VIDEO_TRANSFER_BT2020_10},
    {TransferChoice::Bt2020_12, "bt2020-12", "ITU-R BT.2020, 12 bits",
     GST_VIDEO_TRANSFER_BT2020_12},
    {TransferChoice::Srgb, "srgb", "sRGB", GST_VIDEO_TRANSFER_SRGB},
    {TransferChoice::Smpte240m, "smpte240m", "SMPTE 240M", GST_VIDEO_TRANSFER_SMPTE240M},
    {TransferChoice::Gamma18, "gamma18", "A pure gamma of 1.8", GST_VIDEO_TRANSFER_GAMMA18},
    {TransferChoice::Gamma20, "gamma20", "A pure gamma of 2.0", GST_VIDEO_TRANSFER_GAMMA20},
    {TransferChoice::Gamma22, "gamma22", "A pure gamma of 2.2", GST_VIDEO_TRANSFER_GAMMA22},
    {TransferChoice::Gamma28, "gamma28", "A pure gamma of 2.8", GST_VIDEO_TRANSFER_GAMMA28},
    {TransferChoice::AdobeRgb, "adobergb", "Adobe RGB", GST_VIDEO_TRANSFER_ADOBERGB},
};

// The coding a format of this size usually has when its caps state none.
GstVideoTransferFunction usual_transfer(const GstVideoInfo* info) {
  // For grey, component 0's depth decides: 8 bits or fewer is sRGB, anything deeper is linear.
  if (GST_VIDEO_FORMAT_INFO_IS_GRAY(info->finfo)) {
    return GST_VIDEO_FORMAT_INFO_DEPTH(info->finfo, 0) <= 8 ? GST_VIDEO_TRANSFER_SRGB
                                                            : GST_VIDEO_TRANSFER_GAMMA10;
  }
  // What GStreamer itself assumes for this format and size.
  GstVideoInfo assumed;
  // A fresh GstVideoInfo of the same format and size gets GStreamer's default colorimetry, and its
  // transfer is used only when that default names one.
  gst_video_info_init(&assumed);
  if (gst_video_info_set_format(&assumed, GST_VIDEO_INFO_FORMAT(info), GST_VIDEO_INFO_WIDTH(info),
                                GST_VIDEO_INFO_HEIGHT(info)) &&
      assumed.colorimetry.transfer != GST_VIDEO_TRANSFER_UNKNOWN) {
    return assumed.colorimetry.transfer;
  }
  // The last resort goes by height: 720 rows gives BT.709, while 576 rows or fewer gives BT.601.
  return GST_VIDEO_INFO_HEIGHT(info) > 576 ? GST_VIDEO_TRANSFER_BT709 : GST_VIDEO_TRANSFER_BT601;
}

}  // namespace

// Every plane's first component must have component 0's depth, so one bits/depth pair describes
// all planes. A format that fails this returns false, with the layout already partly overwritten.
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
    // This fills in the components stored in plane p. Only the first one sets the plane's depth
    // check, pixel stride and role.
    gst_video_format_info_component(format, p, components);
    const auto first = static_cast<uint32_t>(components[0]);
    if (GST_VIDEO_FORMAT_INFO_DEPTH(format, first) != depth) return false;
    const uint32_t stride = static_cast<uint32_t>(GST_VIDEO_FORMAT_INFO_PSTRIDE(format, first));
    PlaneLayout& plane = layout->plane[p];
    plane.component = first;
    // The pixel stride in bytes divided by the bytes per sample: NV12's UV plane has a stride of 2
    // with 1-byte samples, giving 2. A 16-bit interleaved UV plane with a stride of 4 also gives
    // 2.
    plane.samples_per_pixel = stride / (layout->bits / 8);
    plane.role = first == GST_VIDEO_COMP_Y ? DEFLICKER_PLANE_LIGHT : DEFLICKER_PLANE_CHROMA;
    // A grey format's one component is GST_VIDEO_COMP_Y, so plane 0 becomes the light plane. When
    // no plane holds Y, `light` keeps its reset value of 0.
    if (first == GST_VIDEO_COMP_Y) layout->light = p;
  }
  return true;
}

// The GEnum is registered once, guarded by g_once_init_enter/leave. The extra slot of `values`
// stays zeroed: it is the terminator g_enum_register_static needs.
GType transfer_choice_get_type() {
  static GType type = 0;
  static GEnumValue values[G_N_ELEMENTS(kTransfers) + 1];
  if (g_once_init_enter(&type)) {
    for (size_t i = 0; i < G_N_ELEMENTS(kTransfers); ++i) {
      values[i] = GEnumValue{static_cast<gint>(kTransfers[i].choice), kTransfers[i].meaning,
                             kTransfers[i].nick};
    }
    g_once_init_leave(&type, g_enum_register_static("GstDeflickerTransfer", values));
  }
  return type;
}

GstVideoTransferFunction stated_transfer(GstCaps* caps) {
  // Only the first structure is read; caps with no field, or a string the parser rejects, give
  // UNKNOWN.
  if (caps == nullptr || gst_caps_get_size(caps) == 0) return GST_VIDEO_TRANSFER_UNKNOWN;
  const gchar* text = gst_structure_get_string(gst_caps_get_structure(caps, 0), "colorimetry");
  GstVideoColorimetry colorimetry;
  if (text == nullptr || !gst_video_colorimetry_from_string(&colorimetry, text)) {
    return GST_VIDEO_TRANSFER_UNKNOWN;
  }
  return colorimetry.transfer;
}

Transfer video_transfer(GstVideoTransferFunction stated, const GstVideoInfo* info,
                        TransferChoice choice) {
  // The order is: a property value other than Automatic, then the caps' own string, then
  // GstVideoInfo's colorimetry, then the usual coding. For example, GRAY8 whose caps state nothing
  // ends at sRGB with origin Assumed.
  for (const NamedTransfer& named : kTransfers) {
    if (named.choice == choice && choice != TransferChoice::Automatic) {
      return Transfer{named.function, TransferOrigin::Property};
    }
  }
  if (stated != GST_VIDEO_TRANSFER_UNKNOWN) return Transfer{stated, TransferOrigin::Caps};
  if (info->colorimetry.transfer != GST_VIDEO_TRANSFER_UNKNOWN) {
    return Transfer{info->colorimetry.transfer, TransferOrigin::Caps};
  }
  return Transfer{usual_transfer(info), TransferOrigin::Assumed};
}

const char* transfer_name(GstVideoTransferFunction function) {
  for (const NamedTransfer& named : kTransfers) {
    // Skipping the Automatic row keeps UNKNOWN from being named "auto"; it falls through to the
    // generic name.
    if (named.function == function && named.choice != TransferChoice::Automatic) {
      return named.nick;
    }
  }
  return "another transfer function";
}

float* video_decode_table(const GstVideoInfo* info, GstVideoTransferFunction transfer,
                          uint32_t depth) {
  gint offset[GST_VIDEO_MAX_COMPONENTS];
  gint scale[GST_VIDEO_MAX_COMPONENTS];
  // For 8-bit limited range this gives offset 16 and scale 219; for full range it gives offset 0
  // and scale 255.
  gst_video_color_range_offsets(info->colorimetry.range, info->finfo, offset, scale);
  if (is_linear(transfer) && offset[0] == 0) return nullptr;
  // Depth 16 gives 65536 entries; depth 8 gives 256.
  const uint32_t values = 1u << depth;
  auto* decode = static_cast<float*>(g_malloc(values * sizeof(float)));
  for (uint32_t code = 0; code < values; ++code) {
    // The coded value as a fraction of white; footroom below black counts as black.
    const double coded = (static_cast<double>(code) - offset[0]) / scale[0];
    const double fraction = coded > 0.0 ? coded : 0.0;
    const double light =
        is_linear(transfer) ? fraction : gst_video_transfer_function_decode(transfer, fraction);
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
    // Row width in samples: a 640-wide NV12 frame's UV plane has component width 320 times 2
    // samples, which is 640.
    out.width = static_cast<uint32_t>(GST_VIDEO_FRAME_COMP_WIDTH(frame, plane.component)) *
                plane.samples_per_pixel;
    out.height = static_cast<uint32_t>(GST_VIDEO_FRAME_COMP_HEIGHT(frame, plane.component));
    out.bits = layout.bits;
    out.depth = layout.depth;
    planes->role[p] = plane.role;
  }
}

}  // namespace gst_deflicker
