/*
 * deflicker: removes the flicker banding that mains-powered lamps leave in the video of a
 * rolling-shutter sensor, in place.
 *
 *   gst-launch-1.0 v4l2src ! video/x-raw,format=NV12 ! \
 *       deflicker readout-time=25000000 exposure-time=5000000 ! autovideosink
 *
 * Per frame the element takes region statistics of the luma (or grey) plane, hands them with
 * the buffer's timestamp to one libdeflicker instance and applies the 128 row-band gains it
 * returns to every plane, chroma scaled around neutral; statistics and gains work in linear
 * light when the caps' transfer function is not linear. A caps change, a flush, a new stream,
 * a discontinuity, a gap or a timestamp that goes back starts a fresh instance, and property
 * changes take effect there. The library prints its own trace lines on standard output.
 */
#include "gstdeflicker.h"

#include <gst/video/video.h>

GST_DEBUG_CATEGORY_STATIC(gst_deflicker_debug);
#define GST_CAT_DEFAULT gst_deflicker_debug

using gst_deflicker::FrameOutcome;
using gst_deflicker::TableTarget;

namespace {

enum Property : guint {
  PROP_0,
  PROP_READOUT_TIME,
  PROP_EXPOSURE_TIME,
  PROP_MAINS_FREQUENCY,
  PROP_LAMP_DEPTH,
  PROP_BAND_AMPLITUDE,
  PROP_GAIN_OFFSET,
  PROP_GRID_ROWS,
  PROP_GRID_COLUMNS,
  PROP_GRID_SUBSAMPLE,
  PROP_FREQ_RESOLUTION,
  PROP_MIN_FRAMES,
  PROP_APPLY_TO,
  PROP_INSTANCES,
  PROP_FRAMES,
};

constexpr GParamFlags kSetting = static_cast<GParamFlags>(
    G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
constexpr GParamFlags kCounter =
    static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

constexpr guint64 kMostTime = GST_SECOND;
constexpr double kNanosecondsPerMicrosecond = 1000.0;

#define DEFLICKER_FORMATS "{ GRAY8, GRAY16_LE, I420, YV12, NV12, NV21, Y42B, Y444, I420_10LE }"

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(DEFLICKER_FORMATS)));
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(DEFLICKER_FORMATS)));

}  // namespace

G_DEFINE_TYPE(GstDeflicker, gst_deflicker, GST_TYPE_VIDEO_FILTER)

GType gst_deflicker_table_target_get_type(void) {
  static GType type = 0;
  static const GEnumValue values[] = {
      {static_cast<gint>(TableTarget::SameFrame),
       "The frame the statistics come from (a software pipeline has the whole frame)",
       "same-frame"},
      {static_cast<gint>(TableTarget::NextFrame),
       "The frame after it (as a hardware ISP applies them)", "next-frame"},
      {0, nullptr, nullptr},
  };
  if (g_once_init_enter(&type)) {
    g_once_init_leave(&type, g_enum_register_static("GstDeflickerTableTarget", values));
  }
  return type;
}

namespace {

// ---- Streams ---------------------------------------------------------------------------------

// Ends the current library instance, if any: the next frame starts a fresh one.
void end_stream(GstDeflicker* self, const char* reason) {
  if (self->stream == nullptr) return;
  GST_DEBUG_OBJECT(self, "library instance ends: %s", reason);
  gst_deflicker::stream_destroy(self->stream);
  self->stream = nullptr;
  self->have_timestamp = FALSE;
  self->warned_refused = FALSE;
  GST_OBJECT_LOCK(self);
  self->frames = 0;
  GST_OBJECT_UNLOCK(self);
}

gboolean start_stream(GstDeflicker* self) {
  GST_OBJECT_LOCK(self);
  const gst_deflicker::StreamSettings settings = self->settings;
  GST_OBJECT_UNLOCK(self);
  const char* why = nullptr;
  self->stream = gst_deflicker::stream_create(settings, self->format, &why);
  if (self->stream == nullptr) {
    GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS, ("Cannot start flicker compensation: %s.", why),
                      ("%ux%u at %.3f frames per second", self->format.width, self->format.height,
                       self->format.frame_rate));
    return FALSE;
  }
  const DeflickerConfig& config = gst_deflicker::stream_config(self->stream);
  GST_INFO_OBJECT(self,
                  "library instance starts: line_time_us %.4f, frame_rate %.4f, "
                  "band_amplitude %.6f, gain_offset %.6f, freq_resolution_hz %.3f, min_frames %u",
                  config.line_time_us, config.frame_rate, config.band_amplitude, config.gain_offset,
                  config.freq_resolution_hz, config.min_frames);
  GST_OBJECT_LOCK(self);
  ++self->instances;
  self->frames = 0;
  GST_OBJECT_UNLOCK(self);
  return TRUE;
}

