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
 * light unless the samples are linear already. The samples' transfer function is the one the
 * caps state, or, when they state none, the format's usual coding (the transfer property
 * overrides both). The per-stream work is a stream of the caller-side module, whose settings
 * are the element's properties. A caps change, a flush, a new stream, a discontinuity, a gap
 * or a timestamp that goes back starts a fresh instance, and property changes take effect
 * there. The library prints its own trace lines on standard output.
 */
#include "gstdeflicker.h"

#include <gst/video/video.h>

#include "setting_properties.h"

// Debug category of the element, set up in gst_deflicker_class_init; GST_CAT_DEFAULT makes every
// GST_*_OBJECT log call below write to it.
GST_DEBUG_CATEGORY_STATIC(gst_deflicker_debug);
#define GST_CAT_DEFAULT gst_deflicker_debug

namespace {

// Property ids: the stream settings take PROP_FIRST_SETTING, PROP_FIRST_SETTING + 1, ... in the
// settings' order, and setting_of_property maps an id back by subtracting PROP_FIRST_SETTING, so
// any further fixed property has to be added before PROP_FIRST_SETTING.
enum Property : guint {
  PROP_0,
  PROP_TRANSFER,
  PROP_INSTANCES,
  PROP_FRAMES,
  PROP_FIRST_SETTING,  // one property per stream setting from here on
};

// GST_PARAM_MUTABLE_PLAYING lets these properties be set while playing, but the values only reach
// the library when start_stream copies them for a fresh instance.
constexpr GParamFlags kSetting = static_cast<GParamFlags>(
    G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
// The counters are read-only: only the element itself changes instances and frames.
constexpr GParamFlags kCounter =
    static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

// Converts the caps' frame period, kept in nanoseconds, to the microseconds the library's
// timestamps use.
constexpr double kNanosecondsPerMicrosecond = 1000.0;

// libdeflicker, linked by the plug-in.
constexpr DeflickerEntryPoints kLibrary{deflicker_init, deflicker_process, deflicker_deinit};

// The same list serves both pads because the filter works in place and never changes the format.
#define DEFLICKER_FORMATS "{ GRAY8, GRAY16_LE, I420, YV12, NV12, NV21, Y42B, Y444, I420_10LE }"

GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(DEFLICKER_FORMATS)));
GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(DEFLICKER_FORMATS)));

}  // namespace

// Besides the type, this defines gst_deflicker_parent_class, which sink_event and finalize chain
// up to.
G_DEFINE_TYPE(GstDeflicker, gst_deflicker, GST_TYPE_VIDEO_FILTER)

