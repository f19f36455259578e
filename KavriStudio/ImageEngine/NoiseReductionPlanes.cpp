// Compiled once per vector width by Highway; the widest the processor has is chosen at run time.
// This file is compiled without contracting products and sums into fused multiply-adds, so that
// every width (and the scalar tail) rounds as the plain loop does.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file at this path again for each further target, so the path has
// to lead back to this same file through the include directories. Each pass puts the functions
// below into a different HWY_NAMESPACE, so the copies don't collide.
#define HWY_TARGET_INCLUDE "ImageEngine/NoiseReductionPlanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "ImageEngine/NoiseReductionPlanes.hpp"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instruction
// set enabled, so vector code has to stay between the two.
HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Luminance, the two chroma coordinates and alpha of one vector of premultiplied pixels, stored at
// `at`; unpremultiplied first, so transparent pixels give black. Where every alpha is 1 that changes
// nothing, and false says some alpha is not.
template <class D, class Vec>
HWY_INLINE bool storeLuminanceChroma(D d, Vec r, Vec g, Vec b, Vec a, const Vec* m, float* HWY_RESTRICT Y, float* HWY_RESTRICT U,
                                     float* HWY_RESTRICT V, float* HWY_RESTRICT A, int at) {
    const auto one = hn::Set(d, 1.0f);
    bool opaque = true;
    // One lane that is not exactly 1 sends the whole vector through the division. Its opaque lanes
    // come out unchanged, since their factor is 1 ÷ 1.
    if (!hn::AllTrue(d, hn::Eq(a, one))) {
        opaque = false;
        const auto tiny = hn::Set(d, 1e-30f);
        // The division runs in every lane before the selection, so the divisor is held at 1e-30 or
        // more to keep the reciprocal finite. Lanes whose alpha is zero, negative or not a number
        // then get a factor of 0. An alpha of 0.25 gives 4, taking a premultiplied red of 0.1 back
        // to 0.4.
        const auto k = hn::IfThenElseZero(hn::Gt(a, hn::Zero(d)), hn::Div(one, hn::IfThenElse(hn::Gt(a, tiny), a, tiny)));
        r = hn::Mul(r, k);
        g = hn::Mul(g, k);
        b = hn::Mul(b, k);
    }
    // The sums are grouped as in the one-pixel version, (first + second) + third. Grouping them
    // differently in one of the two would make a pixel's rounding depend on whether it falls in a
    // vector or in the tail.
    hn::StoreU(hn::Add(hn::Add(hn::Mul(m[0], r), hn::Mul(m[1], g)), hn::Mul(m[2], b)), d, Y + at);
    hn::StoreU(hn::Add(hn::Add(hn::Mul(m[3], r), hn::Mul(m[4], g)), hn::Mul(m[5], b)), d, U + at);
    hn::StoreU(hn::Add(hn::Add(hn::Mul(m[6], r), hn::Mul(m[7], g)), hn::Mul(m[8], b)), d, V + at);
    hn::StoreU(a, d, A + at);
    return opaque;
}

// The same for one pixel.
inline bool storeLuminanceChroma(float r, float g, float b, float a, const float* HWY_RESTRICT to, float* HWY_RESTRICT Y,
                                 float* HWY_RESTRICT U, float* HWY_RESTRICT V, float* HWY_RESTRICT A, int at) {
    // No separate case for opaque pixels is needed: an alpha of 1 gives a factor of exactly 1.
    const float safe = a > 1e-30f ? a : 1e-30f;
    const float inverse = 1.0f / safe;
    const float k = a > 0 ? inverse : 0.0f;
    r *= k;
    g *= k;
    b *= k;
    Y[at] = to[0] * r + to[1] * g + to[2] * b;
    U[at] = to[3] * r + to[4] * g + to[5] * b;
    V[at] = to[6] * r + to[7] * g + to[8] * b;
    A[at] = a;
    // The comparison is exact because the caller may pick a filter that leaves alpha out
    // altogether; an alpha just below 1 must count as transparent.
    return a == 1.0f;
}

// Premultiplied working colour of one vector of the planes at `at`; the lanes whose alpha is too
// small to carry colour are set in the mask returned, and keep their source pixels.
template <class D, class Vec>
HWY_INLINE hn::Mask<D> loadWorkingColour(D d, const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V,
                                         const float* HWY_RESTRICT A, const Vec* m, int at, Vec& r, Vec& g, Vec& b, Vec& a) {
    a = hn::LoadU(d, A + at);
    // Multiplying by alpha before the matrix gives premultiplied colour directly, because the
    // matrix is linear and has no constant term.
    const auto y = hn::Mul(hn::LoadU(d, Y + at), a), u = hn::Mul(hn::LoadU(d, U + at), a), v = hn::Mul(hn::LoadU(d, V + at), a);
    r = hn::Add(hn::Add(hn::Mul(m[0], y), hn::Mul(m[1], u)), hn::Mul(m[2], v));
    g = hn::Add(hn::Add(hn::Mul(m[3], y), hn::Mul(m[4], u)), hn::Mul(m[5], v));
    b = hn::Add(hn::Add(hn::Mul(m[6], y), hn::Mul(m[7], u)), hn::Mul(m[8], v));
    // The limit and the direction of the comparison match the one-pixel version, so a pixel keeps
    // its source in both or in neither.
    return hn::Le(a, hn::Set(d, 0.000001f));
}

