#pragma once

#include "Photo/NoiseReductionSettings.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// Spatial noise reduction by a joint bilateral filter over 5 × 5 pixels of linear sRGB: each
// tap weighs exp(−(dx² + dy²) ÷ 3.125) × its alpha, times a luminance range weight (and, for
// chroma, a chroma range weight too) whose widths narrow with `detail` (0.12 → 0.015 for
// luminance, 0.20 → 0.025 for chroma, × (1 + 0.5 |Y|)). `luminance` and `color` say how far
// the pixel's luminance and chroma move to their filtered values; alpha never changes.
// The picture comes back itself when a value is not finite or outside 0…1, when the settings
// are off, when luminance and colour are both 0, or when its extent is empty or infinite.
imaging::Image applyNoiseReduction(const imaging::Image& image, bool isEnabled, double luminance, double color,
                                   double detail);
inline imaging::Image applyNoiseReduction(const imaging::Image& image, const NoiseReductionSettings& s) {
    return applyNoiseReduction(image, s.isEnabled, s.luminance, s.color, s.detail);
}

namespace detail {
// The same filter as a general kernel on interleaved pixels, as every step around it then reads and
// writes them. For comparisons.
imaging::Image applyNoiseReductionToPixels(const imaging::Image& image, bool isEnabled, double luminance, double color, double detail);
}  // namespace detail

}  // namespace kavri