namespace {

// ---- Streams ---------------------------------------------------------------------------------

// Ends the current stream, if any: the next frame starts a fresh one.
void end_stream(GstDeflicker* self, const char* reason) {
  // Without a stream there is nothing to end, so a caps change followed by a flush and a stop ends
  // one instance and logs once.
  if (self->stream == nullptr) return;
  GST_DEBUG_OBJECT(self, "library instance ends: %s", reason);
  deflicker_stream_destroy(self->stream);
  self->stream = nullptr;
  // Clearing have_timestamp keeps the next stream's first frame from being compared with the old
  // time line, and a first frame without a PTS gets timestamp 0.
  self->have_timestamp = FALSE;
  // A fresh instance may warn once more about refused frames.
  self->warned_refused = FALSE;
  // frames is read by get_property from application threads, so it changes only under the object
  // lock.
  GST_OBJECT_LOCK(self);
  self->frames = 0;
  GST_OBJECT_UNLOCK(self);
}

// Log text for where the transfer function came from, shown by prepare_decode.
const char* origin_text(gst_deflicker::TransferOrigin origin) {
  switch (origin) {
    case gst_deflicker::TransferOrigin::Property:
      return "as the transfer property names it";
    case gst_deflicker::TransferOrigin::Caps:
      return "as the caps state it";
    case gst_deflicker::TransferOrigin::Assumed:
      return "the caps state none: the format's usual coding (transfer=linear for a raw sensor)";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

// The decode table of the samples' transfer function, made when a stream starts so that a
// change of the transfer property takes effect there.
void prepare_decode(GstDeflicker* self, gst_deflicker::TransferChoice choice) {
  // Only called from start_stream while no stream exists, so freeing the old table cannot pull it
  // from under a live instance.
  GstVideoFilter* filter = GST_VIDEO_FILTER(self);
  const gst_deflicker::Transfer transfer =
      gst_deflicker::video_transfer(self->caps_transfer, &filter->in_info, choice);
  g_free(self->decode);
  // A nullptr table means the samples are linear already; self->format.decode carries the same
  // pointer into deflicker_stream_create.
  self->decode =
      gst_deflicker::video_decode_table(&filter->in_info, transfer.function, self->layout.depth);
  self->format.decode = self->decode;
  GST_INFO_OBJECT(self, "samples coded %s (%s); %s",
                  gst_deflicker::transfer_name(transfer.function), origin_text(transfer.origin),
                  self->decode != nullptr ? "statistics and gains in linear light"
                                          : "the samples are linear light");
}

// Starts a library instance for the negotiated format; posts an element error and returns FALSE
// when the library refuses the settings or cannot start.
gboolean start_stream(GstDeflicker* self) {
  // The settings are copied under the object lock so a concurrent set_property cannot leave a
  // half-written set; the library work below runs without the lock.
  GST_OBJECT_LOCK(self);
  const DeflickerStreamSettings settings = self->settings;
  const gst_deflicker::TransferChoice transfer = self->transfer;
  GST_OBJECT_UNLOCK(self);
  prepare_decode(self, transfer);
  DeflickerStreamProblem problem{};
  // On failure the library fills problem: text says what went wrong and setting, when not nullptr,
  // names the property that causes it.
  self->stream = deflicker_stream_create(&kLibrary, &settings, &self->format, &problem);
  if (self->stream == nullptr) {
    if (problem.setting != nullptr) {
      GST_ELEMENT_ERROR(self, LIBRARY, SETTINGS,
                        ("Cannot start flicker compensation: %s. Change the property %s.",
                         problem.text, problem.setting),
                        ("%ux%u at %.3f frames per second", self->format.width, self->format.height,
                         self->format.frame_rate));
    } else {
      GST_ELEMENT_ERROR(self, LIBRARY, INIT,
                        ("Cannot start flicker compensation: %s.", problem.text),
                        ("%ux%u at %.3f frames per second", self->format.width, self->format.height,
                         self->format.frame_rate));
    }
    // The caller turns FALSE into GST_FLOW_ERROR, which stops the stream.
    return FALSE;
  }
  // The derived configuration is logged so that the values the library actually uses can be
  // compared with the properties.
  const DeflickerConfig* config = deflicker_stream_config(self->stream);
  GST_INFO_OBJECT(self,
                  "library instance starts: line_time_us %.4f, frame_rate %.4f, "
                  "band_amplitude %.6f, gain_offset %.6f, freq_resolution_hz %.3f, min_frames %u",
                  config->line_time_us, config->frame_rate, config->band_amplitude,
                  config->gain_offset, config->freq_resolution_hz, config->min_frames);
  GST_OBJECT_LOCK(self);
  ++self->instances;
  // frames restarts with the instance, as the frames property describes.
  self->frames = 0;
  GST_OBJECT_UNLOCK(self);
  return TRUE;
}

// ---- Timestamps ------------------------------------------------------------------------------

// The buffer's presentation time in whole microseconds; a buffer without one is taken one frame
// period after the previous frame.
guint64 frame_timestamp_us(GstDeflicker* self, GstBuffer* buffer) {
  // Rounds to the nearest microsecond: a PTS of 33366667 ns gives (33366667 + 500) / 1000 = 33367
  // us.
  if (GST_BUFFER_PTS_IS_VALID(buffer)) {
    return (GST_BUFFER_PTS(buffer) + 500) / 1000;
  }
  // Without a previous timestamp there is nothing to step from, so the time line starts at 0.
  if (!self->have_timestamp) return 0;
  // At 30000/1001 frames per second frame_period is 33366666 ns, which gives 33366.666 + 0.5
  // truncated to 33367 us.
  const auto period_us = static_cast<guint64>(
      static_cast<double>(self->frame_period) / kNanosecondsPerMicrosecond + 0.5);
  return self->last_timestamp_us + period_us;
}

// A discontinuity, or a timestamp that goes back, breaks the time line the library's phase
// rests on.
const char* broken_time_line(GstDeflicker* self, GstBuffer* buffer, guint64 timestamp_us) {
  // A discontinuity flag ends the stream even when the timestamp itself still goes forward.
  if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) return "discontinuity";
  // An equal timestamp is not taken as going back; only a strictly smaller one is.
  if (self->have_timestamp && timestamp_us < self->last_timestamp_us) return "timestamp went back";
  return nullptr;
}

// Log names of the library's frame outcomes; "?" marks a value not listed here.
const char* outcome_name(uint32_t outcome) {
  switch (outcome) {
    case DEFLICKER_FRAME_COMPENSATED:
      return "compensated";
    case DEFLICKER_FRAME_WAITING:
      return "no result yet";
    case DEFLICKER_FRAME_REFUSED:
      return "the library refused the frame before";
    case DEFLICKER_FRAME_GUARDED:
      return "held back by the guard";
    default:
      return "?";
  }
}

// ---- GstVideoFilter --------------------------------------------------------------------------

gboolean deflicker_set_info(GstVideoFilter* filter, GstCaps* incaps, GstVideoInfo* in_info,
                            GstCaps*, GstVideoInfo*) {
  // Runs on every caps negotiation and reads the format and frame rate the next stream is built
  // for.
  GstDeflicker* self = GST_DEFLICKER(filter);
  // The old stream ends first, so an instance made for the old caps never sees a frame of the new
  // ones, even when these caps are refused below.
  end_stream(self, "caps");
  // Caps with framerate 0/1 (variable rate) are refused: both the library's timing and the
  // timestamp fallback need a fixed frame period.
  if (GST_VIDEO_INFO_FPS_N(in_info) <= 0 || GST_VIDEO_INFO_FPS_D(in_info) <= 0) {
    GST_ELEMENT_ERROR(
        self, CORE, NEGOTIATION,
        ("deflicker needs the stream's frame rate, and these caps give none."),
        ("framerate %d/%d", GST_VIDEO_INFO_FPS_N(in_info), GST_VIDEO_INFO_FPS_D(in_info)));
    return FALSE;
  }
  // The layout tells which plane carries light and how samples are packed; a format outside it
  // fails negotiation.
  if (!gst_deflicker::video_layout_of(in_info, &self->layout)) {
    GST_ERROR_OBJECT(self, "unsupported format %s", GST_VIDEO_INFO_NAME(in_info));
    return FALSE;
  }
  // Only the stated function is kept here; the decode table is built when the next stream starts,
  // so the transfer property can still change it.
  self->caps_transfer = gst_deflicker::stated_transfer(incaps);
  self->format.frame_rate =
      static_cast<double>(GST_VIDEO_INFO_FPS_N(in_info)) / GST_VIDEO_INFO_FPS_D(in_info);
  self->format.width = static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(in_info));
  self->format.height = static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(in_info));
  self->format.bits = self->layout.bits;
  self->format.depth = self->layout.depth;
  // The frame period in nanoseconds, rounded by GStreamer's scaling: 30/1 gives 1000000000 * 1 /
  // 30 = 33333333 ns.
  self->frame_period = gst_util_uint64_scale_int(GST_SECOND, GST_VIDEO_INFO_FPS_D(in_info),
                                                 GST_VIDEO_INFO_FPS_N(in_info));
  GST_DEBUG_OBJECT(self, "%s %ux%u", GST_VIDEO_INFO_NAME(in_info), self->format.width,
                   self->format.height);
  return TRUE;
}

