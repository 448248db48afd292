// The scene in front of the sensor: a reflectance per pixel, kept away from black and white so
// that neither noise clipping at zero nor sensor saturation distorts the row brightness.
#pragma once

#include <string>
#include <vector>

namespace flicker {

struct Scene {
  int width = 0;
  int height = 0;
  std::vector<float> reflectance;  // row-major, within [kMinReflectance, kMaxReflectance]

  float at(int x, int y) const {
    return reflectance[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)];
  }
};

inline constexpr float kMinReflectance = 0.04f;
inline constexpr float kMaxReflectance = 0.96f;

// A textured test scene: gradients, a checkerboard, rings and a chirp of stripes.
Scene builtinScene(int width, int height);

// A PNG file as a grey scene, resampled (area average) to the sensor's size. Throws
// tools::BadInput for a file that is not a regular, readable PNG file.
Scene loadPngScene(const std::string& path, int width, int height);

// Mean reflectance of each row: the row profile of the scene under steady light.
std::vector<double> sceneRowMeans(const Scene& scene);

}  // namespace flicker
