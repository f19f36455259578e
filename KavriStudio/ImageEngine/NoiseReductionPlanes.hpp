#pragma once

namespace kavri {

// The noise filter's conversions between a row of premultiplied working pixels (4 floats each)
// and its planes of unpremultiplied luminance, two chroma coordinates and alpha, by the matrices
// `to` (unpremultiplied working pixel → luminance, u, v) and `from` (back), row-major 3 × 3.
// Every vector width gives the plain loop's result bit for bit.
// Tells whether every alpha of the row is exactly 1.
bool noiseReductionToPlanes(const float* pixels, int n, float* Y, float* U, float* V, float* A, const float* to);

// Filtered planes → premultiplied working pixels; a pixel whose alpha is at most 0.000001 comes
// back as it is in `source`.
void noiseReductionFromPlanes(const float* Y, const float* U, const float* V, const float* A, const float* source, float* out, int n,
                              const float* from);

}  // namespace kavri
