// Built-in test scene and PNG scenes.
#include "scene.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "tool_common/checked_files.h"
#include "tool_common/exit_status.h"
#include "tool_common/shown_text.h"

namespace flicker {

namespace {

float mapToReflectance(float unit) {
  return kMinReflectance + (kMaxReflectance - kMinReflectance) * std::clamp(unit, 0.0f, 1.0f);
}

float checkerboard(float u, float v) {
  const int cell = static_cast<int>(u * 20.0f) + static_cast<int>(v * 14.0f);
  return (cell % 2 == 0) ? 0.15f : 0.85f;
}

float rings(float u, float v, float aspect) {
  const float du = (u - 0.72f) * aspect;
  const float dv = v - 0.36f;
  const float radius = std::sqrt(du * du + dv * dv);
  return 0.5f + 0.4f * std::cos(radius * 70.0f);
}

float chirpStripes(float u) {
  return std::sin(u * u * 120.0f) > 0.0f ? 0.8f : 0.2f;
}

float builtinValue(float u, float v, float aspect) {
  if (u < 0.42f && v < 0.5f) return checkerboard(u, v);
  if (v < 0.68f && std::fabs(u - 0.72f) * aspect < 0.3f && std::fabs(v - 0.36f) < 0.3f) {
    return rings(u, v, aspect);
  }
  if (v > 0.78f) return chirpStripes(u);
  return 0.2f + 0.6f * u * (1.0f - 0.5f * v);
}

// Source pixels [begin, end) that fall into target pixel `target` along one axis (at least one).
void sourceSpan(int target, int targetSize, int sourceSize, int* begin, int* end) {
  *begin = static_cast<int>(static_cast<long>(target) * sourceSize / targetSize);
  *end = static_cast<int>(static_cast<long>(target + 1) * sourceSize / targetSize);
  if (*end <= *begin) *end = *begin + 1;
}

float boxAverage(const std::vector<uint8_t>& grey, int sourceWidth, int x0, int x1, int y0,
                 int y1) {
  double sum = 0.0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      sum +=
          grey[static_cast<size_t>(y) * static_cast<size_t>(sourceWidth) + static_cast<size_t>(x)];
    }
  }
  return static_cast<float>(sum / (static_cast<double>(x1 - x0) * (y1 - y0) * 255.0));
}

// Largest scene file read: far beyond any picture a test scene needs.
constexpr std::uint64_t kMostSceneBytes = 256u << 20;
// Largest picture decoded, by the size its header declares: the largest sensor, 8192 pixels on
// each side. A few kilobytes of PNG may declare billions of pixels; the header is read before
// any is.
constexpr std::uint32_t kMostSceneSide = 8192;
constexpr std::uint64_t kMostScenePixels = std::uint64_t(kMostSceneSide) * kMostSceneSide;

std::uint32_t bigEndianWord(const std::string& bytes, std::size_t at) {
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < 4; ++i) word = (word << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return word;
}

// The width and height the PNG's header (its first chunk, IHDR) declares, read from the bytes
// before the decoder sees them: the decoder refuses sides beyond limits of its own with a message
// of its own. Nothing for bytes that are no PNG header; the decoder says what is wrong with them.
std::optional<std::pair<std::uint32_t, std::uint32_t>> declaredSize(const std::string& bytes) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  return std::pair{bigEndianWord(bytes, 16), bigEndianWord(bytes, 20)};
}

// Refuses a scene whose header declares a side of 0 or beyond the largest sensor's.
void requireSceneSize(const std::string& path, const std::string& bytes) {
  const auto size = declaredSize(bytes);
  if (!size) return;
  const auto [width, height] = *size;
  if (width >= 1 && height >= 1 && width <= kMostSceneSide && height <= kMostSceneSide) return;
  const std::uint64_t pixels = std::uint64_t(width) * height;
  throw tools::BadInput("--scene " + tools::shownPath(path) + ": declares " +
                        std::to_string(width) + "x" + std::to_string(height) + " pixels (" +
                        std::to_string(pixels) + "); a scene has at most " +
                        std::to_string(kMostScenePixels) + " (8192x8192), 1 to " +
                        std::to_string(kMostSceneSide) + " on each side");
}

// The PNG decoded as 8-bit grey; throws BadInput for a file that cannot be read or decoded.
std::vector<uint8_t> readGreyPng(const std::string& path, int* width, int* height) {
  const std::string bytes = tools::readRegularFile(path, "--scene", kMostSceneBytes);
  requireSceneSize(path, bytes);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw tools::BadInput("--scene " + tools::shownPath(path) + ": not a PNG file we can read (" +
                          image.message + ")");
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    png_image_free(&image);
    throw tools::BadInput("--scene " + tools::shownPath(path) + ": cannot decode the PNG (" +
                          image.message + ")");
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return grey;
}

}  // namespace

Scene builtinScene(int width, int height) {
  Scene scene{width, height, std::vector<float>(static_cast<size_t>(width) * height)};
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
      scene.reflectance[static_cast<size_t>(y) * width + x] =
          mapToReflectance(builtinValue(u, v, aspect));
    }
  }
  return scene;
}

Scene loadPngScene(const std::string& path, int width, int height) {
  int sourceWidth = 0;
  int sourceHeight = 0;
  const std::vector<uint8_t> grey = readGreyPng(path, &sourceWidth, &sourceHeight);
  Scene scene{width, height, std::vector<float>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    int y0 = 0, y1 = 0;
    sourceSpan(y, height, sourceHeight, &y0, &y1);
    for (int x = 0; x < width; ++x) {
      int x0 = 0, x1 = 0;
      sourceSpan(x, width, sourceWidth, &x0, &x1);
      scene.reflectance[static_cast<size_t>(y) * width + x] =
          mapToReflectance(boxAverage(grey, sourceWidth, x0, x1, y0, y1));
    }
  }
  return scene;
}

std::vector<double> sceneRowMeans(const Scene& scene) {
  std::vector<double> means(static_cast<size_t>(scene.height));
  for (int y = 0; y < scene.height; ++y) {
    double sum = 0.0;
    for (int x = 0; x < scene.width; ++x) sum += scene.at(x, y);
    means[static_cast<size_t>(y)] = sum / scene.width;
  }
  return means;
}

}  // namespace flicker
