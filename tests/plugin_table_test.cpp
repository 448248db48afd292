// Plays the camera host: loads each sensor plug-in of the build by its file name with dlopen,
// finds GetSensorLibraryAPIs by name and checks the table it fills, byte for byte.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "camera_sensors.h"
#include "sensor_records.h"

namespace {

enum class Slot { Untouched, Null, Function };

struct PluginExpectation {
  const char* name;
  Slot calculateExposure;
  Slot fillExposureSettings;
  Slot fillAutoWhiteBalanceSettings;
  Slot statsParse;
  Slot updateMaxAnalogGain;
};

constexpr PluginExpectation kPlugins[] = {
    {"lt7911uxc", Slot::Null, Slot::Null, Slot::Untouched, Slot::Untouched, Slot::Untouched},
    {"imx586", Slot::Function, Slot::Function, Slot::Function, Slot::Function, Slot::Function},
    {"imx219", Slot::Function, Slot::Function, Slot::Untouched, Slot::Untouched, Slot::Untouched},
    {"ov2685", Slot::Function, Slot::Function, Slot::Untouched, Slot::Untouched, Slot::Untouched},
};

struct SlotCheck {
  std::size_t offset;
  Slot PluginExpectation::*expected;
  const char* symbol;
};

constexpr SlotCheck kSlots[] = {
    {16, &PluginExpectation::calculateExposure, "CalculateExposure"},
    {24, &PluginExpectation::fillExposureSettings, "FillExposureSettings"},
    {40, &PluginExpectation::fillAutoWhiteBalanceSettings, "FillAutoWhiteBalanceSettings"},
    {80, &PluginExpectation::statsParse, "StatsParse"},
    {96, &PluginExpectation::updateMaxAnalogGain, "UpdateMaxAnalogGain"},
};

constexpr unsigned char kHostByte = 0xA5;
// A host's table may be longer than the part the plug-ins know; nothing past 104 is written.
constexpr std::size_t kHostTableBytes = 128;

class PluginTable : public testing::TestWithParam<PluginExpectation> {
 protected:
  void SetUp() override {
    handle_ = dlopen(camera_sensors::pluginPath(GetParam().name).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }

  void fillTable(unsigned char* bytes) {
    auto entry = reinterpret_cast<GetSensorLibraryAPIsFn>(dlsym(handle_, "GetSensorLibraryAPIs"));
    ASSERT_NE(entry, nullptr) << "GetSensorLibraryAPIs not found by name";
    entry(reinterpret_cast<SensorLibraryAPITable*>(bytes));
  }

  void* handle_ = nullptr;
};

TEST_P(PluginTable, FillsItsSlotsAndTheHeaderAndNothingElse) {
  alignas(8) unsigned char bytes[kHostTableBytes];
  std::memset(bytes, kHostByte, sizeof bytes);
  for (int call = 0; call < 2; ++call) {  // a second call writes the same values again
    fillTable(bytes);
    bool written[kHostTableBytes] = {};

    uint64_t header;
    std::memcpy(&header, bytes + 4, sizeof header);
    EXPECT_EQ(header, 1u) << "bytes 4..11 read as one little-endian value";
    for (std::size_t b = 4; b < 12; ++b) written[b] = true;

    for (const SlotCheck& slot : kSlots) {
      const Slot expected = GetParam().*slot.expected;
      if (expected == Slot::Untouched) continue;
      void* pointer;
      std::memcpy(&pointer, bytes + slot.offset, sizeof pointer);
      if (expected == Slot::Null) {
        EXPECT_EQ(pointer, nullptr) << slot.symbol;
      } else {
        EXPECT_EQ(pointer, dlsym(handle_, slot.symbol)) << slot.symbol;
        EXPECT_NE(pointer, nullptr) << slot.symbol;
      }
      for (std::size_t b = slot.offset; b < slot.offset + 8; ++b) written[b] = true;
    }
    for (std::size_t b = 0; b < kHostTableBytes; ++b) {
      if (!written[b]) {
        EXPECT_EQ(bytes[b], kHostByte) << "table byte " << b;
      }
    }
  }
}

// The table above and the build's list of sensors name the same plug-ins, and a plug-in that the
// build lists with exposure control fills both exposure slots, one without it leaves them null.
TEST(PluginTableExpectations, CoverEverySensorOfTheBuildWithItsExposureControl) {
  EXPECT_EQ(std::size(kPlugins), std::size(camera_sensors::kCameraSensors));
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    SCOPED_TRACE(sensor.name);
    const auto* expectation = std::find_if(
        std::begin(kPlugins), std::end(kPlugins),
        [&](const PluginExpectation& plugin) { return std::string(plugin.name) == sensor.name; });
    ASSERT_NE(expectation, std::end(kPlugins));
    const Slot exposureSlot = sensor.exposureControl ? Slot::Function : Slot::Null;
    EXPECT_EQ(expectation->calculateExposure, exposureSlot);
    EXPECT_EQ(expectation->fillExposureSettings, exposureSlot);
  }
}

INSTANTIATE_TEST_SUITE_P(SensorPlugins, PluginTable, testing::ValuesIn(kPlugins),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
