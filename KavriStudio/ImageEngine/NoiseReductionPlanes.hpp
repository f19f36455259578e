#pragma once

namespace kavri {

// The noise filter's conversions between a row of premultiplied working pixels (4 floats each)
// and its planes of unpremultiplied linear sRGB luminance (weights 0.2126, 0.7152, 0.0722),
// chroma (each channel minus the luminance) and alpha, by the matrices `to` and `from` (row-major
// 3 × 3, working space → linear sRGB and back). Every vector width gives the plain loop's result
// bit for bit. Tells whether every alpha of the row is exactly 1.
bool noiseReductionToPlanes(const float* pixels, int n, float* Y, float* Cr, float* Cg, float* Cb, float* A, const float* to);

// Filtered planes → premultiplied working pixels; a pixel whose alpha is at most 0.000001 comes
// back as it is in `source`.
void noiseReductionFromPlanes(const float* Y, const float* Cr, const float* Cg, const float* Cb, const float* A, const float* source,
                              float* out, int n, const float* from);

}  // namespace kavri
