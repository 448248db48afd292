// What a camera host knows of each sensor plug-in: its exports, the table slots it fills, its
// exposures and register map, and how its registers encode the sensor gain. The entries are
// generated from the build's one list of sensors (cmake/CameraSensors.cmake) into
// camera_sensors.h; this header has their types.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace camera_sensors {

using Names = std::span<const std::string_view>;

enum class AnalogGainModel {
  None,        // no exposure control
  Reciprocal,  // code c stands for base / (base - c); codes above the last read as the last
  Linear,      // code c stands for c / base
};

// The analog gain register of a plug-in and the codes it programs there.
struct AnalogGainEncoding {
  AnalogGainModel model = AnalogGainModel::None;
  uint32_t registerBytes = 0;  // 1: one register; 2: a pair, high byte first
  double base = 0.0;
  uint32_t firstCode = 0;
  uint32_t lastCode = 0;
  // The plug-in reports the real gain of the code it chose (analogRealGain); otherwise the
  // code's gain is the host's model alone.
  bool reported = false;

  // The real gain the host reads `code` as.
  constexpr double gainOfCode(uint32_t code) const {
    switch (model) {
      case AnalogGainModel::Reciprocal:
        return base / (base - static_cast<double>(std::min(code, lastCode)));
      case AnalogGainModel::Linear:
        return static_cast<double>(code) / base;
      case AnalogGainModel::None:
        break;
    }
    return 1.0;
  }
};

struct CameraSensor {
  // The plug-in is libsensor_<name>.so.
  std::string_view name;
  // Its dynamic symbols, exactly.
  Names exports;
  // The table slots GetSensorLibraryAPIs fills with a function.
  Names slots;
  // Exposures one request may carry; 0 without exposure control.
  uint32_t exposures;
  // Most register writes one FillExposureSettings generates.
  uint32_t mostWrites;
  // The ExposureRegisterInfo addresses its FillExposureSettings reads, by field name.
  Names registerAddresses;
  AnalogGainEncoding analogGain;
  // Fraction bits of the sensor digital gain pair at digitalGainAddress; 0: it has none.
  uint32_t digitalGainFractionBits;

  constexpr bool exposureControl() const { return exposures > 0; }
  constexpr bool fillsSlot(std::string_view slot) const {
    return std::find(slots.begin(), slots.end(), slot) != slots.end();
  }
};

}  // namespace camera_sensors
