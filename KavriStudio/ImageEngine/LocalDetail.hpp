#pragma once

#include "Platform/Imaging/Image.hpp"

namespace kavri {

// Texture and clarity raise or lower local contrast at a fine and a coarse scale; vibrance
// saturates muted colours more than saturated ones (or desaturates all when negative). Each
// amount is clamped to −1…1, a non-finite amount counting as 0. The picture comes back itself
// when all three are 0 or its extent is unusable; otherwise with the same extent.
imaging::Image applyLocalDetail(const imaging::Image& image, double texture, double clarity, double vibrance);

// The per-pixel steps on straight linear sRGB colour (luminance weights 0.2126, 0.7152, 0.0722):
// local contrast against a blurred neighbourhood, weakened in the shadows by y ÷ (y + 0.02)...
imaging::Color localDetailPixel(imaging::Color colour, imaging::Color blurred, float amount);
// ...and vibrance: factor 1 + amount × (1 − saturation) for a positive amount, 1 + amount otherwise.
imaging::Color vibrancePixel(imaging::Color colour, float amount);

}  // namespace kavri
