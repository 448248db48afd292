// The stream's settings in one table: each with its name, what it does, its unit, range and
// default. The defaults are filled from here, the values are checked against it, and the front
// ends (the GStreamer element's properties, flicker-sim's options and their help) are made from
// it, so that no caller states a range or a default again.
#include <math.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "deflicker_pipeline.h"
#include "saturate.h"

namespace deflicker_pipeline {
namespace {

// A NaN automatic value for entries without one: NaN equals nothing, and within_rule rejects
// non-finite values before it compares, so no value gets the automatic exemption.
constexpr double kNoAutomatic = __builtin_nan("");
// Upper bound of both time settings, in microseconds; %g prints it in the rule text as 1e+06.
constexpr double kLongestTimeUs = 1e6;  // one second: longer than any frame period served
// The only mains frequencies allowed_value lets through: 55 lies within the 50 to 90 range but is
// refused.
constexpr double kSupplies[] = {50.0, 60.0, 90.0};

// Choice lists: with_choices sets the range to 0 .. count - 1, so the value stored for a choice
// setting is a position in its list.
constexpr DeflickerSettingChoice kAmplitudeModels[] = {
    {"exposure",
     "fitted to the light a row integrates over its exposure (exposure-time; the "
     "lamp's own shape while it is 0)"},
    {"lamp", "the lamp's own shape, whatever the exposure"},
};

constexpr DeflickerSettingChoice kTableTargets[] = {
    {"same-frame", "the frame the statistics come from (a software pipeline has the whole frame)"},
    {"next-frame", "the frame after it (as a hardware ISP applies them)"},
};

// Builds an entry with no allowed list, no choices and no automatic value; the braces are
// positional, so they follow the member order of DeflickerSettingInfo.
constexpr DeflickerSettingInfo setting(const char* name, const char* title, const char* description,
                                       const char* unit, DeflickerSettingKind kind, double minimum,
                                       double maximum, double fallback, size_t offset) {
  return DeflickerSettingInfo{
      name,         title,   description, unit,    static_cast<uint32_t>(kind),
      minimum,      maximum, fallback,    nullptr, 0,
      kNoAutomatic, nullptr, nullptr,     0,       offset};
}

// The count must not exceed the array's length: allowed_value and allowed_text read that many
// entries.
constexpr DeflickerSettingInfo with_allowed(DeflickerSettingInfo info, const double* allowed,
                                            uint32_t count) {
  info.allowed = allowed;
  info.allowed_count = count;
  return info;
}

// Lets a number setting hold one value outside its range: band-amplitude's -1 is below its minimum
// of 0 but within_rule accepts it, and the same -1 as the fallback makes the initial value the
// automatic one.
constexpr DeflickerSettingInfo with_automatic(DeflickerSettingInfo info, double automatic,
                                              const char* meaning) {
  info.automatic = automatic;
  info.automatic_meaning = meaning;
  return info;
}

// Replaces the maximum given to setting (0 in the table) with the last index: two choices give the
// range 0 to 1.
constexpr DeflickerSettingInfo with_choices(DeflickerSettingInfo info,
                                            const DeflickerSettingChoice* choices, uint32_t count) {
  info.choices = choices;
  info.choice_count = count;
  info.maximum = count - 1.0;
  return info;
}

// Byte offset of a member of DeflickerStreamSettings. value_of and store move a double for time
// and number kinds and a uint32_t for the rest, so each member's type must match its entry's kind.
#define FIELD(name) offsetof(DeflickerStreamSettings, name)

// Table order is the index order of deflicker_stream_setting and the order in which
// deflicker_stream_settings_check reports. A fallback that breaks its own entry's rule would make
// check report that entry on freshly initialized settings.
constexpr DeflickerSettingInfo kSettings[] = {
    setting("readout-time", "Readout time",
            "Time from the first row's readout to the last row's, the sensor's frame readout; 0: "
            "one frame period at the stream's frame rate",
            "us", DEFLICKER_SETTING_TIME, 0.0, kLongestTimeUs, 0.0, FIELD(readout_us)),
    setting("exposure-time", "Exposure time",
            "Exposure time of the rows, to fit band-amplitude and gain-offset to the light a row "
            "collects; 0: not known, the lamp's own shape is taken",
            "us", DEFLICKER_SETTING_TIME, 0.0, kLongestTimeUs, 0.0, FIELD(exposure_us)),
    with_allowed(
        setting("mains-frequency", "Mains frequency",
                "Frequency of the supply that feeds the lamps, whose light pulses at twice it: "
                "the mains, or 90 for the 180 Hz class (the flicker the library labels)",
                "Hz", DEFLICKER_SETTING_NUMBER, 50.0, 90.0, 50.0, FIELD(mains_hz)),
        kSupplies, 3),
    setting("lamp-depth", "Lamp depth",
            "How deep the lamps' light dips, for the light model: 0 steady, 1 a fully "
            "rectified sine",
            "", DEFLICKER_SETTING_NUMBER, 0.0, 1.0, 0.5, FIELD(lamp_depth)),
    with_choices(setting("amplitude-model", "Amplitude model",
                         "Where band-amplitude and gain-offset come from when they are not given",
                         "", DEFLICKER_SETTING_CHOICE, 0.0, 0.0, DEFLICKER_AMPLITUDE_EXPOSURE,
                         FIELD(amplitude_model)),
                 kAmplitudeModels, 2),
    with_automatic(
        setting("band-amplitude", "Band amplitude",
                "Amplitude of the light model the gains invert, gain = 1 / (amplitude |cos| + "
                "offset); 0 is an amplitude of 0 (no banding modelled)",
                "", DEFLICKER_SETTING_NUMBER, 0.0, 16.0, -1.0, FIELD(band_amplitude)),
        -1.0, "from the amplitude model"),
    with_automatic(
        setting("gain-offset", "Gain offset", "Offset of the light model the gains invert", "",
                DEFLICKER_SETTING_NUMBER, 0.0, 16.0, -1.0, FIELD(gain_offset)),
        -1.0, "from the amplitude model"),
    setting("grid-rows", "Grid rows",
            "Rows of the statistics grid: equal strips of the frame's rows (rows at the bottom "
            "that do not fill a strip are left out)",
            "", DEFLICKER_SETTING_COUNT, 1.0, DEFLICKER_ROW_NUM_MAX, 64.0, FIELD(grid_rows)),
    setting("grid-columns", "Grid columns", "Regions per row of the statistics grid", "",
            DEFLICKER_SETTING_COUNT, 1.0, 1024.0, 16.0, FIELD(grid_columns)),
    setting("grid-subsample", "Grid subsampling",
            "Statistics of every n-th row and column only, as an ISP takes them: less work per "
            "frame (every region keeps at least one row and column)",
            "", DEFLICKER_SETTING_COUNT, 1.0, 16.0, 1.0, FIELD(grid_subsample)),
    setting("freq-resolution", "Frequency resolution",
            "Frequency resolution of the flicker detection: it sets how many frames one "
            "detection window spans (finer: more), which must fit the library's signal",
            "Hz", DEFLICKER_SETTING_NUMBER, 0.01, 10000.0, 2.0, FIELD(freq_resolution_hz)),
    setting("min-frames", "Minimum frames", "Fewest frames in one detection window", "",
            DEFLICKER_SETTING_COUNT, 0.0, 1000.0, 2.0, FIELD(min_frames)),
    setting("result-param-count", "Result entries",
            "The library's result_param_count: the published entries each frame copies", "",
            DEFLICKER_SETTING_COUNT, 2.0, 4.0, 2.0, FIELD(result_param_count)),
    with_choices(
        setting("apply-to", "Apply to", "Which frame a frame's table of gains is applied to", "",
                DEFLICKER_SETTING_CHOICE, 0.0, 0.0, DEFLICKER_TABLE_SAME_FRAME,
                FIELD(table_target)),
        kTableTargets, 2),
    setting("align-phase", "Align phase",
            "Apply the library's table where the banding is: shifted by the phase error its "
            "dating of statistics rows and gain bands and its fixed offset predict, extended "
            "periodically beyond the frame's ends; off: the table as the library gives it, as "
            "a hardware ISP applies it",
            "", DEFLICKER_SETTING_SWITCH, 0.0, 1.0, 1.0, FIELD(align_phase)),
    setting("guard", "Guard",
            "Apply a table only while the frames show that it reduces the banding (the wrong "
            "flicker frequency for the mains, no banding, or a table that does not cancel it "
            "pass frames unchanged)",
            "", DEFLICKER_SETTING_SWITCH, 0.0, 1.0, 1.0, FIELD(guard)),
    setting("flatten-scene", "Flatten scene",
            "Where the banding moves between frames, hand the library statistics divided by a "
            "slowly averaged estimate of each region's scene, so that the scene's row profile, "
            "the same in every frame, does not compete with the banding in its detection",
            "", DEFLICKER_SETTING_SWITCH, 0.0, 1.0, 1.0, FIELD(flatten_scene)),
};

#undef FIELD

constexpr uint32_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

// Only called on finite values, so floor is exact; 2.5 fails, 3.0 passes.
bool is_whole(double value) {
  return value == floor(value);
}

// Exact equality against the list; an entry without a list accepts any value that reached this
// point.
bool allowed_value(const DeflickerSettingInfo& info, double value) {
  if (info.allowed == nullptr) return true;
  for (uint32_t i = 0; i < info.allowed_count; ++i) {
    if (info.allowed[i] == value) return true;
  }
  return false;
}

// Order of tests: non-finite values fail first, even where automatic is set; the automatic value
// passes only for number kinds, skipping range and list; then the range, wholeness for count,
// switch and choice kinds, and the list. Examples: band-amplitude -1 passes, -0.5 fails the range;
// grid-rows 2.5 fails wholeness; mains-frequency 60 passes the list.
bool within_rule(const DeflickerSettingInfo& info, double value) {
  if (!isfinite(value)) return false;
  if (info.kind == DEFLICKER_SETTING_NUMBER && value == info.automatic) return true;
  if (!(value >= info.minimum && value <= info.maximum)) return false;
  if (info.kind != DEFLICKER_SETTING_NUMBER && info.kind != DEFLICKER_SETTING_TIME &&
      !is_whole(value)) {
    return false;
  }
  return allowed_value(info, value);
}

// The member's address: the struct's address plus the entry's offset.
const unsigned char* field_of(const DeflickerStreamSettings* settings,
                              const DeflickerSettingInfo& info) {
  return reinterpret_cast<const unsigned char*>(settings) + info.offset;
}

bool holds_double(const DeflickerSettingInfo& info) {
  return info.kind == DEFLICKER_SETTING_TIME || info.kind == DEFLICKER_SETTING_NUMBER;
}

// memcpy reads the member without a typed pointer; a uint32_t member is returned as a double,
// which holds every uint32_t exactly.
double value_of(const DeflickerStreamSettings* settings, const DeflickerSettingInfo& info) {
  const unsigned char* field = field_of(settings, info);
  if (holds_double(info)) {
    double value;
    memcpy(&value, field, sizeof value);
    return value;
  }
  uint32_t value;
  memcpy(&value, field, sizeof value);
  return value;
}

// Writes without checking the rule. A whole-number kind's value goes through saturate_to<uint32_t>
// before its four bytes are copied.
void store(DeflickerStreamSettings* settings, const DeflickerSettingInfo& info, double value) {
  unsigned char* field = reinterpret_cast<unsigned char*>(settings) + info.offset;
  if (holds_double(info)) {
    memcpy(field, &value, sizeof value);
    return;
  }
  const uint32_t whole = saturate_to<uint32_t>(value);
  memcpy(field, &whole, sizeof whole);
}

// True only for a pointer into kSettings, as deflicker_stream_setting and
// deflicker_stream_setting_named return; a pointer to a copy of an entry is refused.
bool is_listed(const DeflickerSettingInfo* info) {
  return info >= kSettings && info < kSettings + kSettingCount;
}

// "50, 60 or 90"
int allowed_text(const DeflickerSettingInfo& info, char* text, size_t size) {
  // Like snprintf, the result is the length the full text needs, even when the buffer is shorter.
  int used = 0;
  for (uint32_t i = 0; i < info.allowed_count; ++i) {
    // Comma between entries, " or " before the last: three entries give 50, 60 or 90.
    const char* joint = i == 0 ? "" : (i + 1 == info.allowed_count ? " or " : ", ");
    // Once the text has passed the buffer's end, room is 0 and snprintf is called with a null
    // buffer only to count.
    const size_t room = static_cast<size_t>(used) < size ? size - used : 0;
    used += snprintf(room > 0 ? text + used : nullptr, room, "%s%g", joint, info.allowed[i]);
  }
  return used;
}

// Same joining for choice names: two entries give "exposure or lamp".
int choice_text(const DeflickerSettingInfo& info, char* text, size_t size) {
  int used = 0;
  for (uint32_t i = 0; i < info.choice_count; ++i) {
    const char* joint = i == 0 ? "" : (i + 1 == info.choice_count ? " or " : ", ");
    const size_t room = static_cast<size_t>(used) < size ? size - used : 0;
    used += snprintf(room > 0 ? text + used : nullptr, room, "%s%s", joint, info.choices[i].name);
  }
  return used;
}

// A space only before a non-empty unit, so a unitless range ends with its number and no trailing
// space.
const char* unit_gap(const DeflickerSettingInfo& info) {
  return info.unit[0] != '\0' ? " " : "";
}

// Returns a length as snprintf does. Examples: readout-time gives "a time from 0 to 1e+06 us",
// grid-columns "a whole number from 1 to 1024", lamp-depth "a number from 0 to 1".
int range_text(const DeflickerSettingInfo& info, char* text, size_t size) {
  switch (info.kind) {
    case DEFLICKER_SETTING_TIME:
      return snprintf(text, size, "a time from %g to %g %s", info.minimum, info.maximum, info.unit);
    case DEFLICKER_SETTING_COUNT:
      return snprintf(text, size, "a whole number from %g to %g", info.minimum, info.maximum);
    case DEFLICKER_SETTING_SWITCH:
      return snprintf(text, size, "0 (off) or 1 (on)");
    case DEFLICKER_SETTING_CHOICE:
      return choice_text(info, text, size);
    default:
      break;
  }
  // A number with a list names only the list and unit (50, 60 or 90 Hz), not the range.
  if (info.allowed != nullptr) {
    const int used = allowed_text(info, text, size);
    // The unit goes after the list's text, or is only counted once the buffer is full.
    const size_t room = static_cast<size_t>(used) < size ? size - used : 0;
    return used +
           snprintf(room > 0 ? text + used : nullptr, room, "%s%s", unit_gap(info), info.unit);
  }
  return snprintf(text, size, "a number from %g to %g%s%s", info.minimum, info.maximum,
                  unit_gap(info), info.unit);
}

}  // namespace
}  // namespace deflicker_pipeline