// The same for one pixel into `rgb`; false where the pixel keeps its source.
inline bool loadWorkingColour(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V,
                              const float* HWY_RESTRICT A, const float* HWY_RESTRICT from, int at, float* rgb) {
    const float a = A[at];
    const float y = Y[at] * a, u = U[at] * a, v = V[at] * a;
    // Nothing has been written to `rgb` at this point, so on false the caller must fill the pixel
    // itself.
    if (a <= 0.000001f) return false;
    rgb[0] = from[0] * y + from[1] * u + from[2] * v;
    rgb[1] = from[3] * y + from[4] * u + from[5] * v;
    rgb[2] = from[6] * y + from[7] * u + from[8] * v;
    return true;
}

// Spreads each of the nine row-by-row coefficients over a whole vector, once per call, so that the
// loops don't repeat it.
template <class D>
HWY_INLINE void setMatrix(D d, const float* HWY_RESTRICT values, hn::Vec<D>* m) {
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, values[k]);
}

// Handles whole vectors first and the remaining pixels one at a time, so nothing past `n` is read
// or written. With 4 lanes and n = 10, vectors start at 0 and 4, and pixels 8 and 9 go through the
// tail. For n = 0 the result is true.
bool ToPlanes(const float* HWY_RESTRICT pixels, int n, float* HWY_RESTRICT Y, float* HWY_RESTRICT U, float* HWY_RESTRICT V,
              float* HWY_RESTRICT A, const float* HWY_RESTRICT to) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    hn::Vec<decltype(d)> m[9];
    setMatrix(d, to, m);
    bool opaque = true;
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, a;
        hn::LoadInterleaved4(d, pixels + 4 * i, r, g, b, a);
        // `&=` evaluates its right side even once `opaque` is false. A short-circuiting && would
        // stop storing planes after the first transparent vector.
        opaque &= storeLuminanceChroma(d, r, g, b, a, m, Y, U, V, A, i);
    }
    for (; i < n; ++i) {
        const float* p = pixels + 4 * i;
        opaque &= storeLuminanceChroma(p[0], p[1], p[2], p[3], to, Y, U, V, A, i);
    }
    return opaque;
}

// `source` and `out` hold four interleaved floats per pixel and must not overlap, as the restrict
// qualifiers promise the compiler.
void FromPlanes(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V, const float* HWY_RESTRICT A,
                const float* HWY_RESTRICT source, float* HWY_RESTRICT out, int n, const float* HWY_RESTRICT from) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    hn::Vec<decltype(d)> m[9];
    setMatrix(d, from, m);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, alpha;
        const auto keep = loadWorkingColour(d, Y, U, V, A, m, i, r, g, b, alpha);
        // The source is loaded only when some lane needs it, so rows without near-transparent
        // pixels never read it here.
        if (!hn::AllFalse(d, keep)) {
            hn::Vec<decltype(d)> sr, sg, sb, sa;
            hn::LoadInterleaved4(d, source + 4 * i, sr, sg, sb, sa);
            r = hn::IfThenElse(keep, sr, r);
            g = hn::IfThenElse(keep, sg, g);
            b = hn::IfThenElse(keep, sb, b);
            alpha = hn::IfThenElse(keep, sa, alpha);
        }
        hn::StoreInterleaved4(r, g, b, alpha, d, out + 4 * i);
    }
    for (; i < n; ++i) {
        float* o = out + 4 * i;
        // `o` serves as the colour result, so a successful call has already written red, green and
        // blue in place.
        if (!loadWorkingColour(Y, U, V, A, from, i, o)) {
            for (int k = 0; k < 4; ++k) o[k] = source[4 * i + k];
            continue;
        }
        // loadWorkingColour yields only three channels in the one-pixel version, so alpha is
        // stored here.
        o[3] = A[i];
    }
}

