/*
 * Starts GStreamer once with only the built plug-in, builds caps strings, writes frames sample by
 * sample from a GstVideoInfo, reads a plane back row by row, and wraps a GstHarness around one
 * deflicker element. makeFrame and planeSamples both walk the grid given by planeRows and
 * planeRowSamples. Both choose 1- or 2-byte samples from component 0's depth. ElementHarness
 * parses its caps into the GstVideoInfo that info() returns, so frames built from info() match
 * what the element negotiated.
 */
#include "element_harness.h"

#include <cstdio>
#include <cstring>

namespace gst_deflicker_test {

bool startGStreamerWithPlugin() {
  // The static lambda runs only on the first call; every later call returns that first result,
  // false included.
  static const bool loaded = [] {
    // Only the built plug-in: no system plug-in is scanned (under qemu they would be the host's),
    // no scanner process is forked, and the registry is the tests' own.
    g_setenv("GST_PLUGIN_SYSTEM_PATH_1_0", "", TRUE);
    g_setenv("GST_PLUGIN_PATH_1_0", "", TRUE);
    g_setenv("GST_REGISTRY_1_0", GST_DEFLICKER_TEST_REGISTRY, TRUE);
    g_setenv("GST_REGISTRY_FORK", "no", TRUE);
    gst_init(nullptr, nullptr);
    const char* file = g_getenv("GST_DEFLICKER_PLUGIN_FILE");
    if (file == nullptr) file = GST_DEFLICKER_PLUGIN_FILE;
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(file, &error);
    if (plugin == nullptr) {
      std::fprintf(stderr, "cannot load %s: %s\n", file, error != nullptr ? error->message : "?");
      g_clear_error(&error);
      return false;
    }
    // Once the plugin is loaded its element factories stay registered, so the reference returned
    // here can be dropped.
    gst_object_unref(plugin);
    return true;
  }();
  return loaded;
}

std::string videoCaps(const std::string& format, int width, int height, int fps,
                      const std::string& colorimetry) {
  std::string caps = "video/x-raw,format=" + format + ",width=" + std::to_string(width) +
                     ",height=" + std::to_string(height) + ",framerate=" + std::to_string(fps) +
                     "/1";
  // An empty colorimetry leaves the field out, so the caps state no transfer function.
  if (!colorimetry.empty()) caps += ",colorimetry=" + colorimetry;
  return caps;
}

uint32_t planeRowSamples(const GstVideoInfo& info, uint32_t plane) {
  gint components[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(info.finfo, plane, components);
  // The sample size comes from component 0's depth. Width times pixel stride divided by bytes
  // gives samples per row: NV12 at 640 wide has a UV plane of 320 × 2 / 1 = 640.
  const int bytes = GST_VIDEO_INFO_COMP_DEPTH(&info, 0) > 8 ? 2 : 1;
  return static_cast<uint32_t>(GST_VIDEO_INFO_COMP_WIDTH(&info, components[0]) *
                               GST_VIDEO_INFO_COMP_PSTRIDE(&info, components[0]) / bytes);
}

uint32_t planeRows(const GstVideoInfo& info, uint32_t plane) {
  gint components[GST_VIDEO_MAX_COMPONENTS];
  gst_video_format_info_component(info.finfo, plane, components);
  return static_cast<uint32_t>(GST_VIDEO_INFO_COMP_HEIGHT(&info, components[0]));
}

namespace {

bool wideSamples(const GstVideoInfo& info) {
  return GST_VIDEO_INFO_COMP_DEPTH(&info, 0) > 8;
}

}  // namespace

GstBuffer* makeFrame(const GstVideoInfo& info, const PlaneFill& fill, GstClockTime pts) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstVideoFrame frame;
  gst_video_frame_map(&frame, &info, buffer, GST_MAP_WRITE);
  for (uint32_t p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
    const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p));
    for (uint32_t y = 0; y < planeRows(info, p); ++y) {
      for (uint32_t x = 0; x < planeRowSamples(info, p); ++x) {
        const uint32_t value = fill(p, x, y);
        // Wide samples are copied in host byte order and cut to 16 bits. Narrow samples keep only
        // the low 8 bits of the fill value.
        if (wideSamples(info)) {
          const auto sample = static_cast<uint16_t>(value);
          std::memcpy(data + y * stride + 2 * x, &sample, 2);
        } else {
          data[y * stride + x] = static_cast<uint8_t>(value);
        }
      }
    }
  }
  gst_video_frame_unmap(&frame);
  GST_BUFFER_PTS(buffer) = pts;
  GST_BUFFER_DURATION(buffer) = GST_CLOCK_TIME_NONE;
  return buffer;
}

std::vector<std::vector<uint32_t>> planeSamples(const GstVideoInfo& info, GstBuffer* buffer,
                                                uint32_t plane) {
  GstVideoFrame frame;
  gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ);
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
  const auto stride = static_cast<size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane));
  std::vector<std::vector<uint32_t>> rows(planeRows(info, plane));
  for (uint32_t y = 0; y < rows.size(); ++y) {
    for (uint32_t x = 0; x < planeRowSamples(info, plane); ++x) {
      if (wideSamples(info)) {
        uint16_t sample;
        std::memcpy(&sample, data + y * stride + 2 * x, 2);
        rows[y].push_back(sample);
      } else {
        rows[y].push_back(data[y * stride + x]);
      }
    }
  }
  gst_video_frame_unmap(&frame);
  return rows;
}

// The map is released before returning, so the pointer serves only for comparing addresses, not
// for reading.
const void* bufferData(GstBuffer* buffer) {
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_READ);
  const void* data = map.data;
  gst_buffer_unmap(buffer, &map);
  return data;
}

// The element is looked up by its factory name, so startGStreamerWithPlugin must already have
// succeeded.
ElementHarness::ElementHarness(const std::string& caps) : harness_(gst_harness_new("deflicker")) {
  setCaps(caps);
}

ElementHarness::~ElementHarness() {
  gst_harness_teardown(harness_);
}

void ElementHarness::setCaps(const std::string& caps) {
  GstCaps* parsed = gst_caps_from_string(caps.c_str());
  // info_ and the harness get the same parsed caps; gst_harness_set_src_caps takes ownership of
  // them.
  gst_video_info_from_caps(&info_, parsed);
  gst_harness_set_src_caps(harness_, parsed);
}

GstFlowReturn ElementHarness::push(GstBuffer* frame) {
  return gst_harness_push(harness_, frame);
}

GstBuffer* ElementHarness::pushAndPull(GstBuffer* frame) {
  if (push(frame) != GST_FLOW_OK) return nullptr;
  // Tries once and does not wait, so nullptr also results when the element produced nothing for
  // this frame.
  return gst_harness_try_pull(harness_);
}

void ElementHarness::flush() {
  gst_harness_push_event(harness_, gst_event_new_flush_start());
  // flush-stop with TRUE resets the running time. A new TIME segment then has to follow before
  // buffers flow again.
  gst_harness_push_event(harness_, gst_event_new_flush_stop(TRUE));
  GstSegment segment;
  gst_segment_init(&segment, GST_FORMAT_TIME);
  gst_harness_push_event(harness_, gst_event_new_segment(&segment));
}

guint ElementHarness::uintProperty(const char* name) const {
  guint value = 0;
  // Reads the property as a guint, so it suits only guint properties.
  g_object_get(element(), name, &value, nullptr);
  return value;
}

}  // namespace gst_deflicker_test
