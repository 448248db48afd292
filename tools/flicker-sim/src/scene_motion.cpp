// The scene of each frame of a moving run.
#include "scene_motion.h"

#include <algorithm>

namespace flicker {

namespace {

struct NamedMotion {
  SceneMotion motion;
  const char* name;
};

// One table serves both sceneMotionName and parseSceneMotion, so a name and its motion cannot
// drift apart.
constexpr NamedMotion kMotions[] = {
    {SceneMotion::Still, "still"}, {SceneMotion::Pan, "pan"}, {SceneMotion::Cut, "cut"}};

// Row y of the result is row source(y) of the scene.
template <typename SourceRow>
Scene withRows(const Scene& scene, SourceRow source) {
  // The copy keeps width and height, and every row is then overwritten. source(y) must lie in [0,
  // height).
  Scene moved = scene;
  const auto width = static_cast<size_t>(scene.width);
  for (int y = 0; y < scene.height; ++y) {
    // The scene is row-major, so a row starts at its index times the width.
    const auto from = static_cast<size_t>(source(y)) * width;
    std::copy_n(scene.reflectance.begin() + static_cast<std::ptrdiff_t>(from), width,
                moved.reflectance.begin() + static_cast<std::ptrdiff_t>(y * width));
  }
  return moved;
}

}  // namespace

const char* sceneMotionName(SceneMotion motion) {
  for (const NamedMotion& entry : kMotions) {
    if (entry.motion == motion) return entry.name;
  }
  // Any value not in kMotions gets "?".
  return "?";
}

// The match is exact and case-sensitive. An unknown name gives nullopt.
std::optional<SceneMotion> parseSceneMotion(std::string_view name) {
  for (const NamedMotion& entry : kMotions) {
    if (name == entry.name) return entry.motion;
  }
  return std::nullopt;
}

Scene sceneAtFrame(const Scene& scene, SceneMotion motion, uint32_t frame, uint32_t cut_frame) {
  const int height = scene.height;
  switch (motion) {
    case SceneMotion::Pan: {
      // The product is taken in 64 bits and reduced modulo height, so large frame numbers do not
      // overflow. shift < height, and adding height keeps the index non-negative. With height 480
      // and shift 3, row 0 shows scene row 477.
      const auto shift = static_cast<int>((uint64_t(frame) * kPanRowsPerFrame) % uint64_t(height));
      return withRows(scene, [=](int y) { return (y - shift + height) % height; });
    }
    case SceneMotion::Cut:
      // Before cut_frame the scene is untouched. From cut_frame on, its rows are flipped top to
      // bottom.
      if (frame < cut_frame) return scene;
      return withRows(scene, [=](int y) { return height - 1 - y; });
    case SceneMotion::Still:
      break;
  }
  // Still, and any value outside the cases, returns the scene unchanged.
  return scene;
}

}  // namespace flicker