// Applies the gains the stream holds for the current frame to each plane, each with its role
// (light or chroma).
void apply_planes(GstDeflicker* self, const gst_deflicker::FramePlanes& planes) {
  for (uint32_t p = 0; p < planes.count; ++p) {
    deflicker_stream_apply(self->stream, &planes.plane[p], planes.role[p]);
  }
}

// Per frame: timestamp, break check, stream start when needed, statistics of the light plane,
// gains applied to every plane, then the timestamp is kept as the new reference.
GstFlowReturn deflicker_transform_frame_ip(GstVideoFilter* filter, GstVideoFrame* frame) {
  GstDeflicker* self = GST_DEFLICKER(filter);
  // The timestamp is taken before the break check, because the check compares it with the last
  // frame's.
  const guint64 timestamp_us = frame_timestamp_us(self, frame->buffer);
  if (const char* reason = broken_time_line(self, frame->buffer, timestamp_us)) {
    // After this the stream is nullptr, so the next line starts a fresh instance for this very
    // frame.
    end_stream(self, reason);
  }
  if (self->stream == nullptr && !start_stream(self)) return GST_FLOW_ERROR;

  gst_deflicker::FramePlanes planes;
  gst_deflicker::video_frame_planes(self->layout, frame, &planes);
  DeflickerFrameReport report;
  // A nonzero result means the mapped planes do not match the format the stream was created for.
  if (deflicker_stream_frame(self->stream, &planes.plane[planes.light], timestamp_us, &report) !=
      0) {
    GST_ELEMENT_ERROR(self, STREAM, FORMAT, ("A frame does not match the negotiated format."),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  // The gains from deflicker_stream_frame go to all planes, chroma included, not only to the plane
  // the statistics came from.
  apply_planes(self, planes);
  GST_LOG_OBJECT(self, "frame %u: %s, guard %s (%u frames held back so far)", report.frame_id,
                 outcome_name(report.outcome), deflicker_guard_state_name(report.guard_state),
                 report.frames_guarded);
  // The reference timestamp moves only after a frame went through, so a failed frame does not
  // shift the time line.
  self->last_timestamp_us = timestamp_us;
  self->have_timestamp = TRUE;
  GST_OBJECT_LOCK(self);
  // The count comes from the library's stream, so it matches the frame numbers the library
  // reports.
  self->frames = deflicker_stream_frames(self->stream);
  GST_OBJECT_UNLOCK(self);

  // library_status reports the refusal on every frame; warned_refused limits the warning to once
  // per instance.
  if (report.library_status != 0 && !self->warned_refused) {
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
  // Stopping frees the instance; a restart builds a fresh one from the current properties.
  end_stream(GST_DEFLICKER(transform), "stop");
  return TRUE;
}

// Events that end a stream's time line; caps changes arrive through set_info.
gboolean deflicker_sink_event(GstBaseTransform* transform, GstEvent* event) {
  GstDeflicker* self = GST_DEFLICKER(transform);
  switch (GST_EVENT_TYPE(event)) {
    // After a flush the buffers that follow belong to a new time line, so the phase the library
    // tracked no longer holds.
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
  // The event always goes on to the base class, which forwards it downstream.
  return GST_BASE_TRANSFORM_CLASS(gst_deflicker_parent_class)->sink_event(transform, event);
}

// ---- GObject ---------------------------------------------------------------------------------

void deflicker_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  // The same object lock guards the values start_stream copies on the streaming thread.
  GstDeflicker* self = GST_DEFLICKER(object);
  GST_OBJECT_LOCK(self);
  // Setting ids are tried first; an id below PROP_FIRST_SETTING yields nullptr and falls through
  // to the fixed properties.
  if (const DeflickerSettingInfo* setting =
          gst_deflicker::setting_of_property(id, PROP_FIRST_SETTING)) {
    gst_deflicker::store_setting(&self->settings, setting, value);
  } else if (id == PROP_TRANSFER) {
    // The new choice reaches the samples' decode table only when the next stream starts.
    self->transfer = static_cast<gst_deflicker::TransferChoice>(g_value_get_enum(value));
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
  GST_OBJECT_UNLOCK(self);
}

// Reads under the object lock, the same lock the streaming thread writes the counters under.
void deflicker_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  GstDeflicker* self = GST_DEFLICKER(object);
  GST_OBJECT_LOCK(self);
  if (const DeflickerSettingInfo* setting =
          gst_deflicker::setting_of_property(id, PROP_FIRST_SETTING)) {
    gst_deflicker::load_setting(&self->settings, setting, value);
  } else if (id == PROP_TRANSFER) {
    g_value_set_enum(value, static_cast<gint>(self->transfer));
  } else if (id == PROP_INSTANCES) {
    g_value_set_uint(value, self->instances);
  } else if (id == PROP_FRAMES) {
    g_value_set_uint(value, self->frames);
  } else {
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
  }
  GST_OBJECT_UNLOCK(self);
}

// The stream is destroyed directly, without end_stream's logging and counter reset, since the
// object is going away.
void deflicker_finalize(GObject* object) {
  GstDeflicker* self = GST_DEFLICKER(object);
  deflicker_stream_destroy(self->stream);
  g_free(self->decode);
  G_OBJECT_CLASS(gst_deflicker_parent_class)->finalize(object);
}

void install_properties(GObjectClass* object_class) {
  g_object_class_install_property(
      object_class, PROP_TRANSFER,
      g_param_spec_enum(
          "transfer", "Transfer function",
          "Transfer function of the samples: auto takes the one the caps state, and when they "
          "state none (videoconvert's YUV and grey caps often do not) the format's usual "
          "coding; linear for a raw sensor's samples",
          gst_deflicker::transfer_choice_get_type(),
          static_cast<gint>(gst_deflicker::TransferChoice::Automatic), kSetting));
  // Counts every successful start_stream since the element was made; it is never reset.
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
  // The settings are installed last, with ids counting up from PROP_FIRST_SETTING as Property
  // expects.
  gst_deflicker::install_setting_properties(object_class, PROP_FIRST_SETTING, kSetting);
}

}  // namespace

// Runs once per process, when the type is first used.
static void gst_deflicker_class_init(GstDeflickerClass* klass) {
  auto* object_class = G_OBJECT_CLASS(klass);
  auto* element_class = GST_ELEMENT_CLASS(klass);
  auto* transform_class = GST_BASE_TRANSFORM_CLASS(klass);
  auto* filter_class = GST_VIDEO_FILTER_CLASS(klass);

  // The debug category must exist before any logging call of the element.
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
  // Only the sink events the element reacts to pass through deflicker_sink_event; caps reach
  // deflicker_set_info instead.
  transform_class->sink_event = deflicker_sink_event;
  filter_class->set_info = deflicker_set_info;
  filter_class->transform_frame_ip = deflicker_transform_frame_ip;

  // Marks the transfer enum as part of the plug-in's API, so that documentation tools list its
  // values.
  gst_type_mark_as_plugin_api(gst_deflicker::transfer_choice_get_type(),
                              static_cast<GstPluginAPIFlags>(0));
}

// GObject zero-fills the instance, so stream, decode, the counters and the timestamp flags start
// as nullptr, 0 and FALSE; only the non-zero defaults are set here.
static void gst_deflicker_init(GstDeflicker* self) {
  deflicker_stream_settings_init(&self->settings);
  self->transfer = gst_deflicker::TransferChoice::Automatic;
  self->layout = gst_deflicker::VideoLayout{};
  self->format = DeflickerStreamFormat{};
  // UNKNOWN until the first caps arrive, which makes the transfer an assumed one.
  self->caps_transfer = GST_VIDEO_TRANSFER_UNKNOWN;
}
