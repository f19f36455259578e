/*
 * Draws a layer's effects out of its alpha. renderLayerStyle makes a grey mask from the alpha,
 * then grows, shrinks, blurs or shifts it for each effect, colours it and stacks the results:
 * outer effects behind, inner ones within the shape, the stroke above, and last the luminance
 * gate. Pictures are premultiplied, so fading one means scaling colour and alpha together. Masks
 * are opaque and carry their value in red, which is the channel the combining helpers read.
 */
#include "Layers/LayerStyleRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/BlurFilters.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;
using kavri::Point;
using imaging::Rect;

namespace {

// f is a plain function pointer, so only lambdas without captures can be passed; helpers that need
// a parameter build their own kernel.
Image kernel1(const Rect& e, Image a, Color (*f)(Color)) {
    return imaging::applyColorKernel([f](const Color* in, Point) { return f(in[0]); }, {std::move(a)}, e);
}

// The layer's coverage as an opaque grey mask.
Image alphaMask(const Image& a, const Rect& e) {
    return kernel1(e, a, [](Color p) { return Color{p.a, p.a, p.a, 1}; });
}

Image opacity(const Image& p, float amount) {
    return imaging::mapPixels(p, [amount](Color c) { return c * amount; });
}

// Grey max(0, a.r − b.r), opaque.
Image difference(const Image& a, const Image& b, const Rect& e) {
    return imaging::applyColorKernel([](const Color* in, Point) {
        // The clamp keeps negative differences out: 0.3 − 0.8 gives 0, so nothing is drawn where
        // the second mask is stronger.
        float v = std::max(0.0f, in[0].r - in[1].r);
        return Color{v, v, v, 1};
    }, {a, b}, e);
}

// The colour image where the mask's red says, at `amount`.
Image colored(const Image& mask, const Image& colour, float amount, const Rect& e) {
    return imaging::applyColorKernel([amount](const Color* in, Point) {
        // The result is premultiplied: mask 0.5 at amount 0.6 gives alpha 0.3, and a full red
        // becomes 0.3. The colour image is taken as opaque, so its channels are used undivided.
        float a = std::clamp(in[0].r * amount, 0.0f, 1.0f);
        return Color{in[1].r * a, in[1].g * a, in[1].b * a, a};
    }, {mask, colour}, e);
}

// The overlay covers the layer in proportion to its alpha over the layer's own alpha.
Image interior(const Image& base, const Image& overlay, const Image& source, const Rect& e) {
    return imaging::applyColorKernel([](const Color* in, Point) {
        // Dividing by the layer's alpha keeps soft edges right. Where the layer has alpha 0.5, a
        // full-strength overlay also has 0.5, so coverage is 1 and the base is replaced; ordinary
        // compositing would let half of it show through. The small floor avoids division by zero
        // on transparent pixels.
        float coverage = std::clamp(in[1].a / std::max(in[2].a, 0.000001f), 0.0f, 1.0f);
        return in[1] + in[0] * (1 - coverage);
    }, {base, overlay, source}, e);
}

Image clipTo(const Image& p, const Image& source, const Rect& e) {
    return imaging::applyColorKernel([](const Color* in, Point) {
        // Scales a pixel down to the source's alpha but never up: alpha 0.8 over source 0.5 is
        // multiplied by 0.625, while alpha 0.3 is kept.
        return in[0] * (std::min(in[0].a, in[1].a) / std::max(in[0].a, 0.000001f));
    }, {p, source}, e);
}

// Needs e0 and e1 to differ, which inRange makes sure of before calling.
float smoothstep(float e0, float e1, float v) {
    float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// black, blackFeather, whiteFeather, white.
float inRange(float v, const LayerLuminanceRange& r) {
    float x = float(r.black), y = float(r.blackFeather), z = float(r.whiteFeather), w = float(r.white);
    // Equal bounds become a hard step, since smoothstep would divide by zero. With (0.2, 0.4, 1,
    // 1), a value of 0.3 lies halfway up the lower feather and gives 0.5; values below black or
    // above white give 0.
    float low = y > x ? smoothstep(x, y, v) : (v >= x ? 1.0f : 0.0f);
    float high = w > z ? 1 - smoothstep(z, w, v) : (v <= w ? 1.0f : 0.0f);
    return low * high;
}

Image blendIf(const Image& styled, const Image& source, const Image& background, const LayerLuminanceRange& src,
              const LayerLuminanceRange& dst, const Rect& e) {
    return imaging::applyColorKernel([src, dst](const Color* in, Point) {
        // Dividing by alpha undoes the premultiplication, so half-transparent white (0.5 in all
        // four channels) measures 1, not 0.5.
        auto luminance = [](Color c) { return (0.2289746f * c.r + 0.6917385f * c.g + 0.0792869f * c.b) / c.a; };
        // A transparent pixel has no luminance to test and passes. Thus a shadow lying outside the
        // layer's shape is not gated by the source range, nor anything over an empty background by
        // the destination range.
        float a = in[1].a > 0.000001f ? inRange(luminance(in[1]), src) : 1.0f;
        float b = in[2].a > 0.000001f ? inRange(luminance(in[2]), dst) : 1.0f;
        return in[0] * (a * b);
    }, {styled, source, background}, e);
}

// In these three helpers s turns canvas pixels into output pixels, and a zero length returns the
// mask without running a filter.
Image dilate(const Image& m, double length, double s) {
    return length > 0 ? imaging::morphologyMaximum(m, float(length * s)) : m;
}
Image erode(const Image& m, double length, double s) {
    return length > 0 ? imaging::morphologyMinimum(m, float(length * s)) : m;
}
Image blur(const Image& m, double length, double s) {
    return length > 0 ? imaging::gaussianBlur(m, float(length * s)) : m;
}

// A positive y moves a shadow down the picture.
Image offset(const Image& m, const LayerShadowStyle& shadow, double s) { return m.translated(shadow.x * s, shadow.y * s); }

Image solid(const RGBColor& c) { return Image::constant(layerStyleWorkingColor(c)); }

Image over(const Image& top, const Image& bottom) { return top.composited(bottom); }

}  // namespace

Color layerStyleWorkingColor(const RGBColor& c) {
    using imaging::TransferFunction;
    auto m = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearSRGB, imaging::ColorSpace::extendedLinearDisplayP3);
    // The sRGB curve is removed first because the matrix between the two colour spaces holds for
    // linear values only.
    auto p3 = m.apply({imaging::decodeTransfer(TransferFunction::sRGB, float(c.red)),
                       imaging::decodeTransfer(TransferFunction::sRGB, float(c.green)),
                       imaging::decodeTransfer(TransferFunction::sRGB, float(c.blue))});
    return {float(p3[0]), float(p3[1]), float(p3[2]), 1};
}