// ---- Timestamps ------------------------------------------------------------------------------

// The buffer's presentation time in whole microseconds; a buffer without one is taken one frame
// period after the previous frame.
guint64 frame_timestamp_us(GstDeflicker* self, GstBuffer* buffer) {
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    return (GST_BUFFER_PTS(buffer) + 500) / 1000;
  }
  if (!self->have_timestamp) return 0;
  const auto period_us = static_cast<guint64>(
      static_cast<double>(self->frame_period) / kNanosecondsPerMicrosecond + 0.5);
  return self->last_timestamp_us + period_us;
}

// A discontinuity, or a timestamp that goes back, breaks the time line the library's phase
// rests on.
const char* broken_time_line(GstDeflicker* self, GstBuffer* buffer, guint64 timestamp_us) {
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) return "discontinuity";
  if (self->have_timestamp && timestamp_us < self->last_timestamp_us) return "timestamp went back";
  return nullptr;
}

// ---- GstVideoFilter --------------------------------------------------------------------------

gboolean deflicker_set_info(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in_info, GstCaps*,
                            GstVideoInfo*) {
  GstDeflicker* self = GST_DEFLICKER(filter);
  end_stream(self, "caps");
  if (GST_VIDEO_INFO_FPS_N(in_info) <= 0 || GST_VIDEO_INFO_FPS_D(in_info) <= 0) {
    GST_ELEMENT_ERROR(
        self, CORE, NEGOTIATION,
        ("deflicker needs the stream's frame rate, and these caps give none."),
        ("framerate %d/%d", GST_VIDEO_INFO_FPS_N(in_info), GST_VIDEO_INFO_FPS_D(in_info)));
    return FALSE;
  }
  if (!gst_deflicker::video_layout_of(in_info, &self->layout)) {
    GST_ERROR_OBJECT(self, "unsupported format %s", GST_VIDEO_INFO_NAME(in_info));
    return FALSE;
  }
  g_free(self->decode);
  self->decode = gst_deflicker::video_decode_table(in_info, self->layout.depth);
  self->format.frame_rate =
      static_cast<double>(GST_VIDEO_INFO_FPS_N(in_info)) / GST_VIDEO_INFO_FPS_D(in_info);
  self->format.width = static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(in_info));
  self->format.height = static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(in_info));
  self->format.bits = self->layout.bits;
  self->format.depth = self->layout.depth;
  self->format.decode = self->decode;
  self->frame_period = gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(in_info),
                                                 GST_VIDEO_INFO_FPS_N(in_info));
  GST_DEBUG_OBJECT(self, "%s %ux%u, %s", GST_VIDEO_INFO_NAME(in_info), self->format.width,
                   self->format.height,
                   self->decode != nullptr ? "in linear light through the caps' transfer function"
                                           : "samples taken as linear light");
  return TRUE;
}