using deflicker_pipeline::kSettingCount;
using deflicker_pipeline::kSettings;

extern "C" uint32_t deflicker_stream_setting_count(void) {
  return kSettingCount;
}

// Indexes run from 0 to one below deflicker_stream_setting_count; beyond that the result is null.
extern "C" const DeflickerSettingInfo* deflicker_stream_setting(uint32_t index) {
  return index < kSettingCount ? &kSettings[index] : nullptr;
}

// Linear search by exact, case-sensitive name; a null or unknown name gives null.
extern "C" const DeflickerSettingInfo* deflicker_stream_setting_named(const char* name) {
  if (name == nullptr) return nullptr;
  for (const DeflickerSettingInfo& info : kSettings) {
    if (strcmp(info.name, name) == 0) return &info;
  }
  return nullptr;
}

// Zeroes the whole struct first, so bytes no entry covers are 0, then writes each fallback through
// store, which skips the rule check.
extern "C" void deflicker_stream_settings_init(DeflickerStreamSettings* settings) {
  if (settings == nullptr) return;
  memset(settings, 0, sizeof *settings);
  for (const DeflickerSettingInfo& info : kSettings) {
    deflicker_pipeline::store(settings, info, info.fallback);
  }
}

// NaN for null settings or an entry outside the table; whole-number members come back as doubles.
extern "C" double deflicker_stream_setting_get(const DeflickerStreamSettings* settings,
                                               const DeflickerSettingInfo* info) {
  if (settings == nullptr || !deflicker_pipeline::is_listed(info)) return NAN;
  return deflicker_pipeline::value_of(settings, *info);
}

