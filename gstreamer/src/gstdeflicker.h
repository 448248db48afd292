// The deflicker element: a GstVideoFilter that removes mains flicker banding in place, a thin
// shell over one libdeflicker instance per stream (stream.h).
#pragma once

#include <gst/video/gstvideofilter.h>
#include <gst/video/video.h>

#include "stream.h"
#include "video_layout.h"

G_BEGIN_DECLS

#define GST_TYPE_DEFLICKER (gst_deflicker_get_type())
G_DECLARE_FINAL_TYPE(GstDeflicker, gst_deflicker, GST, DEFLICKER, GstVideoFilter)

#define GST_TYPE_DEFLICKER_TABLE_TARGET (gst_deflicker_table_target_get_type())
GType gst_deflicker_table_target_get_type(void);

struct _GstDeflicker {
  GstVideoFilter parent;

  // Under the object lock: what the properties set (read when a stream starts) and the counters
  // the read-only properties show.
  gst_deflicker::StreamSettings settings;
  guint instances;  // library instances started since the element was made
  guint frames;     // frames given to the current instance

  // On the streaming thread.
  gst_deflicker::VideoLayout layout;
  gst_deflicker::StreamFormat format;
  float* decode;  // the format's decode table (g_malloc), or nullptr
  gst_deflicker::Stream* stream;
  GstClockTime frame_period;  // from the caps' frame rate
  guint64 last_timestamp_us;
  gboolean have_timestamp;
  gboolean warned_refused;
};

G_END_DECLS
