// The plug-in: one element, deflicker.
#include <gst/gst.h>

#include "gstdeflicker.h"

#ifndef PACKAGE
// Fallback for builds that do not define PACKAGE, which GST_PLUGIN_DEFINE needs.
#define PACKAGE "camera-stack"
#endif

namespace {

// GST_RANK_NONE keeps autoplugging from ever choosing the element; a pipeline has to name
// deflicker itself.
gboolean plugin_init(GstPlugin* plugin) {
  return gst_element_register(plugin, "deflicker", GST_RANK_NONE, GST_TYPE_DEFLICKER);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, deflicker,
                  "Flicker banding compensation by libdeflicker", plugin_init,
                  DEFLICKER_PLUGIN_VERSION, "Proprietary", "camera-stack", "Unknown package origin")
