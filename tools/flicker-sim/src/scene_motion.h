// A scene that moves during a run, so that what a pipeline does with a scene average can be
// judged where the scene does not stand still: a slow vertical pan (the scene moves down one row
// per frame, wrapping round), or a cut to another scene (the scene turned upside down) in the
// middle of the measured frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "scene.h"

namespace flicker {

enum class SceneMotion { Still, Pan, Cut };

const char* sceneMotionName(SceneMotion motion);
std::optional<SceneMotion> parseSceneMotion(std::string_view name);

// Rows a pan moves the scene per frame.
inline constexpr int kPanRowsPerFrame = 1;

// The scene in front of the sensor at frame `frame`; a cut happens at `cut_frame`.
Scene sceneAtFrame(const Scene& scene, SceneMotion motion, uint32_t frame, uint32_t cut_frame);

}  // namespace flicker