GstFlowReturn deflicker_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame) {
  GstDeflicker* self = GST_DEFLICKER(filter);
  const guint64 timestamp_us = frame_timestamp_us(self, frame->buffer);
  if (const char* reason = broken_time_line(self, frame->buffer, timestamp_us)) {
    end_stream(self, reason);
  }
  if (self->stream == nullptr && !start_stream(self)) return GST_FLOW_ERROR;

  gst_deflicker::FramePlanes planes;
  gst_deflicker::video_frame_planes(self->layout, frame, &planes);
  const FrameOutcome outcome = gst_deflicker::stream_process(self->stream, planes, timestamp_us);
  self->last_timestamp_us = timestamp_us;
  self->have_timestamp = TRUE;
  GST_OBJECT_LOCK(self);
  self->frames = gst_deflicker::stream_frames(self->stream);
  GST_OBJECT_UNLOCK(self);

  if (outcome == FrameOutcome::BadFrame) {
    GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("A frame does not match the negotiated format."),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  if (outcome == FrameOutcome::Refused && !self->warned_refused) {
    self->warned_refused = TRUE;
    GST_ELEMENT_WARNING(self, LIBRARY, SETTINGS,
                        ("libdeflicker refuses the frames: its detection window would not fit. "
                         "Give a coarser freq-resolution or fewer grid-rows."),
                        (nullptr));
  }
  return GST_FLOW_OK;
}

// ---- GstBaseTransform ------------------------------------------------------------------------

gboolean deflicker_stop(GstBaseTransform* transform) {
  end_stream(GST_DEFLICKER(transform), "stop");
  return TRUE;
}

// Events that end a stream's time line; caps changes arrive through set_info.
gboolean deflicker_sink_event(GstBaseTransform* transform, GstEvent* event) {
  GstDeflicker* self = GST_DEFLICKER(transform);
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_FLUSH_STOP:
      end_stream(self, "flush");
      break;
    case GST_EVENT_GAP:
      end_stream(self, "gap");
      break;
    case GST_EVENT_STREAM_START:
      end_stream(self, "stream start");
      break;
    default:
      break;
  }
  return GST_BASE_TRANSFORM_CLASS(gst_deflicker_parent_class)->sink_event(transform, event);
}

// ---- GObject ---------------------------------------------------------------------------------

void deflicker_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  GstDeflicker* self = GST_DEFLICKER(object);
  gst_deflicker::StreamSettings& s = self->settings;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_READOUT_TIME:
      s.readout_ns = g_value_get_uint64(value);
      break;
    case PROP_EXPOSURE_TIME:
      s.exposure_ns = g_value_get_uint64(value);
      break;
    case PROP_MAINS_FREQUENCY:
      s.mains_hz = g_value_get_double(value);
      break;
    case PROP_LAMP_DEPTH:
      s.lamp_depth = g_value_get_double(value);
      break;
    case PROP_BAND_AMPLITUDE:
      s.band_amplitude = g_value_get_double(value);
      break;
    case PROP_GAIN_OFFSET:
      s.gain_offset = g_value_get_double(value);
      break;
    case PROP_GRID_ROWS:
      s.grid_rows = g_value_get_uint(value);
      break;
    case PROP_GRID_COLUMNS:
      s.grid_columns = g_value_get_uint(value);
      break;
    case PROP_GRID_SUBSAMPLE:
      s.grid_subsample = g_value_get_uint(value);
      break;
    case PROP_FREQ_RESOLUTION:
      s.freq_resolution_hz = g_value_get_double(value);
      break;
    case PROP_MIN_FRAMES:
      s.min_frames = g_value_get_uint(value);
      break;
    case PROP_APPLY_TO:
      s.target = static_cast<TableTarget>(g_value_get_enum(value));
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void deflicker_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  GstDeflicker* self = GST_DEFLICKER(object);
  const gst_deflicker::StreamSettings& s = self->settings;
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_READOUT_TIME:
      g_value_set_uint64(value, s.readout_ns);
      break;
    case PROP_EXPOSURE_TIME:
      g_value_set_uint64(value, s.exposure_ns);
      break;
    case PROP_MAINS_FREQUENCY:
      g_value_set_double(value, s.mains_hz);
      break;
    case PROP_LAMP_DEPTH:
      g_value_set_double(value, s.lamp_depth);
      break;
    case PROP_BAND_AMPLITUDE:
      g_value_set_double(value, s.band_amplitude);
      break;
    case PROP_GAIN_OFFSET:
      g_value_set_double(value, s.gain_offset);
      break;
    case PROP_GRID_ROWS:
      g_value_set_uint(value, s.grid_rows);
      break;
    case PROP_GRID_COLUMNS:
      g_value_set_uint(value, s.grid_columns);
      break;
    case PROP_GRID_SUBSAMPLE:
      g_value_set_uint(value, s.grid_subsample);
      break;
    case PROP_FREQ_RESOLUTION:
      g_value_set_double(value, s.freq_resolution_hz);
      break;
    case PROP_MIN_FRAMES:
      g_value_set_uint(value, s.min_frames);
      break;
    case PROP_APPLY_TO:
      g_value_set_enum(value, static_cast<gint>(s.target));
      break;
    case PROP_INSTANCES:
      g_value_set_uint(value, self->instances);
      break;
    case PROP_FRAMES:
      g_value_set_uint(value, self->frames);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void deflicker_finalize(GObject* object) {
  GstDeflicker* self = GST_DEFLICKER(object);
  gst_deflicker::stream_destroy(self->stream);
  g_free(self->decode);
  G_OBJECT_CLASS(gst_deflicker_parent_class)->finalize(object);
}

