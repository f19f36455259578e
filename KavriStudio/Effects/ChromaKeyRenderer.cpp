/*
 * Keys a colour out of a picture by building a grey matte and multiplying the picture by it. The
 * matte starts as each pixel's distance from the key colour, then passes through cleanup, choke
 * and feather in that order. Despill works on a separate copy of the picture, and the last kernel
 * joins picture, corrected colours and matte. Distances are taken in gamma-encoded sRGB, while the
 * final multiplication happens in the working space. When the settings, the extent or a required
 * kernel fail the first checks, the input picture comes back unchanged.
 */
#include <algorithm>
#include <cmath>

#include "Effects/EffectKernelRegistry.hpp"
#include "Effects/EffectKernels.hpp"
#include "Platform/Imaging/BlurFilters.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;

namespace {

using Vec3 = std::array<double, 3>;

// The weights add up to 1, so withoutLuma turns any grey into {0, 0, 0}.
constexpr Vec3 kLuma{0.2126, 0.7152, 0.0722};

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 withoutLuma(const Vec3& a) {
    const double l = dot(a, kLuma);
    return {a[0] - l, a[1] - l, a[2] - l};
}
// Scales the brightest channel to 1: {0.2, 0.8, 0.1} becomes {0.25, 1, 0.125}. The lower bound on
// the divisor keeps black from dividing by zero.
Vec3 brightnessNormalized(const Vec3& c) {
    const double m = std::max(0.00001, std::max({c[0], c[1], c[2]}));
    return {c[0] / m, c[1] / m, c[2] / m};
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Linear sRGB (extended) ↔ gamma-encoded extended sRGB, mirrored below 0.
Vec3 encoded(const Color& c) {
    using imaging::TransferFunction;
    return {imaging::encodeTransfer(TransferFunction::sRGB, c.r), imaging::encodeTransfer(TransferFunction::sRGB, c.g),
            imaging::encodeTransfer(TransferFunction::sRGB, c.b)};
}
float decoded(double v) { return imaging::decodeTransfer(imaging::TransferFunction::sRGB, float(v)); }

bool usable(const imaging::Rect& e) {
    return !e.isEmpty() && !e.isInfinite() && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.width) &&
           std::isfinite(e.height);
}

}  // namespace

// A key whose channels differ by less than 0.05 has almost no hue, so plain distance is used and
// brightness counts. For other keys brightness is divided out first: with key {0, 1, 0}, the
// darker {0, 0.5, 0} has distance 0.
double chromaKeyDistance(Vec3 colour, Vec3 key) {
    const double high = std::max({key[0], key[1], key[2]}), low = std::min({key[0], key[1], key[2]});
    if (high - low < 0.05) return length(minus(colour, key));
    return length(minus(withoutLuma(brightnessNormalized(colour)), withoutLuma(brightnessNormalized(key))));
}

bool vfxKernelsAvailable() {
    // In this order, stopping at the first one missing.
    for (EffectKernel kernel : {EffectKernel::chromaMatte, EffectKernel::chromaCleanup, EffectKernel::chromaDespill,
                                EffectKernel::keyComposite, EffectKernel::turbulence, EffectKernel::filmGrain})
        if (!effectKernelAvailable(kernel)) return false;
    return true;
}

Image applyMatteCleanup(const Image& matte, double density, double fill, double blackCleanup, double contrast) {
    const ChromaMatteSettings values{density, fill, blackCleanup, contrast};
    // Density is only validated here; renderChromaKey applies it in its last kernel. With the
    // other three at 0 the matte needs no pass.
    if (!values.isValid() || (fill == 0 && blackCleanup == 0 && contrast == 0)) return matte;
    if (!effectKernelAvailable(EffectKernel::chromaCleanup)) return matte;
    const float black = float(blackCleanup), lift = float(fill), steep = float(contrast);
    // Contrast 0 gives exponent 1, 0.5 gives 2 and 1 gives 4.
    const float exponent = std::exp2(2 * steep);
    return imaging::applyColorKernel(
        [=](const Color* in, Point) {
            float m = std::clamp(in[0].r, 0.0f, 1.0f);
            // Values up to the black level become 0 and the rest is stretched back to 0 … 1: with
            // level 0.2, 0.4 becomes 0.25.
            if (black > 0) m = std::clamp((m - black) / (1 - black), 0.0f, 1.0f);
            // Lifts the middle and upper values towards 1 and leaves those below 0.25 alone, so
            // cleaned blacks stay black. With fill 1, 0.5 becomes about 0.69.
            if (lift > 0) m = m + (1 - m) * lift * float(smoothstep(0.25, 0.85, m));
            if (steep != 0) {
                // An S-curve that keeps 0, 0.5 and 1 in place; with exponent 2, 0.75 becomes 0.9.
                const float white = std::pow(m, exponent), dark = std::pow(1 - m, exponent);
                m = white / std::max(0.000001f, white + dark);
            }
            m = std::clamp(m, 0.0f, 1.0f);
            return Color{m, m, m, 1};
        },
        {matte}, matte.extent());
}

