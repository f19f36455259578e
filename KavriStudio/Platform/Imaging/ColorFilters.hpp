#pragma once

#include <array>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Per-pixel colour filters. Unless said otherwise they work on the unpremultiplied colour u of
// each pixel (working values, taken as linear Display P3) and premultiply the result again;
// alpha is kept. L(u) = the Display P3 luminance weights · u.

// r' = R·u + bias.r, g' = G·u + bias.g, b' = B·u + bias.b, a' = A·u + bias.a, with u = (r, g, b, a)
// unpremultiplied; a' is limited to 0...1.
struct ColorMatrixVectors {
    std::array<float, 4> r{1, 0, 0, 0};
    std::array<float, 4> g{0, 1, 0, 0};
    std::array<float, 4> b{0, 0, 1, 0};
    std::array<float, 4> a{0, 0, 0, 1};
    std::array<float, 4> bias{0, 0, 0, 0};
    bool operator==(const ColorMatrixVectors&) const = default;
};
Image colorMatrix(const Image& image, const ColorMatrixVectors& m);

// In order: u = L + (u − L)·saturation; u += brightness; u = (u − 0.5)·contrast + 0.5.
Image colorControls(const Image& image, float saturation, float brightness, float contrast);

// c·2^ev on the colour (alpha kept).
Image exposureAdjust(const Image& image, float ev);

// u' = sign(u)·|u|^power per channel.
Image gammaAdjust(const Image& image, float power);

// u' = 1 − u per channel.
Image colorInvert(const Image& image);

// A white point on the Planckian locus (Kim et al. cubic approximation, 1667...25000 K) moved
// by tint/3000 along the locus normal in the CIE 1960 uv diagram, positive towards green.
struct WhiteBalance {
    float temperature = 6500;
    float tint = 0;
    bool operator==(const WhiteBalance&) const = default;
};
Chromaticity whitePoint(const WhiteBalance& w);
// Bradford adaptation in XYZ taking white `from` (Y = 1) to white `to`.
ColorMatrix3 chromaticAdaptation(Chromaticity from, Chromaticity to);
// Chromatic adaptation along the locus: a colour whose XYZ is the white of `neutral` becomes the
// white of `targetNeutral` (linear working values, by one 3 × 3 matrix).
Image temperatureAndTint(const Image& image, const WhiteBalance& neutral, const WhiteBalance& targetNeutral);

// With Lb = L of the pixel (radius 0) or of its Gaussian-blurred surroundings (radius = σ):
//   ΔS = shadowAmount·(1 − Lb)²·0.5·(1 − L),   ΔH = (1 − highlightAmount)·Lb²·0.5·L,
//   L' = L + ΔS − ΔH,  u' = u·L'/L (u + L' − L where L ≤ 10⁻⁶).
// Neutral: highlightAmount 1, shadowAmount 0.
Image highlightShadowAdjust(const Image& image, float highlightAmount, float shadowAmount, float radius = 0);

// The following work on sRGB-encoded values v of u (mirrored below 0, not limited), decoded again
// afterwards; Y = 0.2126·v.r + 0.7152·v.g + 0.0722·v.b.
//
// Sepia: v' = v + intensity·(S·v − v), S = the rows (0.393 0.769 0.189), (0.349 0.686 0.168),
// (0.272 0.534 0.131).
Image sepiaTone(const Image& image, float intensity);

// Photo looks, each a fixed curve of v:
//   mono:    v' = (Y, Y, Y)
//   noir:    t = clamp(Y, 0, 1), v' = t²(3 − 2t) in all channels
//   chrome:  w = Y + 1.3·(v − Y), v' = 1.1·(w − 0.5) + 0.5
//   fade:    w = Y + 0.7·(v − Y), v' = 0.1 + 0.85·w
//   instant: w = Y + 0.8·(v − Y), v' = (1.04·w.r + 0.03, 0.98·w.g + 0.02, 0.88·w.b + 0.04)
enum class PhotoEffect : int { mono, noir, chrome, fade, instant };
Image photoEffect(const Image& image, PhotoEffect effect);

// Darkens towards the corners of the image's extent: with d = distance from the extent's centre
// ÷ half its diagonal, the colour (premultiplied) is multiplied by max(0, 1 − intensity·(d/radius)²).
Image vignette(const Image& image, float intensity, float radius);

// Around `center`: t = smoothstep(radius·(1 − falloff), radius, distance), the colour
// (premultiplied) is multiplied by 1 − intensity·t. falloff is limited to 0...1.
Image vignetteEffect(const Image& image, Point center, float radius, float intensity, float falloff);

// A 3D table of dimension n (n³ entries of 4 floats, red varying fastest, then green, then blue;
// the fourth value is ignored). u is converted to `cubeSpace` (values limited to 0...1), looked
// up trilinearly, and the result, as values of `cubeSpace`, converted back. A table whose size is
// not n³·4 with n ≥ 2 is refused and the image returned unchanged.
Image colorCubeWithColorSpace(const Image& image, int dimension, const std::vector<float>& data, ColorSpace cubeSpace);

}  // namespace kavri::imaging
