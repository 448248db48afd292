// The libraries behaviour-check records: libdeflicker and the plug-ins of the list of sensors,
// each with the function that records its cases.
#include "library_drivers.h"

#include <iterator>
#include <string_view>

#include "camera_sensors.h"

namespace behaviour {
namespace {

// Pairs a sensor's name in the list of sensors with the function that records its cases.
struct SensorCases {
  std::string_view sensor;
  RecordCases record;
};

constexpr SensorCases kSensorCases[] = {
    {"imx586", recordImx586},
    {"imx219", recordImx219},
    {"ov2685", recordOv2685},
    {"lt7911uxc", recordLt7911uxc},
};

// A linear search that runs at compile time, returning nullptr for a name without cases.
constexpr RecordCases casesOf(std::string_view sensor) {
  for (const SensorCases& cases : kSensorCases) {
    if (cases.sensor == sensor) return cases.record;
  }
  return nullptr;
}

// Every sensor of the list has its cases here, and nothing else does.
constexpr bool casesMatchTheListOfSensors() {
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    if (casesOf(sensor.name) == nullptr) return false;
  }
  for (const SensorCases& cases : kSensorCases) {
    if (camera_sensors::findSensor(cases.sensor) == nullptr) return false;
  }
  // Both loops still pass when kSensorCases holds a duplicate, e.g. imx219 twice, so the counts
  // must match as well.
  return std::size(kSensorCases) == std::size(camera_sensors::kCameraSensors);
}
static_assert(casesMatchTheListOfSensors(),
              "every sensor of cmake/CameraSensors.cmake needs its cases, and only those");

std::vector<LibraryDriver> makeDrivers() {
  // libdeflicker comes first and is not a plug-in. Each sensor then gets, e.g., sensor_imx586,
  // libsensor_imx586.so, its listed exports and its cases, which the static_assert keeps non-null.
  std::vector<LibraryDriver> drivers = {
      {"libdeflicker",
       "libdeflicker.so",
       false,
       {"deflicker_init", "deflicker_process", "deflicker_deinit", "get_bit_rev_table",
        "get_twiddle", "fun_fft"},
       recordDeflicker},
  };
  for (const camera_sensors::CameraSensor& sensor : camera_sensors::kCameraSensors) {
    const std::string name(sensor.name);
    drivers.push_back({"sensor_" + name, "libsensor_" + name + ".so", true,
                       std::vector<std::string>(sensor.exports.begin(), sensor.exports.end()),
                       casesOf(sensor.name)});
  }
  return drivers;
}

}  // namespace

const std::vector<LibraryDriver>& libraryDrivers() {
  // Built once, on the first call; every caller gets the same vector.
  static const std::vector<LibraryDriver> drivers = makeDrivers();
  return drivers;
}

}  // namespace behaviour