void install_properties(GObjectClass* object_class) {
  const gst_deflicker::StreamSettings d;
  g_object_class_install_property(
      object_class, PROP_READOUT_TIME,
      g_param_spec_uint64(
          "readout-time", "Readout time",
          "Time from the first row's readout to the last row's, in nanoseconds: the sensor's "
          "frame readout (0: one frame period at the caps' frame rate)",
          0, kMostTime, d.readout_ns, kSetting));
  g_object_class_install_property(
      object_class, PROP_EXPOSURE_TIME,
      g_param_spec_uint64(
          "exposure-time", "Exposure time",
          "Exposure time of the rows in nanoseconds; fits band-amplitude and gain-offset to the "
          "light a row collects (0: not known, the lamp's own shape is taken)",
          0, kMostTime, d.exposure_ns, kSetting));
  g_object_class_install_property(
      object_class, PROP_MAINS_FREQUENCY,
      g_param_spec_double(
          "mains-frequency", "Mains frequency",
          "Frequency of the supply that feeds the lamps, in Hz (the light pulses at twice it), "
          "for the light model",
          1.0, 1000.0, d.mains_hz, kSetting));
  g_object_class_install_property(
      object_class, PROP_LAMP_DEPTH,
      g_param_spec_double(
          "lamp-depth", "Lamp depth",
          "How deep the lamps' light dips, for the light model: 0 steady, 1 a fully rectified "
          "sine",
          0.0, 1.0, d.lamp_depth, kSetting));
  g_object_class_install_property(
      object_class, PROP_BAND_AMPLITUDE,
      g_param_spec_double(
          "band-amplitude", "Band amplitude",
          "Amplitude of the light model the gains invert, gain = 1 / (amplitude |cos| + offset) "
          "(below 0: from exposure-time, lamp-depth and mains-frequency)",
          -1.0, 16.0, d.band_amplitude, kSetting));
  g_object_class_install_property(
      object_class, PROP_GAIN_OFFSET,
      g_param_spec_double(
          "gain-offset", "Gain offset",
          "Offset of the light model the gains invert (below 0: from exposure-time, lamp-depth "
          "and mains-frequency)",
          -1.0, 16.0, d.gain_offset, kSetting));
  g_object_class_install_property(
      object_class, PROP_GRID_ROWS,
      g_param_spec_uint(
          "grid-rows", "Grid rows",
          "Rows of the statistics grid: equal strips of the frame's rows (rows at the bottom "
          "that do not fill a strip are left out)",
          1, DEFLICKER_ROW_NUM_MAX, d.grid_rows, kSetting));
  g_object_class_install_property(
      object_class, PROP_GRID_COLUMNS,
      g_param_spec_uint("grid-columns", "Grid columns", "Regions per row of the statistics grid", 1,
                        256, d.grid_columns, kSetting));
  g_object_class_install_property(
      object_class, PROP_GRID_SUBSAMPLE,
      g_param_spec_uint("grid-subsample", "Grid subsampling",
                        "Statistics of every n-th row and column only, as an ISP takes them: less "
                        "work per frame (every region keeps at least one row and column)",
                        1, 16, d.grid_subsample, kSetting));
  g_object_class_install_property(
      object_class, PROP_FREQ_RESOLUTION,
      g_param_spec_double(
          "freq-resolution", "Frequency resolution",
          "Frequency resolution of the flicker detection in Hz; sets how many frames one "
          "detection window spans (finer: more frames)",
          0.05, 100.0, d.freq_resolution_hz, kSetting));
  g_object_class_install_property(
      object_class, PROP_MIN_FRAMES,
      g_param_spec_uint("min-frames", "Minimum frames", "Fewest frames in one detection window", 0,
                        10000, d.min_frames, kSetting));
  g_object_class_install_property(
      object_class, PROP_APPLY_TO,
      g_param_spec_enum("apply-to", "Apply to",
                        "Which frame a frame's table of gains is applied to",
                        GST_TYPE_DEFLICKER_TABLE_TARGET, static_cast<gint>(d.target), kSetting));
  g_object_class_install_property(
      object_class, PROP_INSTANCES,
      g_param_spec_uint(
          "instances", "Library instances",
          "Library instances started so far: one per stream, a fresh one after a caps change, a "
          "flush, a new stream, a discontinuity, a gap or a timestamp that goes back",
          0, G_MAXUINT, 0, kCounter));
  g_object_class_install_property(
      object_class, PROP_FRAMES,
      g_param_spec_uint(
          "frames", "Frames",
          "Frames given to the current library instance (its frame numbers count from 0)", 0,
          G_MAXUINT, 0, kCounter));
}

}  // namespace