// Returns 1 or 0; needs no settings, so a front end can test a value before storing it.
extern "C" int deflicker_stream_setting_accepts(const DeflickerSettingInfo* info, double value) {
  return deflicker_pipeline::is_listed(info) && deflicker_pipeline::within_rule(*info, value);
}

// A refused value (mains-frequency 55, grid-rows 2.5) gives -1 and leaves the member unchanged.
extern "C" int deflicker_stream_setting_set(DeflickerStreamSettings* settings,
                                            const DeflickerSettingInfo* info, double value) {
  if (settings == nullptr || !deflicker_stream_setting_accepts(info, value)) return -1;
  deflicker_pipeline::store(settings, *info, value);
  return 0;
}

// Refuses only NaN: out-of-range or fractional values are stored as given (whole kinds through
// saturate_to), and deflicker_stream_settings_check can find them later.
extern "C" int deflicker_stream_setting_store(DeflickerStreamSettings* settings,
                                              const DeflickerSettingInfo* info, double value) {
  if (settings == nullptr || !deflicker_pipeline::is_listed(info) || isnan(value)) return -1;
  deflicker_pipeline::store(settings, *info, value);
  return 0;
}

// A null text is allowed only with size 0, which returns the length needed; the caller adds one
// for the terminator. A shorter buffer gets a truncated, terminated text.
extern "C" int deflicker_stream_setting_rule(const DeflickerSettingInfo* info, char* text,
                                             size_t size) {
  using namespace deflicker_pipeline;
  if (!is_listed(info) || (text == nullptr && size > 0)) return -1;
  return range_text(*info, text, size);
}

// Returns the first entry, in table order, whose value breaks its rule, or null when every value
// passes; null settings report the first entry.
extern "C" const DeflickerSettingInfo* deflicker_stream_settings_check(
    const DeflickerStreamSettings* settings) {
  using namespace deflicker_pipeline;
  if (settings == nullptr) return &kSettings[0];
  for (const DeflickerSettingInfo& info : kSettings) {
    if (!within_rule(info, value_of(settings, info))) return &info;
  }
  return nullptr;
}
