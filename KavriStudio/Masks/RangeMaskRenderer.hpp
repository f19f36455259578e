#pragma once

#include <optional>

#include "Masks/LayerMask.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The hue of an sRGB triple in degrees, 0 up to 360; 0 when the channels differ by at most
// 0.000001.
double maskSampleHueDegrees(const RGBColor& sample);

// The edge of a range band: full coverage from low to high, a band edge at 0 or 1 never cuts,
// and softness adds a ramp of softness × 0.25 outside each other edge (a hard cut just above
// high without softness).
double rangeGate(double x, double low, double high, double softness);

// Coverage of a pixel (unpremultiplied gamma-encoded sRGB, alpha) under a colour or a
// luminance range. Fully transparent pixels are never selected.
float colorRangeCoverage(const imaging::Color& straight, const ColorRangeMask& range);
float luminanceRangeCoverage(const imaging::Color& straight, const LuminanceRangeMask& range);

// Range components select pixels by their own colour, judged on gamma-encoded sRGB values (the
// encoding samples are picked in) with Rec. 709 luma.
namespace RangeMaskRenderer {

// The coverage of a valid range component over extent, judged on `source` (linear values of
// `workingSpace`): black for a colour range without a sample, none for an invalid component or
// one without a range.
std::optional<imaging::Image> image(const MaskComponent& component, const imaging::Image& source,
                                    const imaging::Rect& extent,
                                    imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3);

}  // namespace RangeMaskRenderer

}  // namespace kavri