static void gst_deflicker_class_init(GstDeflickerClass* klass) {
  auto* object_class = G_OBJECT_CLASS(klass);
  auto* element_class = GST_ELEMENT_CLASS(klass);
  auto* transform_class = GST_BASE_TRANSFORM_CLASS(klass);
  auto* filter_class = GST_VIDEO_FILTER_CLASS(klass);

  GST_DEBUG_CATEGORY_INIT(gst_deflicker_debug, "deflicker", 0, "flicker banding compensation");

  object_class->set_property = deflicker_set_property;
  object_class->get_property = deflicker_get_property;
  object_class->finalize = deflicker_finalize;
  install_properties(object_class);

  gst_element_class_set_static_metadata(
      element_class, "Flicker banding compensation", "Filter/Effect/Video",
      "Removes the banding that mains-powered lamps leave in rolling-shutter video, in place. "
      "Property changes take effect when the next library instance starts (caps change, "
      "flush, new stream, discontinuity, gap, timestamp going back).",
      "Camera stack developers");
  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);

  transform_class->stop = deflicker_stop;
  transform_class->sink_event = deflicker_sink_event;
  filter_class->set_info = deflicker_set_info;
  filter_class->transform_frame_ip = deflicker_transform_frame_ip;

  gst_type_mark_as_plugin_api(GST_TYPE_DEFLICKER_TABLE_TARGET, static_cast<GstPluginAPIFlags>(0));
}

static void gst_deflicker_init(GstDeflicker* self) {
  self->settings = gst_deflicker::StreamSettings{};
  self->format = gst_deflicker::StreamFormat{};
  self->layout = gst_deflicker::VideoLayout{};
}
