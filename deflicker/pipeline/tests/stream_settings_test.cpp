// The stream's settings: one table holds every default and range, values are refused at the
// edges of their rules (a whole number, the allowed values, the automatic value), and the rule is
// told in words the front ends show.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "deflicker_pipeline.h"

namespace {

// Looks a setting up by its name and records a test failure when the table has none.
const DeflickerSettingInfo& named(const char* name) {
  const DeflickerSettingInfo* info = deflicker_stream_setting_named(name);
  EXPECT_NE(info, nullptr) << name;
  return *info;
}

// Writes a setting's rule into a 160-character buffer; the call must report a positive length, and
// the text is returned up to its terminator.
std::string ruleOf(const char* name) {
  char text[160];
  EXPECT_GT(deflicker_stream_setting_rule(&named(name), text, sizeof text), 0);
  return text;
}

TEST(StreamSettings, DefaultsComeFromTheTableAndKeepTheirRules) {
  DeflickerStreamSettings settings;
  // Poisoning the settings with 0xEE means every value read back below must have been written by
  // init.
  memset(&settings, 0xEE, sizeof settings);
  deflicker_stream_settings_init(&settings);
  std::set<std::string> names;
  // Walks every entry of the table: names must be unique, each default must be what init stored
  // and must pass its own rule, and looking the name up must return the same entry.
  for (uint32_t i = 0; i < deflicker_stream_setting_count(); ++i) {
    const DeflickerSettingInfo* info = deflicker_stream_setting(i);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(names.insert(info->name).second) << info->name << " twice";
    EXPECT_EQ(deflicker_stream_setting_get(&settings, info), info->fallback) << info->name;
    EXPECT_TRUE(deflicker_stream_setting_accepts(info, info->fallback)) << info->name;
    EXPECT_EQ(deflicker_stream_setting_named(info->name), info);
  }
  // One index past the count and an unknown name both give null; a check of the defaults names no
  // setting.
  EXPECT_EQ(deflicker_stream_setting(deflicker_stream_setting_count()), nullptr);
  EXPECT_EQ(deflicker_stream_setting_named("no-such-setting"), nullptr);
  EXPECT_EQ(deflicker_stream_settings_check(&settings), nullptr);
  // The defaults a stream starts with, as the front ends document them.
  EXPECT_EQ(settings.mains_hz, 50.0);
  EXPECT_EQ(settings.grid_rows, 64u);
  EXPECT_EQ(settings.grid_columns, 16u);
  EXPECT_EQ(settings.freq_resolution_hz, 2.0);
  EXPECT_EQ(settings.min_frames, 2u);
  EXPECT_EQ(settings.table_target, uint32_t{DEFLICKER_TABLE_SAME_FRAME});
  // A negative band amplitude stands for the automatic value: the cases below accept -1 and 0 but
  // refuse -0.5.
  EXPECT_LT(settings.band_amplitude, 0.0) << "derived unless given";
}

TEST(StreamSettings, ValuesAreRefusedAtTheEdgesOfTheirRules) {
  // Each rule is probed just inside and just outside: mains only 50, 60 or 90; grid rows whole
  // from 1 to 512, so 63.5 and 513 fail; band amplitude -1 or 0 to 16; NaN and infinity fail
  // anywhere.
  const struct {
    const char* name;
    double value;
    bool accepted;
  } cases[] = {
      {"mains-frequency", 50.0, true},
      {"mains-frequency", 60.0, true},
      {"mains-frequency", 90.0, true},
      {"mains-frequency", 55.0, false},
      {"mains-frequency", 100.0, false},
      {"lamp-depth", 0.0, true},
      {"lamp-depth", 1.0, true},
      {"lamp-depth", 1.0001, false},
      {"band-amplitude", -1.0, true},
      {"band-amplitude", 0.0, true},
      {"band-amplitude", -0.5, false},
      {"band-amplitude", 16.0, true},
      {"band-amplitude", 16.5, false},
      {"gain-offset", -1.0, true},
      {"grid-rows", 1.0, true},
      {"grid-rows", 512.0, true},
      {"grid-rows", 0.0, false},
      {"grid-rows", 513.0, false},
      {"grid-rows", 63.5, false},
      {"grid-columns", 1024.0, true},
      {"grid-columns", 1025.0, false},
      {"grid-subsample", 16.0, true},
      {"grid-subsample", 0.0, false},
      {"freq-resolution", 0.01, true},
      {"freq-resolution", 10000.0, true},
      {"freq-resolution", 0.009, false},
      {"freq-resolution", 10000.5, false},
      {"min-frames", 0.0, true},
      {"min-frames", 1000.0, true},
      {"min-frames", 1001.0, false},
      {"result-param-count", 1.0, false},
      {"result-param-count", 4.0, true},
      {"apply-to", 1.0, true},
      {"apply-to", 2.0, false},
      {"readout-time", 1e6, true},
      {"readout-time", 1e6 + 1.0, false},
      {"exposure-time", -1.0, false},
      {"freq-resolution", NAN, false},
      {"lamp-depth", INFINITY, false},
  };
  for (const auto& c : cases) {
    const DeflickerSettingInfo& info = named(c.name);
    DeflickerStreamSettings settings;
    deflicker_stream_settings_init(&settings);
    const double before = deflicker_stream_setting_get(&settings, &info);
    EXPECT_EQ(deflicker_stream_setting_set(&settings, &info, c.value), c.accepted ? 0 : -1)
        << c.name << " " << c.value;
    const double after = deflicker_stream_setting_get(&settings, &info);
    // A refused value leaves the stored one as init set it.
    EXPECT_EQ(after, c.accepted ? c.value : before) << c.name << " " << c.value;
    // Stored as it is (a front end that lets the start refuse it), the value is the one the
    // start check names; a fraction of a whole number is cut to a whole one.
    const bool fraction = info.kind == DEFLICKER_SETTING_COUNT && c.value != std::floor(c.value);
    if (!c.accepted && !std::isnan(c.value) && !fraction) {
      // Store keeps a value that set refuses, so the later check at start must name this very
      // setting.
      ASSERT_EQ(deflicker_stream_setting_store(&settings, &info, c.value), 0);
      EXPECT_EQ(deflicker_stream_settings_check(&settings), &info) << c.name << " " << c.value;
    }
  }
  DeflickerStreamSettings settings;
  EXPECT_EQ(deflicker_stream_setting_set(nullptr, &named("grid-rows"), 8.0), -1);
  EXPECT_EQ(deflicker_stream_setting_set(&settings, nullptr, 8.0), -1);
  // Reading through a null entry gives NaN rather than a number.
  EXPECT_TRUE(std::isnan(deflicker_stream_setting_get(&settings, nullptr)));
}

TEST(StreamSettings, RulesAreToldInWords) {
  EXPECT_EQ(ruleOf("mains-frequency"), "50, 60 or 90 Hz");
  EXPECT_EQ(ruleOf("freq-resolution"), "a number from 0.01 to 10000 Hz");
  EXPECT_EQ(ruleOf("grid-rows"), "a whole number from 1 to 512");
  EXPECT_EQ(ruleOf("apply-to"), "same-frame or next-frame");
  EXPECT_EQ(ruleOf("readout-time"), "a time from 0 to 1e+06 us");
  // Cut to the room given, with the length the whole rule needs.
  char cut[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut to "a numbe", while
  // the return is the length of the whole rule.
  const int whole = deflicker_stream_setting_rule(&named("freq-resolution"), cut, sizeof cut);
  EXPECT_EQ(whole, static_cast<int>(ruleOf("freq-resolution").size()));
  EXPECT_STREQ(cut, "a numbe");
  // A null buffer of size zero only measures the rule.
  EXPECT_EQ(deflicker_stream_setting_rule(&named("grid-rows"), nullptr, 0),
            static_cast<int>(ruleOf("grid-rows").size()));
  EXPECT_EQ(deflicker_stream_setting_rule(nullptr, cut, sizeof cut), -1);
}

}  // namespace
