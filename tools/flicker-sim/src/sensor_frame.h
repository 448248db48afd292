// The sensor's raw frame: each pixel is the scene's reflectance times the light its row
// collected, scaled to digital numbers, with shot and read noise, rounded and clipped to 10 bits.
// The exposure is balanced by the sensor gain, so a steady lamp gives the same level at any
// exposure time.
#pragma once

#include <cstdint>
#include <vector>

#include "deflicker_pipeline.h"
#include "rng.h"
#include "scene.h"

namespace flicker {

inline constexpr uint32_t kSensorBits = 10;
inline constexpr int kWhiteLevel = (1 << kSensorBits) - 1;

struct NoiseModel {
  double read_dn = 0.0;    // standard deviation of the read noise, in digital numbers
  double shot_gain = 0.0;  // variance of the shot noise per digital number of signal
};

// The sensor's noise at scale 1 (--noise scales both).
inline constexpr NoiseModel kUnitNoise{2.0, 0.25};

struct RawFrame {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;  // row-major

  uint16_t at(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Digital number of a white (reflectance 1) pixel under the lamp's mean light.
inline constexpr double kExposureLevelDn = 640.0;

RawFrame renderFrame(const Scene& scene, const std::vector<double>& rowModulation,
                     const NoiseModel& noise, Rng& rng);

// The frame as a plane of 16-bit samples with 10 significant bits, for the pipeline's statistics.
DeflickerPlane rawPlane(const RawFrame& frame);

// Mean digital number of each row.
std::vector<double> frameRowMeans(const RawFrame& frame);

}  // namespace flicker
