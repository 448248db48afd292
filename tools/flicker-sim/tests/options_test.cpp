// The command line: values reach the scenario, values that break their rule are refused by
// name, options that do not fit the mode or each other are refused, and each mode gets its own
// defaults.
#include "options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "option_table.h"
#include "tool_common/exit_status.h"

namespace flicker {
namespace {

// Forwards to parseOptions unchanged, so a refusal throws UsageError out of the calling test and
// fails it.
Options parse(const std::vector<std::string>& args) {
  return parseOptions(args);
}

// The message of the refusal, or empty when the arguments were accepted.
std::string refusal(const std::vector<std::string>& args) {
  // Only UsageError is caught; any other exception leaves this helper and fails the test, so an
  // accepted argument list and a crash cannot be confused.
  try {
    parseOptions(args);
  } catch (const tools::UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(FlickerSimOptions, ValuesReachTheScenario) {
  const Options options =
      parse({"--mains", "60", "--size", "320x240", "--grid", "60x8", "--fps", "25", "--timestamp",
             "exposure-start", "--gain-offset", "0.75", "--frames", "90", "--amplitude-model",
             "lamp", "--image-frame", "4"});
  const Scenario& s = options.scenario;
  EXPECT_EQ(s.lamp.mains_hz, 60.0);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  // --grid reads rows first and columns second, so "60x8" gives 60 rows and 8 columns, while
  // --size reads width first, so "320x240" is 320 wide and 240 high.
  EXPECT_EQ(s.stream.grid_rows, 60u);
  EXPECT_EQ(s.stream.grid_columns, 8u);
  EXPECT_EQ(s.frame_rate, 25.0);
  EXPECT_EQ(s.convention, TimestampConvention::ExposureStart);
  EXPECT_EQ(s.stream.gain_offset, 0.75);
  EXPECT_LT(s.stream.band_amplitude, 0.0) << "not given: from the amplitude model";
  EXPECT_EQ(s.stream.amplitude_model, uint32_t{DEFLICKER_AMPLITUDE_LAMP});
  EXPECT_EQ(s.frames, 90u);
  EXPECT_EQ(s.image_frame, 4u);
}

// The options that set the stream reach its settings; flicker-sim plays an ISP and applies each
// table to the next frame unless told otherwise.
TEST(FlickerSimOptions, StreamOptionsReachTheStreamsSettings) {
  // An empty argument list yields the defaults, here the ISP-like ones: tables go to the next
  // frame and phase alignment, guard and scene flattening are on.
  const Scenario defaults = parse({}).scenario;
  EXPECT_EQ(defaults.stream.table_target, uint32_t{DEFLICKER_TABLE_NEXT_FRAME});
  EXPECT_EQ(defaults.stream.align_phase, 1u);
  EXPECT_EQ(defaults.stream.guard, 1u);
  EXPECT_EQ(defaults.stream.flatten_scene, 1u);
  // 1024 grid columns are accepted here, with a frame 2048 pixels wide, while 1025 columns are
  // refused in RefusalsNameTheOption.
  const Scenario s = parse({"--apply-to", "same-frame", "--align-phase", "off", "--guard", "off",
                            "--flatten-scene", "off", "--grid-subsample", "2", "--band-amplitude",
                            "0", "--grid", "32x1024", "--size", "2048x256"})
                         .scenario;
  EXPECT_EQ(s.stream.table_target, uint32_t{DEFLICKER_TABLE_SAME_FRAME});
  EXPECT_EQ(s.stream.align_phase, 0u);
  EXPECT_EQ(s.stream.guard, 0u);
  EXPECT_EQ(s.stream.flatten_scene, 0u);
  EXPECT_EQ(s.stream.grid_subsample, 2u);
  EXPECT_EQ(s.stream.band_amplitude, 0.0) << "an explicit zero, not the model";
  EXPECT_EQ(s.stream.grid_columns, 1024u);
}

TEST(FlickerSimOptions, SingleRunMeasuresLikeTheMatrixAndPicturesTheLastFrame) {
  // With no arguments at all, a single run and --matrix must agree on frames and measured frames,
  // so a single run measures what one matrix cell measures.
  const Options single = parse({});
  const Options matrix = parse({"--matrix"});
  EXPECT_EQ(single.scenario.measured_frames, matrix.scenario.measured_frames);
  EXPECT_EQ(single.scenario.frames, matrix.scenario.frames);
  EXPECT_EQ(single.scenario.stream.amplitude_model, uint32_t{DEFLICKER_AMPLITUDE_EXPOSURE});
  // No frame is chosen for the image by default, yet a snapshot is still kept.
  EXPECT_FALSE(single.scenario.image_frame.has_value());
  EXPECT_TRUE(single.scenario.keep_snapshot);
}

TEST(FlickerSimOptions, MatrixModeTakesItsAxesAndMeasuredFrames) {
  // Exposure entries take plain microseconds or multiples of the flicker period: at 50 Hz mains
  // the flicker period is 10000 us, so "period" gives 10000, and at 60 Hz "2period" gives 2 x
  // 1e6/120 = 16666.7 us.
  const Options options = parse({"--matrix", "--matrix-fps", "24,30", "--measured-frames", "12",
                                 "--matrix-exposures-us", "1000,period,2period"});
  EXPECT_EQ(options.axes.frame_rates, (std::vector<double>{24.0, 30.0}));
  EXPECT_EQ(options.scenario.measured_frames, 12u);
  // Frames stays at 400 when only --measured-frames is given, so setting the measured count does
  // not change the length of the run.
  EXPECT_EQ(options.scenario.frames, 400u);
  ASSERT_EQ(options.axes.exposures.size(), 3u);
  EXPECT_EQ(options.axes.exposures[0].exposureUs(50.0), 1000.0);
  EXPECT_DOUBLE_EQ(options.axes.exposures[1].exposureUs(50.0), 10000.0);
  EXPECT_DOUBLE_EQ(options.axes.exposures[2].exposureUs(60.0), 2e6 / 120.0);
  EXPECT_FALSE(options.echo_library);
}

TEST(FlickerSimOptions, DefaultMatrixHasAMiddleReadoutAndAWholeFlickerPeriod) {
  const MatrixAxes axes = parse({"--matrix"}).axes;
  // std::find compares the doubles exactly, so the default readout shares must hold the literal
  // 0.6.
  EXPECT_NE(std::find(axes.readout_shares.begin(), axes.readout_shares.end(), 0.6),
            axes.readout_shares.end());
  bool period = false;
  // A positive flicker_periods marks an entry given as a multiple of the flicker period rather
  // than in microseconds.
  for (const ExposureEntry& entry : axes.exposures) period = period || entry.flicker_periods > 0;
  EXPECT_TRUE(period);
}

// The usage is made from the option table: every option is in it, with its default.
TEST(FlickerSimOptions, UsageShowsEveryOptionWithItsDefault) {
  const std::string usage = optionUsage();
  for (const OptionSection& section : optionSections()) {
    for (const FlickerOption& option : section.options) {
      // The name is searched with two spaces before and one space after, so "--grid" is not
      // satisfied by "--grid-subsample" alone.
      EXPECT_NE(usage.find(std::string("  ") + option.name + " "), std::string::npos)
          << option.name;
      if (option.fallback != nullptr) {
        // The default text is searched anywhere in the usage, not on the option's own line, so
        // this only shows that it is printed somewhere.
        EXPECT_NE(usage.find(std::string("default ") + option.fallback), std::string::npos)
            << option.name;
      }
      // A non-null rule means the option takes a value; such an option must then have either a
      // fallback or a no_default text.
      EXPECT_TRUE(option.rule == nullptr || option.fallback != nullptr ||
                  option.no_default != nullptr)
          << option.name << " takes a value but says nothing of its default";
    }
  }
}

struct RefusedCase {
  std::vector<std::string> args;
  const char* named;  // the option the message must name
};

TEST(FlickerSimOptions, RefusalsNameTheOption) {
  // The cases cover malformed and non-finite numbers, values outside a setting's range, options
  // that do not fit the mode (--fps with --matrix, --matrix-fps without it), a repeated option,
  // the "--name=value" form, an unknown option and a stray word.
  const RefusedCase cases[] = {
      {{"--fps"}, "--fps"},
      {{"--fps", "30x"}, "--fps"},
      {{"--fps", "inf"}, "--fps"},
      {{"--size", "384"}, "--size"},
      {{"--grid", "8x"}, "--grid"},
      {{"--grid", "513x1", "--size", "384x513"}, "--grid"},
      {{"--timestamp", "noon"}, "--timestamp"},
      {{"--matrix", "--matrix-fps", "30,,60"}, "--matrix-fps"},
      {{"--matrix", "--matrix-fps", "30,"}, "--matrix-fps"},
      {{"--matrix", "--matrix-exposures-us", "0period"}, "--matrix-exposures-us"},
      {{"--noise", "-1"}, "--noise"},
      {{"--noise", "nan"}, "--noise"},
      {{"--mains-phase", "nan"}, "--mains-phase"},
      {{"--depth", "1.5"}, "--depth"},
      {{"--line-time-us", "0"}, "--line-time-us"},
      {{"--line-time-us", "-5"}, "--line-time-us"},
      {{"--measured-frames", "0"}, "--measured-frames"},
      {{"--matrix", "--measured-frames", "0"}, "--measured-frames"},
      {{"--frames", "-3"}, "--frames"},
      {{"--image-frame", "1000", "--frames", "60"}, "--image-frame"},
      {{"--result-param-count", "5"}, "--result-param-count"},
      {{"--amplitude-model", "sun"}, "--amplitude-model"},
      {{"--band-amplitude", "nan"}, "--band-amplitude"},
      {{"--freq-resolution", "0"}, "--freq-resolution"},
      {{"--exposure-us", "40000"}, "--exposure-us"},
      {{"--grid", "50x16"}, "--grid"},
      {{"--matrix", "--fps", "30"}, "--fps"},
      {{"--matrix", "--image-frame", "3"}, "--image-frame"},
      {{"--matrix-fps", "30"}, "--matrix-fps"},
      {{"--unknown"}, "--unknown"},
      {{"--depth", "0.5", "--depth", "0.4"}, "--depth"},
      {{"--json=1"}, "--json"},
      {{"stray"}, "stray"},
      // The stream's settings, by the settings' own rules.
      {{"--guard", "maybe"}, "--guard"},
      {{"--flatten-scene", "1"}, "--flatten-scene"},
      {{"--apply-to", "later"}, "--apply-to"},
      {{"--mains", "55"}, "--mains"},
      {{"--grid", "64x1025"}, "--grid"},
      {{"--grid-subsample", "17"}, "--grid-subsample"},
      {{"--min-frames", "1001"}, "--min-frames"},
      {{"--band-amplitude", "-1"}, "--band-amplitude"},
      {{"--band-amplitude", "16.5"}, "--band-amplitude"},
  };
  for (const RefusedCase& c : cases) {
    const std::string message = refusal(c.args);
    // Reports c.args[0], so every case needs at least one argument.
    EXPECT_FALSE(message.empty()) << c.args[0];
    // The message must contain the offending text itself; for the stray word that is the word, not
    // an option name.
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace flicker
