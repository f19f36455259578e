#pragma once

#include <optional>

#include "Platform/Imaging/Image.hpp"
#include "Values/RGBColor.hpp"

namespace kavri {

// The colour of one pixel of `image`, a picture of the working space, at (x, y): fractions of its
// extent from its left and bottom edges. The pixel is un-premultiplied and sRGB-encoded, negative
// components become 0 and the result is capped at 1; with `normalise` an extended colour is first
// divided by its largest component (when above 1), which keeps its hue. None outside 0…1, for an
// extent under one pixel, a pixel that is not finite or one whose alpha is 0.001 or less. Renders
// that one pixel only; safe from any thread.
std::optional<RGBColor> sampleImageColor(const imaging::Image& image, bool normalise, double x, double y);

}  // namespace kavri
