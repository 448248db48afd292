// Rendering of raw frames.
#include "sensor_frame.h"

#include <algorithm>
#include <cmath>

namespace flicker {

namespace {

uint16_t quantize(double value) {
  return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, static_cast<long>(kWhiteLevel)));
}

// The variance grows with the signal: at scale 1 (read 2 DN, shot 0.25), a 640 DN signal gets 4 +
// 160 = 164, a deviation of about 12.8 DN. With no variance, the signal comes back unchanged and
// rng is not drawn from.
double noisySignal(double signal, const NoiseModel& noise, Rng& rng) {
  const double variance = noise.read_dn * noise.read_dn + noise.shot_gain * signal;
  if (variance <= 0.0) return signal;
  return signal + std::sqrt(variance) * rng.normal();
}

}  // namespace

RawFrame renderFrame(const Scene& scene, const std::vector<double>& rowModulation,
                     const NoiseModel& noise, Rng& rng) {
  RawFrame frame{scene.width, scene.height,
                 std::vector<uint16_t>(static_cast<size_t>(scene.width) * scene.height)};
  for (int y = 0; y < scene.height; ++y) {
    // rowModulation needs at least scene.height entries; a white pixel in a row at modulation 1.1
    // lands near 704 DN.
    const double rowLevel = kExposureLevelDn * rowModulation[static_cast<size_t>(y)];
    uint16_t* out = frame.pixels.data() + static_cast<size_t>(y) * scene.width;
    for (int x = 0; x < scene.width; ++x) {
      out[x] = quantize(noisySignal(rowLevel * scene.at(x, y), noise, rng));
    }
  }
  return frame;
}

DeflickerPlane rawPlane(const RawFrame& frame) {
  DeflickerPlane plane{};
  // Only read by the statistics: the plane's data is not const because the gains write in place.
  plane.data = const_cast<uint16_t*>(frame.pixels.data());
  // The stride is in bytes: two per 16-bit sample, with no row padding.
  plane.stride = static_cast<size_t>(frame.width) * sizeof(uint16_t);
  plane.width = static_cast<uint32_t>(frame.width);
  plane.height = static_cast<uint32_t>(frame.height);
  plane.bits = 16;
  plane.depth = kSensorBits;
  return plane;
}

std::vector<double> frameRowMeans(const RawFrame& frame) {
  std::vector<double> means(static_cast<size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    const uint16_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
    long sum = 0;
    for (int x = 0; x < frame.width; ++x) sum += row[x];
    means[static_cast<size_t>(y)] = static_cast<double>(sum) / frame.width;
  }
  return means;
}

}  // namespace flicker
