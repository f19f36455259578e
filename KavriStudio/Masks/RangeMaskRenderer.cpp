/*
 * Selects pixels by colour or brightness and returns the result as grey coverage. The image
 * function converts the source to sRGB, undoes the alpha multiplication and passes each pixel to
 * one of the two coverage functions. These multiply their separate weights, so a single weight of
 * 0 rejects the pixel. Both share rangeGate for their bands, and the colour function takes the
 * sample's hue from maskSampleHueDegrees.
 */
#include "Masks/RangeMaskRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "Masks/MaskShapes.hpp"

namespace kavri {

namespace {

// The edge itself counts as passed: x equal to edge gives 1.
double stepAt(double edge, double x) { return x < edge ? 0 : 1; }

double luma(double r, double g, double b) { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }

struct Clamped {
    double r, g, b;
};

// Converted wide-gamut colours can fall outside 0 to 1, which would upset the saturation and luma
// bands.
Clamped clampedChannels(const imaging::Color& c) {
    return {std::clamp<double>(c.r, 0, 1), std::clamp<double>(c.g, 0, 1), std::clamp<double>(c.b, 0, 1)};
}

}  // namespace

double maskSampleHueDegrees(const RGBColor& s) {
    const double high = std::max({s.red, s.green, s.blue});
    const double low = std::min({s.red, s.green, s.blue});
    const double delta = high - low;
    if (!(delta > 0.000001)) return 0;
    double h;
    if (high == s.red) h = (s.green - s.blue) / delta;
    else if (high == s.green) h = (s.blue - s.red) / delta + 2;
    else h = (s.red - s.green) / delta + 4;
    // Adding a full turn keeps hues just below red positive: (1, 0, 0.5) gives h = -0.5, then -30
    // + 360 = 330.
    return std::fmod(h * 60 + 360, 360.0);
}

// With low 0.2, high 0.8 and softness 0.4 the ramps are 0.1 wide, from 0.1 to 0.2 and from 0.8 to
// 0.9; x = 0.15 lies halfway up the lower one.
double rangeGate(double x, double low, double high, double softness) {
    // The floor keeps a tiny softness from making a ramp of no width.
    const double width = std::max(0.00001, softness * 0.25);
    double lower, upper;
    if (low <= 0) lower = 1;
    else if (softness <= 0) lower = stepAt(low, x);
    else lower = smoothstep(low - width, low, x);
    // stepAt includes its edge, so the small offset in the hard cut keeps x equal to high
    // selected.
    if (high >= 1) upper = 1;
    else if (softness <= 0) upper = 1 - stepAt(high + 0.000001, x);
    else upper = 1 - smoothstep(high, high + width, x);
    return lower * upper;
}

float colorRangeCoverage(const imaging::Color& straight, const ColorRangeMask& range) {
    if (!range.sample) return 0;
    const Clamped c = clampedChannels(straight);
    const double high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    const double delta = high - low;
    // Black has no channel to divide by and counts as unsaturated.
    const double saturation = high > 0.000001 ? delta / high : 0;
    double h = 0;
    if (delta > 0.000001) {
        if (high == c.r) h = (c.g - c.b) / delta;
        else if (high == c.g) h = (c.b - c.r) / delta + 2;
        else h = (c.r - c.g) / delta + 4;
        // Brings the hue into turns from 0 up to 1, the unit the sample's hue is divided into
        // below: -0.5 becomes 0.917.
        h = h / 6 + 1;
        h -= std::floor(h);
    }
    const double hue = maskSampleHueDegrees(*range.sample) / 360;
    // hueWidth is the whole band in degrees, so 60 accepts 30 degrees to each side.
    const double halfWidth = range.hueWidth / 360;
    double distance = std::abs(h - hue);
    // Hue is a circle: 0.95 and 0.05 differ by 0.9 directly but only 0.1 across red.
    distance = std::min(distance, 1 - distance);
    const double hueEdge = std::max(0.00001, range.softness * 0.125);
    double hueWeight;
    // No two hues lie more than half a turn apart, so this width accepts every hue, and greys as
    // well.
    if (halfWidth >= 0.5) hueWeight = 1;
    else if (range.softness <= 0) hueWeight = 1 - stepAt(halfWidth + 0.000001, distance);
    else hueWeight = 1 - smoothstep(halfWidth, halfWidth + hueEdge, distance);
    if (saturation < 0.00001 && halfWidth < 0.5) hueWeight = 0;  // a grey pixel has no hue to match
    const double coverage = hueWeight * rangeGate(saturation, range.saturationMin, range.saturationMax, range.softness) *
                            rangeGate(luma(c.r, c.g, c.b), range.luminanceMin, range.luminanceMax, range.softness) *
                            stepAt(0.000001, straight.a);
    return float(coverage);
}

float luminanceRangeCoverage(const imaging::Color& straight, const LuminanceRangeMask& range) {
    const Clamped c = clampedChannels(straight);
    return float(rangeGate(luma(c.r, c.g, c.b), range.minimum, range.maximum, range.softness) * stepAt(0.000001, straight.a));
}

std::optional<imaging::Image> RangeMaskRenderer::image(const MaskComponent& component, const imaging::Image& source,
                                                       const imaging::Rect& extent, imaging::ColorSpace workingSpace) {
    if (!component.isValid()) return std::nullopt;
    if (!component.colorRange && !component.luminanceRange) return std::nullopt;
    // Answered before the conversion, since without a sample no pixel can match.
    if (component.colorRange && !component.colorRange->sample) return blackCoverage(extent);
    const imaging::Image encoded = imaging::convertFromWorkingSpace(source, workingSpace, imaging::ColorSpace::sRGB);
    // A colour range takes precedence; the luminance range is used only when there is none.
    if (component.colorRange) {
        const ColorRangeMask range = *component.colorRange;
        return imaging::mapPixels(encoded, [range](imaging::Color c) {
            return coverageColor(colorRangeCoverage(imaging::unpremultiplied(c), range));
        }, extent);
    }
    const LuminanceRangeMask range = *component.luminanceRange;
    // The range is captured by value, so the mapping does not refer to the component.
    return imaging::mapPixels(encoded, [range](imaging::Color c) {
        return coverageColor(luminanceRangeCoverage(imaging::unpremultiplied(c), range));
    }, extent);
}

}  // namespace kavri
