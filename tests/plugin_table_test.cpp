// Plays the camera host: loads each sensor plug-in of the build's list by its file name with
// dlopen, finds GetSensorLibraryAPIs by name and checks the table it fills, byte for byte, against
// the slots the list gives it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "camera_sensors.h"
#include "plugin_path.h"
#include "sensor_records.h"

namespace {

using camera_sensors::CameraSensor;

enum class Slot { Untouched, Null, Function };

struct SlotCheck {
  std::size_t offset;
  const char* symbol;
  bool exposure;  // a plug-in without exposure control writes null here
};

constexpr SlotCheck kSlots[] = {
    {16, "CalculateExposure", true},
    {24, "FillExposureSettings", true},
    {40, "FillAutoWhiteBalanceSettings", false},
    {80, "StatsParse", false},
    {96, "UpdateMaxAnalogGain", false},
};

// What the list of sensors says the plug-in puts into a slot.
Slot expectedSlot(const CameraSensor& sensor, const SlotCheck& slot) {
  if (sensor.fillsSlot(slot.symbol)) return Slot::Function;
  return slot.exposure ? Slot::Null : Slot::Untouched;
}

constexpr unsigned char kHostByte = 0xA5;
// A host's table may be longer than the part the plug-ins know; nothing past 104 is written.
constexpr std::size_t kHostTableBytes = 128;

class PluginTable : public testing::TestWithParam<CameraSensor> {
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
      const Slot expected = expectedSlot(GetParam(), slot);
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

INSTANTIATE_TEST_SUITE_P(SensorPlugins, PluginTable,
                         testing::ValuesIn(camera_sensors::kCameraSensors),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