Image renderChromaKey(const Image& picture, const ChromaKeySettings& settings, imaging::ColorSpace workingSpace) {
    const imaging::Rect e = picture.extent();
    if (!settings.isValid() || !usable(e)) return picture;
    // Only these two kernels are required; without the cleanup or despill kernel just that step is
    // left out.
    if (!effectKernelAvailable(EffectKernel::chromaMatte) || !effectKernelAvailable(EffectKernel::keyComposite))
        return picture;
    const double shorter = std::min(e.width, e.height);
    // The distance and the spill are measured on gamma-encoded sRGB, like the stored key colour.
    const Image keyed = imaging::convertFromWorkingSpace(picture, workingSpace, imaging::ColorSpace::extendedLinearSRGB);
    const Vec3 key{settings.color.red, settings.color.green, settings.color.blue};
    const double tolerance = settings.tolerance, softness = settings.softness;

    // The matte is 0 up to the tolerance and 1 from tolerance plus softness. With 0.2 and 0.1, a
    // distance of 0.25 gives 0.5. Colours are unpremultiplied first, or partly transparent pixels
    // would be measured as darker than they are.
    Image matte = imaging::applyColorKernel(
        [=](const Color* in, Point) {
            const Vec3 c = encoded(imaging::unpremultiplied(in[0]));
            const float m = float(smoothstep(tolerance, tolerance + softness, chromaKeyDistance(c, key)));
            return Color{m, m, m, 1};
        },
        {keyed}, e);
    // Cleanup runs before choke and feather; its contrast curve would otherwise harden the edge
    // that feather softens.
    if (settings.matte) {
        const ChromaMatteSettings& clean = *settings.matte;
        matte = applyMatteCleanup(matte, clean.density, clean.fill, clean.blackCleanup, clean.contrast);
    }
    // A positive choke grows the kept area by taking the maximum, a negative one shrinks it. The
    // radius is a percentage of the shorter side: 0.5 on 1080 gives 5.4.
    if (std::abs(settings.choke) > 0.000001) {
        const float radius = float(shorter * std::abs(settings.choke) / 100);
        matte = (settings.choke > 0 ? imaging::morphologyMaximum(matte.clampedToExtent(), radius)
                                    : imaging::morphologyMinimum(matte.clampedToExtent(), radius))
                    .cropped(e);
    }
    if (settings.feather > 0)
        matte = imaging::gaussianBlur(matte.clampedToExtent(), float(shorter * settings.feather / 100)).cropped(e);

    Image corrected = picture;
    if (settings.despill > 0 && effectKernelAvailable(EffectKernel::chromaDespill)) {
        const Vec3 chroma = withoutLuma(key);
        const double axisLength = length(chroma);
        // A key without chroma gives no direction to remove, and normalizing it would divide by
        // nearly zero.
        if (axisLength >= 0.00001) {
            const Vec3 axis{chroma[0] / axisLength, chroma[1] / axisLength, chroma[2] / axisLength};
            const double strength = settings.despill, reach = tolerance + softness;
            const Image despilled = imaging::applyColorKernel(
                [=](const Color* in, Point) {
                    const Color v = imaging::unpremultiplied(in[0]);
                    if (v.a < 0.00001f) return in[0];
                    const Vec3 c = encoded(v);
                    // The share of the pixel's chroma that points along the key's; the opposite
                    // direction counts as 0, so such colours are not pushed further away.
                    const double amount = std::max(0.0, dot(withoutLuma(c), axis));
                    // Despill is full up to the reach and fades out over the next 0.4: with reach
                    // 0.3, a distance of 0.5 gives 0.5.
                    const double edge = 1 - smoothstep(reach, reach + 0.4, chromaKeyDistance(c, key));
                    const double k = amount * edge * strength;
                    // Returning the input here spares the pixel a round trip through the transfer
                    // curves.
                    if (k == 0) return in[0];
                    return imaging::premultiplied(
                        Color{decoded(c[0] - axis[0] * k), decoded(c[1] - axis[1] * k), decoded(c[2] - axis[2] * k), v.a});
                },
                {keyed}, e);
            corrected = imaging::convertToWorkingSpace(despilled, imaging::ColorSpace::extendedLinearSRGB, workingSpace);
        }
    }

    const bool showMatte = settings.showsMatte;
    const float density = settings.matte ? float(settings.matte->density) : 1.0f;
    return imaging::applyColorKernel(
               [=](const Color* in, Point) {
                   // Density scales the matte after feathering, so 0.8 leaves fully kept pixels at
                   // 80 percent.
                   const float m = std::clamp(in[2].r, 0.0f, 1.0f) * density;
                   if (showMatte) {
                       const float g = m * in[0].a;
                       return Color{g, g, g, 1};
                   }
                   // Colour and alpha are scaled by the same factor, which keeps the result
                   // premultiplied.
                   return Color{in[1].r * m, in[1].g * m, in[1].b * m, in[0].a * m};
               },
               {picture, corrected, matte}, e)
        .cropped(e);
}

}  // namespace kavri
