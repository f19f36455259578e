// Compiled once per vector width (the library re-includes this file for each).
#undef HWY_TARGET_INCLUDE
// Fills, combines and blends rows of mask coverage. Each kernel handles whole vectors first and
// hands the remaining pixels to the scalar functions, so both must keep the same arithmetic or a
// seam could show where they meet. Shapes, gradients and strokes are worked out in double and
// stored as float; combining, averaging and blending stay in float. The lower-case functions at
// the end are the entry points and pass their arguments unchanged to the kernel chosen for the
// processor.
#define HWY_TARGET_INCLUDE "Masks/MaskCoverageKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "Masks/MaskCoverageKernels.hpp"

#ifndef KAVRI_MASK_COVERAGE_SCALAR
#define KAVRI_MASK_COVERAGE_SCALAR
namespace kavri::maskkernels::scalar {

// The plain loops, for the pixels left after the last whole vector.
inline double step(double e0, double e1, double x) {
    // Needs e1 different from e0, as the division has no guard. With e0 = 0.5, e1 = 1 and x =
    // 0.75, t is 0.5 and the result 0.25 × 2 = 0.5.
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// qy arrives already divided by the vertical radius, since it is the same for the whole row; only
// qx changes from pixel to pixel.
inline float shape(bool ellipse, double cx, double qy, double rx, double inner, int px) {
    const double qx = (px + 0.5 - cx) / rx;
    const double d = ellipse ? std::sqrt(qx * qx + qy * qy) : std::max(std::abs(qx), std::abs(qy));
    return float(1 - step(inner, 1, d));
}

inline float gradient(double p0x, double py, double dx, double dy, double length2, int px) {
    const double qx = px + 0.5 - p0x;
    return float(std::clamp((qx * dx + py * dy) / length2, 0.0, 1.0));
}

// Clamping t holds the nearest point within the segment, which rounds both ends. When a and b
// coincide, t is 0 and a dot of radius R remains, provided length2 is above 0.
inline float capsule(double ax, double ay, double abx, double aby, double length2, double R, double inner, double py, int px) {
    const double fx = px + 0.5;
    const double t = std::clamp(((fx - ax) * abx + (py - ay) * aby) / length2, 0.0, 1.0);
    const double ex = fx - (ax + t * abx), ey = py - (ay + t * aby);
    return float(1 - step(inner, R, std::sqrt(ex * ex + ey * ey)));
}

// With both inputs in 0…1 the result stays there too: running 0.5 and shape 0.5 at full opacity
// unite to 0.75, or leave 0.25 when subtracting.
inline float combine(float running, float shape, float opacity, bool subtract) {
    const float sv = std::clamp(shape * opacity, 0.0f, 1.0f), b = std::clamp(running, 0.0f, 1.0f);
    return subtract ? b * (1 - sv) : b + sv * (1 - b);
}

inline void coverage(float v, float* out) {
    out[0] = v;
    out[1] = v;
    out[2] = v;
    out[3] = 1;
}

// The weight is copied out of m before the first write, which is what lets out and m be the same
// pixels.
inline void blend(const float* f, const float* b, const float* m, float* out) {
    const float w = std::clamp(m[0], 0.0f, 1.0f);
    for (int c = 0; c < 4; ++c) out[c] = f[c] * w + b[c] * (1 - w);
}

}  // namespace kavri::maskkernels::scalar
#endif

// Functions from here to the matching AFTER line are compiled for the current vector target. The
// scalar ones stay above it, under their own guard, so that repeated inclusion defines them once.
HWY_BEFORE_NAMESPACE();
namespace kavri::maskkernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DD = hn::ScalableTag<double>;
using VD = hn::Vec<DD>;
using DF = hn::Rebind<float, DD>;  // as many floats as doubles
using DW = hn::ScalableTag<float>;
using VW = hn::Vec<DW>;

// 1 − smoothstep(e0, e1, x), as the plain step computes it.
HWY_INLINE VD oneMinusStep(DD d, VD e0, VD span, VD x) {
    // span is e1 − e0, found once per row by the caller. Products and sums stay separate
    // operations, since a fused one would round differently from the scalar step.
    const VD t = hn::Min(hn::Max(hn::Div(hn::Sub(x, e0), span), hn::Zero(d)), hn::Set(d, 1.0));
    const VD s = hn::Mul(hn::Mul(t, t), hn::Sub(hn::Set(d, 3.0), hn::Mul(hn::Set(d, 2.0), t)));
    return hn::Sub(hn::Set(d, 1.0), s);
}

// The pixel centres px + 0.5 for px = x + i … as doubles.
HWY_INLINE VD centres(DD d, int x, int i) { return hn::Add(hn::Iota(d, double(x + i)), hn::Set(d, 0.5)); }

// With 4 double lanes and n = 10, the vector loop writes 8 pixels and the scalar loop 2. A row
// shorter than one vector is all scalar, and n = 0 writes nothing.
void ShapeRow(bool ellipse, double cx, double cy, double rx, double ry, double inner, int x, int y, int n, float* out) {
    const DD d;
    const DF df;
    const int N = int(hn::Lanes(d));
    const double qyScalar = (y + 0.5 - cy) / ry;
    const VD qy = hn::Set(d, qyScalar), vcx = hn::Set(d, cx), vrx = hn::Set(d, rx), e0 = hn::Set(d, inner);
    const VD span = hn::Set(d, 1 - inner);
    int i = 0;
    for (; i + N <= n; i += N) {
        const VD qx = hn::Div(hn::Sub(centres(d, x, i), vcx), vrx);
        // The larger of the two axis distances makes the levels of equal coverage rectangles; the
        // root makes them ellipses.
        const VD dist = ellipse ? hn::Sqrt(hn::Add(hn::Mul(qx, qx), hn::Mul(qy, qy))) : hn::Max(hn::Abs(qx), hn::Abs(qy));
        hn::StoreU(hn::DemoteTo(df, oneMinusStep(d, e0, span, dist)), df, out + i);
    }
    for (; i < n; ++i) out[i] = scalar::shape(ellipse, cx, qyScalar, rx, inner, x + i);
}

// For p0x = 0, dx = 10, dy = 0 and length2 = 100, pixel 4 has its centre at 4.5 and gets 45 ÷ 100
// = 0.45. Pixels before the first point are held at 0, those past the last at 1.
void GradientRow(double p0x, double p0y, double dx, double dy, double length2, int x, int y, int n, float* out) {
    const DD d;
    const DF df;
    const int N = int(hn::Lanes(d));
    const double py = y + 0.5 - p0y;
    const VD pyDy = hn::Mul(hn::Set(d, py), hn::Set(d, dy)), vp0x = hn::Set(d, p0x), vdx = hn::Set(d, dx), vl = hn::Set(d, length2);
    int i = 0;
    for (; i + N <= n; i += N) {
        const VD qx = hn::Sub(centres(d, x, i), vp0x);
        const VD t = hn::Div(hn::Add(hn::Mul(qx, vdx), pyDy), vl);
        hn::StoreU(hn::DemoteTo(df, hn::Min(hn::Max(t, hn::Zero(d)), hn::Set(d, 1.0))), df, out + i);
    }
    for (; i < n; ++i) out[i] = scalar::gradient(p0x, py, dx, dy, length2, x + i);
}

// Called once per segment over the same row, so out must hold valid coverage beforehand;
// drawStroke zeroes it first.
void CapsuleRow(double ax, double ay, double abx, double aby, double length2, double R, double inner, int x, int y, int n,
                float* out) {
    const DD d;
    const DF df;
    const int N = int(hn::Lanes(d));
    const double py = y + 0.5;
    const VD vax = hn::Set(d, ax), vabx = hn::Set(d, abx), vaby = hn::Set(d, aby), vl = hn::Set(d, length2);
    // The vertical part of the projection is constant along the row and is computed once.
    const VD along = hn::Mul(hn::Set(d, py - ay), vaby), vpy = hn::Set(d, py), vay = hn::Set(d, ay);
    const VD e0 = hn::Set(d, inner), span = hn::Set(d, R - inner);
    int i = 0;
    for (; i + N <= n; i += N) {
        const VD fx = centres(d, x, i);
        const VD t = hn::Min(hn::Max(hn::Div(hn::Add(hn::Mul(hn::Sub(fx, vax), vabx), along), vl), hn::Zero(d)), hn::Set(d, 1.0));
        const VD ex = hn::Sub(fx, hn::Add(vax, hn::Mul(t, vabx))), ey = hn::Sub(vpy, hn::Add(vay, hn::Mul(t, vaby)));
        const VD dist = hn::Sqrt(hn::Add(hn::Mul(ex, ex), hn::Mul(ey, ey)));
        const auto v = hn::DemoteTo(df, oneMinusStep(d, e0, span, dist));
        // Keeping the maximum rather than a sum stops overlapping segments of one stroke from
        // building up at the joints.
        hn::StoreU(hn::Max(v, hn::LoadU(df, out + i)), df, out + i);
    }
    for (; i < n; ++i) out[i] = std::max(out[i], scalar::capsule(ax, ay, abx, aby, length2, R, inner, py, x + i));
}

// Works in place: running is both the coverage so far and the result, so the order of calls
// decides what a subtraction removes.
void CombineRow(float* running, const float* shape, int n, float opacity, bool subtract) {
    const DW d;
    const int N = int(hn::Lanes(d));
    const VW o = hn::Set(d, opacity), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    int i = 0;
    for (; i + N <= n; i += N) {
        const VW sv = hn::Min(hn::Max(hn::Mul(hn::LoadU(d, shape + i), o), zero), one);
        const VW b = hn::Min(hn::Max(hn::LoadU(d, running + i), zero), one);
        const VW v = subtract ? hn::Mul(b, hn::Sub(one, sv)) : hn::Add(b, hn::Mul(sv, hn::Sub(one, b)));
        hn::StoreU(v, d, running + i);
    }
    for (; i < n; ++i) running[i] = scalar::combine(running[i], shape[i], opacity, subtract);
}

// Reads n floats but writes 4 × n. The product is not clamped here; blendRow clamps the red it
// reads.
void CoverageRow(const float* v, float scale, int n, float* out) {
    const DW d;
    const int N = int(hn::Lanes(d));
    const VW k = hn::Set(d, scale), one = hn::Set(d, 1.0f);
    int i = 0;
    // Vectors of fewer than 4 lanes skip this loop and leave the whole row to the scalar one.
    if (N >= 4)
        for (; i + N <= n; i += N) {
            const VW c = hn::Mul(hn::LoadU(d, v + i), k);
            hn::StoreInterleaved4(c, c, c, one, d, out + 4 * i);
        }
    for (; i < n; ++i) scalar::coverage(v[i] * scale, out + 4 * i);
}

void MixedCoverageRow(const float* upper, const float* lower, float t, float scale, int n, float* out) {
    const DW d;
    const int N = int(hn::Lanes(d));
    const VW k = hn::Set(d, scale), one = hn::Set(d, 1.0f), vt = hn::Set(d, t), rest = hn::Set(d, 1 - t);
    int i = 0;
    if (N >= 4)
        for (; i + N <= n; i += N) {
            const VW c = hn::Mul(hn::Add(hn::Mul(hn::LoadU(d, upper + i), rest), hn::Mul(hn::LoadU(d, lower + i), vt)), k);
            hn::StoreInterleaved4(c, c, c, one, d, out + 4 * i);
        }
    for (; i < n; ++i) scalar::coverage((upper[i] * (1 - t) + lower[i] * t) * scale, out + 4 * i);
}

void BlendRow(const float* f, const float* b, const float* m, int n, float* out) {
    const DW d;
    const int N = int(hn::Lanes(d));  // whole pixels per vector: 4 floats each
    const VW zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    int i = 0;
    // The test also protects the step below: with fewer than 4 lanes, N / 4 would be 0 and the
    // loop would never advance.
    if (N >= 4)
        for (; 4 * i + N <= 4 * n; i += N / 4) {
            // Broadcast works within each 128-bit block, which is exactly one RGBA pixel here, so
            // every pixel gets its own red as weight.
            const VW w = hn::Min(hn::Max(hn::Broadcast<0>(hn::LoadU(d, m + 4 * i)), zero), one);
            const VW v = hn::Add(hn::Mul(hn::LoadU(d, f + 4 * i), w), hn::Mul(hn::LoadU(d, b + 4 * i), hn::Sub(one, w)));
            hn::StoreU(v, d, out + 4 * i);
        }
    for (; i < n; ++i) scalar::blend(f + 4 * i, b + 4 * i, m + 4 * i, out + 4 * i);
}

// columns holds the first source column of every block, then the second of every block, and so on,
// so one load fetches the indices of neighbouring blocks. With n = 2 and count = 3, pixel 1 reads
// columns[1] and columns[4] in both rows, and an area of 0.25 makes the sum an average.
void BlockAverageRow(const float* const* rows, const int* columns, int n, int count, float area, float* out) {
    const DW d;
    const hn::RebindToSigned<DW> di;
    const int N = int(hn::Lanes(d));
    const VW k = hn::Set(d, area), one = hn::Set(d, 1.0f);
    int i = 0;
    if (N >= 4)
        for (; i + N <= count; i += N) {
            // Each lane sums its own block, rows outside and columns inside. Float addition
            // depends on order, so the scalar loop below must keep the same nesting.
            VW sum = hn::Zero(d);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    sum = hn::Add(sum, hn::GatherIndex(d, rows[y], hn::LoadU(di, columns + std::size_t(x) * std::size_t(count) + i)));
            const VW c = hn::Mul(sum, k);
            hn::StoreInterleaved4(c, c, c, one, d, out + 4 * i);
        }
    for (; i < count; ++i) {
        float sum = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) sum += rows[y][columns[std::size_t(x) * std::size_t(count) + i]];
        scalar::coverage(sum * area, out + 4 * i);
    }
}

}  // namespace kavri::maskkernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri::maskkernels {

