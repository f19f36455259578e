/*
 * Combines premultiplied images pixel by pixel: by blend mode, by mask or by a constant opacity.
 * For the modes other than normal, blended passes blendPixel to a per-pixel map, and blendPixel
 * calls blendChannel once per colour channel. Only blendChannel works on unpremultiplied values;
 * results return to premultiplied form in blendPixel.
 */
#include "Platform/Imaging/Compositing.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri::imaging {

float blendChannel(BlendMode mode, float cb, float cs) {
    switch (mode) {
    case BlendMode::normal: return cs;
    case BlendMode::multiply: return cb * cs;
    case BlendMode::screen: return cb + cs - cb * cs;
    case BlendMode::overlay:
        // The halves meet at cb = 0.5, where both give cs. For cb = 0.75 and cs = 0.5 the screen
        // runs on 0.5 and 0.5, giving 0.75.
        return cb <= 0.5f ? 2 * cb * cs : blendChannel(BlendMode::screen, cs, 2 * cb - 1);
    case BlendMode::softLight: {
        if (cs <= 0.5f) return cb - (1 - 2 * cs) * cb * (1 - cb);
        // Both forms of d give 0.5 at cb = 0.25, so the curve has no step there.
        float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(std::max(cb, 0.0f));
        return cb + (2 * cs - 1) * (d - cb);
    }
    }
    return cs;
}

Color blendPixel(BlendMode mode, Color s, Color b) {
    // With B = Cs the general sum reduces to this, so no division by alpha is needed.
    if (mode == BlendMode::normal) return s + b * (1 - s.a);
    Color us = unpremultiplied(s), ub = unpremultiplied(b);
    float both = s.a * b.a;
    auto ch = [&](float ps, float pb, float cs, float cb) {
        // Example for multiply: source 0.4 with alpha 0.5 (unpremultiplied 0.8) over an opaque 0.5
        // gives 0 + 0.25 + 0.5 · 0.4 = 0.45.
        return ps * (1 - b.a) + pb * (1 - s.a) + both * blendChannel(mode, cb, cs);
    };
    return {ch(s.r, b.r, us.r, ub.r), ch(s.g, b.g, us.g, ub.g), ch(s.b, b.b, us.b, ub.b), s.a + b.a - both};
}

Image blended(const Image& top, const Image& background, BlendMode mode) {
    Rect extent = top.extent().unionWith(background.extent());
    switch (mode) {
    case BlendMode::normal: return top.composited(background);
    case BlendMode::multiply:
        return mapPixels2(top, background, [](Color s, Color b) { return blendPixel(BlendMode::multiply, s, b); }, extent);
    case BlendMode::screen:
        return mapPixels2(top, background, [](Color s, Color b) { return blendPixel(BlendMode::screen, s, b); }, extent);
    case BlendMode::overlay:
        return mapPixels2(top, background, [](Color s, Color b) { return blendPixel(BlendMode::overlay, s, b); }, extent);
    case BlendMode::softLight:
        return mapPixels2(top, background, [](Color s, Color b) { return blendPixel(BlendMode::softLight, s, b); }, extent);
    }
    return top.composited(background);
}

Image blendedWithMask(const Image& top, const Image& background, const Image& mask) {
    auto w = luminanceWeights(ColorSpace::extendedLinearDisplayP3);
    // Top pixels outside the mask have no weight, so they must not enlarge the result.
    const Rect extent = background.extent().unionWith(top.extent().intersection(mask.extent()));
    return applySpanKernel([w](Color* out, const Color* const* in, int, int, int n) {
        for (int i = 0; i < n; ++i) {
            Color t = in[0][i], b = in[1][i], k = in[2][i];
            float m = std::clamp(w[0] * k.r + w[1] * k.g + w[2] * k.b, 0.0f, 1.0f);
            // A mix, not source over: at m = 1 a transparent top pixel replaces the background
            // with transparency.
            out[i] = t * m + b * (1 - m);
        }
    }, {top, background, mask}, extent);
}

Image withOpacity(const Image& image, float a) {
    // The finite test comes first because clamp would let a NaN through and turn an infinity into
    // 0 or 1 by its sign.
    float k = std::isfinite(a) ? std::clamp(a, 0.0f, 1.0f) : 1.0f;
    if (k == 1) return image;
    return mapPixels(image, [k](Color c) { return c * k; });
}

}  // namespace kavri::imaging
