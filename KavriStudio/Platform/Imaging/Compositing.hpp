#pragma once

#include "Platform/Imaging/Image.hpp"

namespace kavri::imaging {

// Blend modes of a top image over a background, on premultiplied colour. With the
// unpremultiplied colours Cs, Cb and alphas αs, αb, each colour channel is
//   c = Cs·αs·(1 − αb) + Cb·αb·(1 − αs) + αs·αb·B(Cb, Cs),   α = αs + αb − αs·αb,
// so that where either side is transparent the other shows unchanged. The extent is the
// union of both extents. B per channel:
enum class BlendMode : int {
    normal,     // B = Cs (source over)
    multiply,   // B = Cb·Cs
    screen,     // B = Cb + Cs − Cb·Cs
    overlay,    // B = HardLight(Cs, Cb): 2·Cb·Cs when Cb ≤ 0.5, else Screen(Cs, 2·Cb − 1)
    softLight,  // W3C soft light: Cs ≤ 0.5 → Cb − (1 − 2Cs)·Cb·(1 − Cb);
                // else Cb + (2Cs − 1)·(D(Cb) − Cb), D(x) = x ≤ 0.25 ? ((16x − 12)x + 4)x : √x
};

// The blend function B of one channel (unpremultiplied inputs).
float blendChannel(BlendMode mode, float backdrop, float source);
// One pixel of the blend (premultiplied in and out).
Color blendPixel(BlendMode mode, Color source, Color backdrop);

Image blended(const Image& top, const Image& background, BlendMode mode);

// Mixes by the mask: c = top·m + background·(1 − m), with m = the mask's luminance-weighted
// premultiplied red, green and blue (working-space weights of Display P3), limited to 0...1.
// Outside the mask's extent m = 0. The extent is the background's united with top ∩ mask.
Image blendedWithMask(const Image& top, const Image& background, const Image& mask);

// Multiplies alpha and colour by a (opacity of a layer); a is limited to 0...1 and a
// non-finite a counts as 1.
Image withOpacity(const Image& image, float a);

}  // namespace kavri::imaging
