// GObject properties of the stream's settings.
#include "setting_properties.h"

#include <gst/gst.h>
#include <math.h>

#include "deflicker_pipeline.h"

namespace gst_deflicker {
namespace {

// Settings keep times in microseconds, properties in nanoseconds.
constexpr double kNanosecondsPerMicrosecond = 1000.0;

// "GstDeflicker" + the setting's name in capitals: "apply-to" gives GstDeflickerApplyTo.
gchar* enum_type_name(const char* setting) {
  // The prefix gives every choice type a distinct name that does not clash with other plug-ins'
  // enums.
  GString* name = g_string_new("GstDeflicker");
  bool capital = true;
  for (const char* c = setting; *c != '\0'; ++c) {
    if (*c == '-') {
      capital = true;
      continue;
    }
    // Each character right after a '-', and the first one, is upper-cased and the '-' dropped:
    // "apply-to" becomes "Apply" + "To".
    g_string_append_c(name, capital ? g_ascii_toupper(*c) : *c);
    capital = false;
  }
  // FALSE hands back the character data, which the caller owns and frees with g_free.
  return g_string_free(name, FALSE);
}

// A GEnum of the setting's choices, registered once (class_init runs once per process).
GType choice_type(const DeflickerSettingInfo* info) {
  // A second class_init in the same process would find the type by name here and not register it
  // twice.
  gchar* name = enum_type_name(info->name);
  GType type = g_type_from_name(name);
  if (type == 0) {
    // One extra zero-filled entry ends the list, as g_enum_register_static requires; the array is
    // never freed because the registered type keeps pointing at it.
    auto* values = g_new0(GEnumValue, info->choice_count + 1);
    for (uint32_t i = 0; i < info->choice_count; ++i) {
      // A choice's index is its enum value, its meaning the value name and its name the nick, the
      // word accepted on a gst-launch-1.0 command line.
      values[i] = GEnumValue{static_cast<gint>(i), info->choices[i].meaning, info->choices[i].name};
    }
    type = g_enum_register_static(name, values);
    gst_type_mark_as_plugin_api(type, static_cast<GstPluginAPIFlags>(0));
  }
  g_free(name);
  return type;
}

// The description with what the value means beyond its range: its unit, the value that
// derives it, which values of the range serve.
gchar* blurb_of(const DeflickerSettingInfo* info) {
  // The notes are joined with "; " and put in parentheses after the description.
  GString* notes = g_string_new(nullptr);
  const auto note = [notes](const char* text) {
    if (notes->len > 0) g_string_append(notes, "; ");
    g_string_append(notes, text);
  };
  // A rule of allowed values takes the place of the unit note.
  if (info->allowed != nullptr) {
    char rule[96];
    deflicker_stream_setting_rule(info, rule, sizeof rule);
    note(rule);
  } else if (info->kind == DEFLICKER_SETTING_TIME) {
    note("in nanoseconds");
  } else if (info->unit[0] != '\0') {
    gchar* unit = g_strdup_printf("in %s", info->unit);
    note(unit);
    g_free(unit);
  }
  // A NaN automatic value means the setting has none.
  if (!isnan(info->automatic)) {
    gchar* automatic = g_strdup_printf("%g: %s", info->automatic, info->automatic_meaning);
    note(automatic);
    g_free(automatic);
  }
  // For description "X", unit "Hz" and automatic value 0 meaning "derived", the blurb reads "X (in
  // Hz; 0: derived)".
  gchar* blurb = notes->len > 0 ? g_strdup_printf("%s (%s)", info->description, notes->str)
                                : g_strdup(info->description);
  g_string_free(notes, TRUE);
  return blurb;
}

// Rounds to the nearest nanosecond: 25000 us gives 25000000 ns.
guint64 nanoseconds(double microseconds) {
  return static_cast<guint64>(llround(microseconds * kNanosecondsPerMicrosecond));
}

GParamSpec* spec_of(const DeflickerSettingInfo* info, GParamFlags flags) {
  gchar* blurb = blurb_of(info);
  // The strings live as long as the process: the specs are the class's.
  const gchar* kept = g_intern_string(blurb);
  g_free(blurb);
  // Counts truncate toward zero, so a fractional limit loses its fraction.
  const auto whole = [](double value) { return static_cast<guint>(value); };
  switch (info->kind) {
    case DEFLICKER_SETTING_TIME:
      // Time settings become uint64 properties in nanoseconds, converted from the setting's
      // microseconds.
      return g_param_spec_uint64(info->name, info->title, kept, nanoseconds(info->minimum),
                                 nanoseconds(info->maximum), nanoseconds(info->fallback), flags);
    case DEFLICKER_SETTING_COUNT:
      return g_param_spec_uint(info->name, info->title, kept, whole(info->minimum),
                               whole(info->maximum), whole(info->fallback), flags);
    case DEFLICKER_SETTING_SWITCH:
      return g_param_spec_boolean(info->name, info->title, kept, info->fallback != 0.0, flags);
    case DEFLICKER_SETTING_CHOICE:
      // The fallback is the index of the default choice, matching the enum values made in
      // choice_type.
      return g_param_spec_enum(info->name, info->title, kept, choice_type(info),
                               static_cast<gint>(info->fallback), flags);
    default: {
      // When the setting has an automatic value, the lower bound becomes that value, so a setting
      // with minimum 0 and automatic value -1 accepts -1..maximum.
      const double lowest = isnan(info->automatic) ? info->minimum : info->automatic;
      return g_param_spec_double(info->name, info->title, kept, lowest, info->maximum,
                                 info->fallback, flags);
    }
  }
}

}  // namespace

void install_setting_properties(GObjectClass* object_class, guint first_id, GParamFlags flags) {
  // The property specs keep pointers to their strings: the settings' are static, the blurbs
  // interned.
  const auto kept_flags = static_cast<GParamFlags>(flags | G_PARAM_STATIC_STRINGS);
  for (uint32_t i = 0; i < deflicker_stream_setting_count(); ++i) {
    // Property ids follow the setting's index: setting i gets first_id + i.
    g_object_class_install_property(object_class, first_id + i,
                                    spec_of(deflicker_stream_setting(i), kept_flags));
  }
}

const DeflickerSettingInfo* setting_of_property(guint id, guint first_id) {
  // Ids below first_id belong to the element's fixed properties and yield nullptr.
  return id >= first_id ? deflicker_stream_setting(id - first_id) : nullptr;
}

// The GValue's type follows the setting's kind; every value is stored as a double.
void store_setting(DeflickerStreamSettings* settings, const DeflickerSettingInfo* info,
                   const GValue* value) {
  double stored = 0.0;
  switch (info->kind) {
    case DEFLICKER_SETTING_TIME:
      // 25000000 ns becomes 25000.0 us; a fraction of a microsecond is kept in the double.
      stored = static_cast<double>(g_value_get_uint64(value)) / kNanosecondsPerMicrosecond;
      break;
    case DEFLICKER_SETTING_COUNT:
      stored = g_value_get_uint(value);
      break;
    case DEFLICKER_SETTING_SWITCH:
      stored = g_value_get_boolean(value) ? 1.0 : 0.0;
      break;
    case DEFLICKER_SETTING_CHOICE:
      stored = g_value_get_enum(value);
      break;
    default:
      stored = g_value_get_double(value);
      break;
  }
  // No range check happens here; the caller already holds the object lock.
  deflicker_stream_setting_store(settings, info, stored);
}

void load_setting(const DeflickerStreamSettings* settings, const DeflickerSettingInfo* info,
                  GValue* value) {
  // The stored double is turned back into the property's type, so a time of 25000.0 us reads back
  // as 25000000 ns.
  const double current = deflicker_stream_setting_get(settings, info);
  switch (info->kind) {
    case DEFLICKER_SETTING_TIME:
      g_value_set_uint64(value, nanoseconds(current));
      break;
    case DEFLICKER_SETTING_COUNT:
      // A count is truncated toward zero.
      g_value_set_uint(value, static_cast<guint>(current));
      break;
    case DEFLICKER_SETTING_SWITCH:
      g_value_set_boolean(value, current != 0.0);
      break;
    case DEFLICKER_SETTING_CHOICE:
      g_value_set_enum(value, static_cast<gint>(current));
      break;
    default:
      g_value_set_double(value, current);
      break;
  }
}

}  // namespace gst_deflicker