// These tables list the compiled versions of each kernel. They sit under HWY_ONCE so that they and
// the functions below are defined in a single pass.
HWY_EXPORT(ShapeRow);
HWY_EXPORT(GradientRow);
HWY_EXPORT(CapsuleRow);
HWY_EXPORT(CombineRow);
HWY_EXPORT(CoverageRow);
HWY_EXPORT(MixedCoverageRow);
HWY_EXPORT(BlendRow);
HWY_EXPORT(BlockAverageRow);

void shapeRow(bool ellipse, double cx, double cy, double rx, double ry, double inner, int x, int y, int n, float* out) {
    HWY_DYNAMIC_DISPATCH(ShapeRow)(ellipse, cx, cy, rx, ry, inner, x, y, n, out);
}

void gradientRow(double p0x, double p0y, double dx, double dy, double length2, int x, int y, int n, float* out) {
    HWY_DYNAMIC_DISPATCH(GradientRow)(p0x, p0y, dx, dy, length2, x, y, n, out);
}

// x and out must move together: drawStroke narrows the row to the pixels a segment reaches and
// shifts out by the same amount.
void capsuleRow(double ax, double ay, double abx, double aby, double length2, double R, double inner, int x, int y, int n,
                float* out) {
    HWY_DYNAMIC_DISPATCH(CapsuleRow)(ax, ay, abx, aby, length2, R, inner, x, y, n, out);
}

void combineRow(float* running, const float* shape, int n, float opacity, bool subtract) {
    HWY_DYNAMIC_DISPATCH(CombineRow)(running, shape, n, opacity, subtract);
}

void coverageRow(const float* v, float scale, int n, float* out) { HWY_DYNAMIC_DISPATCH(CoverageRow)(v, scale, n, out); }

void mixedCoverageRow(const float* upper, const float* lower, float t, float scale, int n, float* out) {
    HWY_DYNAMIC_DISPATCH(MixedCoverageRow)(upper, lower, t, scale, n, out);
}

void blendRow(const float* f, const float* b, const float* m, int n, float* out) {
    HWY_DYNAMIC_DISPATCH(BlendRow)(f, b, m, n, out);
}

// The same pointer may appear several times in rows, and the same index in columns; this is how
// shrunkCoverage repeats edge pixels. Indices count from the start of each row pointer, not from
// the picture's x.
void blockAverageRow(const float* const* rows, const int* columns, int n, int count, float area, float* out) {
    HWY_DYNAMIC_DISPATCH(BlockAverageRow)(rows, columns, n, count, area, out);
}

}  // namespace kavri::maskkernels
#endif
