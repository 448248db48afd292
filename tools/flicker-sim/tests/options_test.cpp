// The command line: values reach the scenario, malformed values are refused, and each mode gets
// its own frame defaults.
#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace flicker {
namespace {

bool parse(std::vector<const char*> args, Options* options, std::string* error) {
  args.insert(args.begin(), "flicker-sim");
  return parseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(FlickerSimOptions, ValuesReachTheScenario) {
  Options options;
  std::string error;
  ASSERT_TRUE(parse({"--mains", "60", "--size", "320x240", "--grid", "60x8", "--fps", "25",
                     "--timestamp", "exposure-start", "--gain-offset", "0.75", "--frames", "9"},
                    &options, &error))
      << error;
  const Scenario& s = options.scenario;
  EXPECT_EQ(s.lamp.supply_hz, 60.0);
  EXPECT_EQ(s.width, 320);
  EXPECT_EQ(s.height, 240);
  EXPECT_EQ(s.grid_rows, 60u);
  EXPECT_EQ(s.grid_columns, 8u);
  EXPECT_EQ(s.frame_rate, 25.0);
  EXPECT_EQ(s.convention, TimestampConvention::ExposureStart);
  EXPECT_EQ(s.library.gain_offset, 0.75f);
  EXPECT_FALSE(s.library.band_amplitude.has_value());
  EXPECT_EQ(s.image_frame, 8u);
}

TEST(FlickerSimOptions, MatrixModeMeasuresAFixedNumberOfFramesAfterTheResult) {
  Options options;
  std::string error;
  ASSERT_TRUE(
      parse({"--matrix", "--matrix-fps", "24,30", "--measured-frames", "12"}, &options, &error))
      << error;
  EXPECT_EQ(options.axes.frame_rates, (std::vector<double>{24.0, 30.0}));
  EXPECT_EQ(options.scenario.measured_frames, 12u);
  EXPECT_EQ(options.scenario.frames, 400u);
  EXPECT_FALSE(options.scenario.image_frame.has_value());
}

TEST(FlickerSimOptions, MalformedArgumentsAreRefused) {
  const std::vector<std::vector<const char*>> bad = {
      {"--fps"},         {"--fps", "30x"},        {"--size", "384"},
      {"--grid", "8x"},  {"--timestamp", "noon"}, {"--matrix-fps", "30,,60"},
      {"--noise", "-1"}, {"--unknown"},           {"--frames", "-3"},
  };
  for (const auto& args : bad) {
    Options options;
    std::string error;
    EXPECT_FALSE(parse(args, &options, &error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace flicker
