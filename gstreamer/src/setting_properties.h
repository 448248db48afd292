// The element's properties made from the stream's settings (deflicker_pipeline.h): one property
// per setting, with the setting's name, range, default and description, so that gst-inspect-1.0
// documents exactly what the stream serves. Times are nanoseconds, as everywhere in GStreamer;
// a setting with choices is an enum.
#pragma once

#include <glib-object.h>

#include "deflicker_pipeline.h"

namespace gst_deflicker {

// Installs one property per setting, with ids first_id, first_id + 1, ... in the settings'
// order.
void install_setting_properties(GObjectClass* object_class, guint first_id, GParamFlags flags);

// The setting behind a property id, or nullptr when the id is not one of them.
const DeflickerSettingInfo* setting_of_property(guint id, guint first_id);

// The property's value into the settings, as it is (a value the stream cannot serve, such as a
// mains frequency of 55 Hz, is refused by name when the next stream starts).
void store_setting(DeflickerStreamSettings* settings, const DeflickerSettingInfo* info,
                   const GValue* value);

// The setting's value into a GValue of the property's type.
void load_setting(const DeflickerStreamSettings* settings, const DeflickerSettingInfo* info,
                  GValue* value);

}  // namespace gst_deflicker
