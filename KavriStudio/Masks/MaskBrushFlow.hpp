#pragma once

#include <optional>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// A brush stroke with flow, painted as a row of overlapping soft dabs: each dab deposits flow
// times its round shape and overlaps build up towards 1 ("over" on coverage), never past it.
namespace MaskBrushFlow {

// Dab centres in the picture's pixels (y down, so mask points are flipped into rows): the first
// point, then one every max(radius / 4, 0.000001) pixels along the stroke, the spacing running
// on across the joints. None without points or without a finite radius above 0.
std::vector<Point> dabCenters(const MaskComponent& component, const imaging::Rect& rect, double radius);

// The grey coverage over rect (alpha 1), or none when the component carries no flow. Dabs go
// in passes of at most 64, each evaluated only over the pixels its dabs can reach.
std::optional<imaging::Image> coverageImage(const MaskComponent& component, const imaging::Rect& rect);

inline constexpr std::size_t kDabsPerPass = 64;

}  // namespace MaskBrushFlow

}  // namespace kavri