Image layerStyleGradientImage(const std::vector<LayerGradientStop>& stops, double angle, const Rect& bounds, const Rect& extent) {
    std::vector<LayerGradientStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
    if (sorted.empty()) return Image::empty();
    const double radians = angle * M_PI / 180;
    const double c = std::cos(radians), n = std::sin(radians);
    // Along (c, n) with y upwards, which is (c, −n) in the picture's downward rows.
    const Point direction{c, -n};
    // The span that just reaches the corners: bounds of 200 × 100 give 200 at 0°, 100 at 90° and
    // about 212 at 45°. The minimum of 1 keeps empty bounds from collapsing the line to a point.
    const double L = std::max(std::abs(c) * bounds.width + std::abs(n) * bounds.height, 1.0);
    // Half a span before the centre, so location 0.5 falls on the centre of the bounds.
    const Point start{bounds.x + bounds.width / 2 - direction.x * L / 2, bounds.y + bounds.height / 2 - direction.y * L / 2};
    auto at = [&](double t) { return Point{start.x + direction.x * L * t, start.y + direction.y * L * t}; };
    // The first colour fills everything, and each pass then overwrites all that lies at or beyond
    // its own first stop. The passes must run in ascending order: with stops 0, 0.5 and 1, a pixel
    // at 0.7 takes the first ramp and then the second. A single stop leaves a plain fill.
    Image g = solid(sorted.front().color).cropped(extent);
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        const Point p0 = at(sorted[i].location), p1 = at(sorted[i + 1].location);
        Image ramp = Image::linearGradient(p0, layerStyleWorkingColor(sorted[i].color), p1, layerStyleWorkingColor(sorted[i + 1].color));
        g = imaging::applyColorKernel([p0, direction](const Color* in, Point q) {
            // Signed distance in pixels from the stop, measured along the gradient; direction has
            // unit length.
            double along = (q.x - p0.x) * direction.x + (q.y - p0.y) * direction.y;
            return along >= 0 ? in[1] : in[0];
        }, {g, ramp}, extent);
    }
    return g;
}