// The counterpart of ToPlanes for input already split by channel. `alpha` is the input here and
// `A` the plane being filled.
bool PlanesToPlanes(const float* HWY_RESTRICT R, const float* HWY_RESTRICT G, const float* HWY_RESTRICT B, const float* HWY_RESTRICT alpha,
                    int n, float* HWY_RESTRICT Y, float* HWY_RESTRICT U, float* HWY_RESTRICT V, float* HWY_RESTRICT A,
                    const float* HWY_RESTRICT to) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    hn::Vec<decltype(d)> m[9];
    setMatrix(d, to, m);
    bool opaque = true;
    int i = 0;
    // Loads are unaligned because a row may start at any column of the caller's planes.
    for (; i + lanes <= n; i += lanes)
        opaque &= storeLuminanceChroma(d, hn::LoadU(d, R + i), hn::LoadU(d, G + i), hn::LoadU(d, B + i), hn::LoadU(d, alpha + i), m, Y,
                                       U, V, A, i);
    for (; i < n; ++i) opaque &= storeLuminanceChroma(R[i], G[i], B[i], alpha[i], to, Y, U, V, A, i);
    return opaque;
}

// Here `alpha` is the output, `A` the filter's plane and `sourceA` the original alpha.
void PlanesFromPlanes(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V, const float* HWY_RESTRICT A,
                      const float* HWY_RESTRICT sourceR, const float* HWY_RESTRICT sourceG, const float* HWY_RESTRICT sourceB,
                      const float* HWY_RESTRICT sourceA, float* HWY_RESTRICT R, float* HWY_RESTRICT G, float* HWY_RESTRICT B,
                      float* HWY_RESTRICT alpha, int n, const float* HWY_RESTRICT from) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    hn::Vec<decltype(d)> m[9];
    setMatrix(d, from, m);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, out;
        const auto keep = loadWorkingColour(d, Y, U, V, A, m, i, r, g, b, out);
        // All four channels are taken from the source together, so a kept pixel passes through bit
        // for bit.
        if (!hn::AllFalse(d, keep)) {
            r = hn::IfThenElse(keep, hn::LoadU(d, sourceR + i), r);
            g = hn::IfThenElse(keep, hn::LoadU(d, sourceG + i), g);
            b = hn::IfThenElse(keep, hn::LoadU(d, sourceB + i), b);
            out = hn::IfThenElse(keep, hn::LoadU(d, sourceA + i), out);
        }
        hn::StoreU(r, d, R + i);
        hn::StoreU(g, d, G + i);
        hn::StoreU(b, d, B + i);
        hn::StoreU(out, d, alpha + i);
    }
    for (; i < n; ++i) {
        // The three results go to separate planes, so they pass through a small array first.
        float rgb[3];
        if (!loadWorkingColour(Y, U, V, A, from, i, rgb)) {
            R[i] = sourceR[i];
            G[i] = sourceG[i];
            B[i] = sourceB[i];
            alpha[i] = sourceA[i];
            continue;
        }
        R[i] = rgb[0];
        G[i] = rgb[1];
        B[i] = rgb[2];
        alpha[i] = A[i];
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

// Builds a table of the per-target copies of the function, which the dispatch below looks up by
// name. It belongs in the part compiled once, after every target's copy has been declared.
HWY_EXPORT(ToPlanes);
HWY_EXPORT(FromPlanes);
HWY_EXPORT(PlanesToPlanes);
HWY_EXPORT(PlanesFromPlanes);

// The target is chosen per call, and a call covers a row's run of pixels, so the lookup cost is
// spread over the whole run.
bool noiseReductionToPlanes(const float* pixels, int n, float* Y, float* U, float* V, float* A, const float* to) {
    return HWY_DYNAMIC_DISPATCH(ToPlanes)(pixels, n, Y, U, V, A, to);
}

void noiseReductionFromPlanes(const float* Y, const float* U, const float* V, const float* A, const float* source, float* out, int n,
                              const float* from) {
    HWY_DYNAMIC_DISPATCH(FromPlanes)(Y, U, V, A, source, out, n, from);
}

bool noiseReductionPlanesToPlanes(const float* r, const float* g, const float* b, const float* a, int n, float* Y, float* U, float* V,
                                  float* A, const float* to) {
    return HWY_DYNAMIC_DISPATCH(PlanesToPlanes)(r, g, b, a, n, Y, U, V, A, to);
}

// The restrict promises of PlanesFromPlanes hold for callers too, though these parameters don't
// show them: the output planes must not overlap the filtered or source planes.
void noiseReductionPlanesFromPlanes(const float* Y, const float* U, const float* V, const float* A, const float* sourceR,
                                    const float* sourceG, const float* sourceB, const float* sourceA, float* r, float* g, float* b,
                                    float* a, int n, const float* from) {
    HWY_DYNAMIC_DISPATCH(PlanesFromPlanes)(Y, U, V, A, sourceR, sourceG, sourceB, sourceA, r, g, b, a, n, from);
}

}  // namespace kavri
#endif
