/*
 * Turns a fractional position into a one-pixel rectangle, renders that rectangle to linear float
 * values and encodes them for display. Unusable positions, extents and pixels yield no colour
 * rather than a substitute.
 */
#include "ImageEngine/ColorSampling.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Imaging/ImageContext.hpp"

namespace kavri {

std::optional<RGBColor> sampleImageColor(const imaging::Image& image, bool normalise, double x, double y) {
    using namespace imaging;
    const Rect extent = image.extent();
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
    if (!(extent.width >= 1) || !(extent.height >= 1) || !std::isfinite(extent.width) || !std::isfinite(extent.height))
        return std::nullopt;
    // At x = 1 the floor gives the width itself, one past the last column, so the minimum pulls it
    // back: with a width of 100, 1.0 gives column 99 and 0.255 gives column 25.
    const double px = std::min(std::floor(x * extent.width), extent.width - 1);
    const double fromBottom = std::min(std::floor(y * extent.height), extent.height - 1);
    // Image rows run downwards from the extent's top.
    const Rect pixel{extent.x + px, extent.y + (extent.height - 1 - fromBottom), 1, 1};
    static const ImageContext context;  // one for the process; rendering through it is thread safe
    const Bitmap bitmap = context.render(image, pixel, PixelFormat::rgbaFloat, ColorSpace::extendedLinearSRGB, false);
    if (bitmap.data.size() < 4 * sizeof(float)) return std::nullopt;
    float v[4];
    std::memcpy(v, bitmap.data.data(), sizeof v);
    for (float c : v)
        if (!std::isfinite(c)) return std::nullopt;
    if (v[3] <= 0.001f) return std::nullopt;
    double rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = std::max(0.0, double(encodeTransfer(TransferFunction::sRGB, v[i])));
    // The divisor is at least 1, so colours already in range keep their values. Normalised, (2, 1,
    // 0.5) becomes (1, 0.5, 0.25); merely capped it would be (1, 1, 0.5).
    const double d = normalise ? std::max({rgb[0], rgb[1], rgb[2], 1.0}) : 1.0;
    for (double& c : rgb) c = std::min(c / d, 1.0);
    return RGBColor{rgb[0], rgb[1], rgb[2]};
}

}  // namespace kavri