Image renderLayerStyle(const Image& A, const Image& B, const std::optional<ImageLayerStyles>& styles, const Rect& E, double scale) {
    // Invalid styles are ignored without an error, and A comes back uncropped, unlike the styled
    // result.
    if (!styles || !styles->isEnabled || styles->isNeutral() || !styles->isValid()) return A;
    const ImageLayerStyles& st = *styles;
    const Image M = alphaMask(A, E);
    // Keeps the factor positive for a zero or negative scale.
    const double s = std::max(scale, 0.0001);

    // K collects what lies behind the layer, with the glow placed over the shadow.
    Image K = Image::empty();
    if (st.dropShadow.isEnabled) {
        const LayerShadowStyle& d = st.dropShadow;
        // M is not subtracted here, so the shadow continues beneath the layer and shows through
        // when the fill opacity is below 1. The outer glow does subtract it.
        Image mask = offset(blur(dilate(M, d.spread, s), d.blur, s), d, s);
        K = colored(mask, solid(d.color), float(d.opacity), E);
    }
    if (st.outerGlow.isEnabled) {
        const LayerGlowStyle& g = st.outerGlow;
        Image mask = difference(blur(dilate(M, g.spread, s), g.blur, s), M, E);
        K = over(colored(mask, solid(g.color), float(g.opacity), E), K);
    }

    // Only the layer's own pixels are faded. The inner effects are measured against A, not I, so
    // at fill opacity 0 they still appear at full strength.
    Image I = opacity(A, float(st.fillOpacity));
    if (st.colorOverlay.isEnabled)
        I = interior(I, colored(M, solid(st.colorOverlay.color), float(st.colorOverlay.opacity), E), A, E);
    if (st.gradientOverlay.isEnabled) {
        // The gradient is laid across the layer's own extent, not the output rectangle, so it
        // follows the layer when that moves.
        Image colours = layerStyleGradientImage(st.gradientOverlay.stops, st.gradientOverlay.angle, A.extent(), E);
        I = interior(I, colored(M, colours, float(st.gradientOverlay.opacity), E), A, E);
    }
    if (st.innerGlow.isEnabled) {
        const LayerGlowStyle& g = st.innerGlow;
        // Subtracting the shrunken, blurred mask leaves a band that is strongest at the edge and
        // fades inwards.
        Image mask = difference(M, blur(erode(M, g.spread, s), g.blur, s), E);
        I = interior(I, colored(mask, solid(g.color), float(g.opacity), E), A, E);
    }
    if (st.innerShadow.isEnabled) {
        const LayerShadowStyle& d = st.innerShadow;
        // Shifting the shrunken mask uncovers the opposite side: positive x and y darken the left
        // and top edges.
        Image mask = difference(M, offset(blur(erode(M, d.spread, s), d.blur, s), d, s), E);
        I = interior(I, colored(mask, solid(d.color), float(d.opacity), E), A, E);
    }
    Image R = over(clipTo(I, A, E), K);

    // Drawn after clipTo, so the part outside the shape survives, and the fill opacity does not
    // fade it.
    if (st.stroke.isEnabled && st.stroke.width > 0) {
        const double w = st.stroke.width;
        Image mask;
        switch (st.stroke.position) {
        case LayerStrokePosition::inside: mask = difference(M, erode(M, w, s), E); break;
        // Half the width goes to each side: a width of 10 grows the mask by 5 and shrinks it by 5.
        case LayerStrokePosition::center: mask = difference(dilate(M, w / 2, s), erode(M, w / 2, s), E); break;
        case LayerStrokePosition::outside: mask = difference(dilate(M, w, s), M, E); break;
        }
        R = over(colored(mask, solid(st.stroke.color), float(st.stroke.opacity), E), R);
    }
    const LayerLuminanceRange full;
    // The gate fades the whole stack, shadow and stroke included, but reads luminance from the
    // unstyled A, so an overlay cannot change which pixels pass.
    if (!(st.sourceLuminance == full && st.destinationLuminance == full))
        R = blendIf(R, A, B, st.sourceLuminance, st.destinationLuminance, E);
    return R.cropped(E);
}

}  // namespace kavri
