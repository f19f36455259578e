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

// The same conversions with the working pixels as four planes (premultiplied r, g, b, and alpha),
// each value as the ones above compute it.
bool noiseReductionPlanesToPlanes(const float* r, const float* g, const float* b, const float* a, int n, float* Y, float* U, float* V,
                                  float* A, const float* to);
void noiseReductionPlanesFromPlanes(const float* Y, const float* U, const float* V, const float* A, const float* sourceR,
                                    const float* sourceG, const float* sourceB, const float* sourceA, float* r, float* g, float* b,
                                    float* a, int n, const float* from);

}  // namespace kavri
