#pragma once

#include <vector>

#include "Values/Rect.hpp"
#include "Workspace/MonitorWorkspacePreferences.hpp"

namespace kavri {

// Keeps a restored window frame on the screens: on the first screen it overlaps (else the first
// screen), at least 320 × 300 but never larger than that screen, and moved inside it. Without
// screens the frame is returned as it is.
Rect clampFrameToVisibleScreens(const std::vector<Rect>& screens, const Rect& frame);

// The separate monitor window's frame for a portrait (420 × 760) or landscape (820 × 500)
// request: that size centred on the current frame's centre, kept on the screens. Other
// placements keep the frame.
Rect monitorFrameForPlacement(MonitorPlacement placement, const Rect& current, const std::vector<Rect>& screens);

}  // namespace kavri
