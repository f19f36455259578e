/*
 * Changes local contrast and colour saturation in linear sRGB. applyLocalDetail converts the
 * picture from its Display P3 working space, runs a fine contrast pass, a coarse one and then
 * vibrance, each on the previous result, and converts back. Both contrast passes compare a pixel
 * with a blurred copy through localDetailPixel and differ only in radius and amount.
 */
#include "ImageEngine/LocalDetail.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

using imaging::Color;
using imaging::ColorSpace;
using imaging::Image;

namespace {

constexpr float kR = 0.2126f, kG = 0.7152f, kB = 0.0722f;

float amountOf(double v) { return std::isfinite(v) ? float(std::clamp(v, -1.0, 1.0)) : 0.0f; }

Image localContrastPass(const Image& current, const imaging::Rect& e, float radius, float amount) {
    // Extending the edge pixels outwards keeps the blur from mixing in transparency at the
    // borders.
    Image blurred = imaging::gaussianBlur(current.clampedToExtent(), radius).cropped(e);
    return imaging::mapPixels2(current, blurred, [amount](Color c, Color b) {
        // The arithmetic needs straight colour, or alpha would scale the luminance it compares.
        return imaging::premultiplied(localDetailPixel(imaging::unpremultiplied(c), imaging::unpremultiplied(b), amount));
    }, e);
}

}  // namespace

Color localDetailPixel(Color c, Color b, float amount) {
    float y = kR * std::max(c.r, 0.0f) + kG * std::max(c.g, 0.0f) + kB * std::max(c.b, 0.0f);
    float low = kR * std::max(b.r, 0.0f) + kG * std::max(b.g, 0.0f) + kB * std::max(b.b, 0.0f);
    // With y = 0.5, low = 0.4 and amount 1 the result is 0.5 + 0.1 × 0.5 ÷ 0.52, about 0.596. At y
    // = 0.02 the change is halved.
    float next = std::max(0.0f, y + amount * (y - low) * y / (y + 0.02f));
    float pr = std::max(c.r, 0.0f), pg = std::max(c.g, 0.0f), pb = std::max(c.b, 0.0f);
    // Near black the ratio would divide by almost nothing, so the colour stays as it is.
    if (y > 0.000001f) {
        float k = next / y;
        pr *= k;
        pg *= k;
        pb *= k;
    }
    // Negative components, which extended sRGB allows, are added back unscaled.
    return {pr + std::min(c.r, 0.0f), pg + std::min(c.g, 0.0f), pb + std::min(c.b, 0.0f), c.a};
}

Color vibrancePixel(Color c, float amount) {
    float pr = std::max(c.r, 0.0f), pg = std::max(c.g, 0.0f), pb = std::max(c.b, 0.0f);
    float hi = std::max({pr, pg, pb}), lo = std::min({pr, pg, pb});
    float saturation = (hi - lo) / std::max(hi, 0.000001f);
    // Colour (0.8, 0.4, 0.4) has saturation 0.5, so amount 0.5 gives factor 1.25, while a fully
    // saturated colour keeps factor 1. Amount −1 gives 0, which leaves grey.
    float factor = amount > 0 ? 1 + amount * (1 - saturation) : 1 + amount;
    // The weights add up to 1, so scaling the distances from y leaves the luminance unchanged.
    float y = kR * c.r + kG * c.g + kB * c.b;
    return {y + (c.r - y) * factor, y + (c.g - y) * factor, y + (c.b - y) * factor, c.a};
}

Image applyLocalDetail(const Image& image, double texture, double clarity, double vibrance) {
    float t = amountOf(texture), c = amountOf(clarity), v = amountOf(vibrance);
    if (t == 0 && c == 0 && v == 0) return image;
    imaging::Rect e = image.extent();
    double s = std::min(e.width, e.height);
    if (!(s > 0) || !std::isfinite(s) || e.isInfinite() || e.isEmpty()) return image;
    Image current = imaging::convertFromWorkingSpace(image, ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    // A shorter side of 2000 pixels gives radius 3 here and 36 for clarity; the floors keep small
    // pictures from getting almost no blur.
    if (t != 0) current = localContrastPass(current, e, float(std::max(s * 0.0015, 0.25)), t);
    if (c != 0) current = localContrastPass(current, e, float(std::max(s * 0.018, 0.5)), c);
    if (v != 0) current = imaging::mapStraightPixels(current, [v](Color u) { return vibrancePixel(u, v); });
    return imaging::convertToWorkingSpace(current, ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3).cropped(e);
}

}  // namespace kavri
