#pragma once

// The per-row loops of the mask drawing, built for every vector width (the widest one the
// processor has is chosen on the first call). Each gives, pixel for pixel, what the plain loop
// in double precision gives: no fused multiply-adds, the same operations in the same order.

namespace kavri::maskkernels {

// 1 − smoothstep(inner, 1, d) of pixels x … x + n − 1 of row y (centres at half-integers), d the
// distance from centre in radii: elliptic, or the larger of the two axes for a rectangle.
void shapeRow(bool ellipse, double cx, double cy, double rx, double ry, double inner, int x, int y, int n, float* out);
// The gradient's clamp(((p − p0) · (dx, dy)) ÷ length2, 0, 1) over the row, length2 > 0.
void gradientRow(double p0x, double p0y, double dx, double dy, double length2, int x, int y, int n, float* out);
// Raises out[i] (pixel x + i of row y) to 1 − smoothstep(inner, R, distance to the segment a → b)
// where that is larger; length2 is the segment's squared length (at least a small positive value).
void capsuleRow(double ax, double ay, double abx, double aby, double length2, double R, double inner, int x, int y, int n,
                float* out);
// running = clamp(running, 0, 1) united with (or, subtract, less) clamp(shape × opacity, 0, 1).
void combineRow(float* running, const float* shape, int n, float opacity, bool subtract);

// Coverage pixels (v, v, v, 1) of the values v[i] × scale, into n RGBA pixels (4 floats each).
void coverageRow(const float* v, float scale, int n, float* out);
// Coverage pixels of (upper[i] × (1 − t) + lower[i] × t) × scale: one row between two rows.
void mixedCoverageRow(const float* upper, const float* lower, float t, float scale, int n, float* out);
// RGBA pixels f × w + b × (1 − w), w = clamp(red of m, 0, 1); out may be m.
void blendRow(const float* f, const float* b, const float* m, int n, float* out);

// Coverage pixels of block averages: pixel i gets (Σ over y < n of Σ over x < n of
// rows[y][columns[x × count + i]]) × area, summed in that order.
void blockAverageRow(const float* const* rows, const int* columns, int n, int count, float area, float* out);

}  // namespace kavri::maskkernels
