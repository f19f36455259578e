#pragma once

#include <optional>

#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

class StudioStore;

// Selects the clip (none: keeps the selection) and, for a video clip in a video-editing
// workspace, shows the motion page of the effect library on its presets ("프리셋") or keyframes
// ("키프레임").
void openMotionEditor(StudioStore& store, const std::optional<Uuid>& clipID, bool keyframes);

}  // namespace kavri
