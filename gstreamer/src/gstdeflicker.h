// The deflicker element: a GstVideoFilter that removes mains flicker banding in place, a thin
// shell over one stream of the caller-side module (deflicker_pipeline.h) per video stream.
#pragma once

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "deflicker_pipeline.h"
#include "video_layout.h"

G_BEGIN_DECLS

#define GST_TYPE_DEFLICKER (gst_deflicker_get_type())
G_DECLARE_FINAL_TYPE(GstDeflicker, gst_deflicker, GST, DEFLICKER, GstVideoFilter)

struct _GstDeflicker {
  GstVideoFilter parent;

  // Under the object lock: what the properties set (read when a stream starts) and the counters
  // the read-only properties show.
  DeflickerStreamSettings settings;
  gst_deflicker::TransferChoice transfer;
  guint instances;  // library instances started since the element was made
  guint frames;     // frames given to the current instance

  // On the streaming thread.
  gst_deflicker::VideoLayout layout;
  DeflickerStreamFormat format;
  GstVideoTransferFunction caps_transfer;  // as the caps state it, or UNKNOWN
  float* decode;                           // the samples' decode table (g_malloc), or nullptr
  DeflickerStream* stream;
  GstClockTime frame_period;  // from the caps' frame rate
  guint64 last_timestamp_us;
  gboolean have_timestamp;
  gboolean warned_refused;
};

G_END_DECLS
