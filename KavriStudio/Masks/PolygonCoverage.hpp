#pragma once

#include <optional>

#include "Masks/LayerMask.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The grey coverage of a polygon mask component over `extent` (pixels of the picture being
// masked): 1 inside, 0 farther than half a pixel outside, by the even-odd rule, with a ramp from
// half a pixel outside the edge to `softness` pixels inside it, where softness is half the shorter
// side of the polygon's bounding box times (1 − hardness). Mask points have y up from the bottom,
// so they are flipped into the picture's rows. None for fewer than 3 or more than 64 points.
std::optional<imaging::Image> polygonCoverageImage(const MaskComponent& component, const imaging::Rect& extent);

}  // namespace kavri
