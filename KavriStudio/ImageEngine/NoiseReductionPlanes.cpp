// Compiled once per vector width by Highway; the widest the processor has is chosen at run time.
// This file is compiled without contracting products and sums into fused multiply-adds, so that
// every width (and the scalar tail) rounds as the plain loop does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/NoiseReductionPlanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "ImageEngine/NoiseReductionPlanes.hpp"

HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

bool ToPlanes(const float* HWY_RESTRICT pixels, int n, float* HWY_RESTRICT Y, float* HWY_RESTRICT U, float* HWY_RESTRICT V,
              float* HWY_RESTRICT A, const float* HWY_RESTRICT to) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto tiny = hn::Set(d, 1e-30f), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    hn::Vec<decltype(d)> m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, to[k]);
    bool opaque = true;
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        hn::Vec<decltype(d)> r, g, b, a;
        hn::LoadInterleaved4(d, pixels + 4 * i, r, g, b, a);
        // Unpremultiplied: transparent pixels give black. Where every alpha is 1 that changes nothing.
        if (!hn::AllTrue(d, hn::Eq(a, one))) {
            opaque = false;
            const auto k = hn::IfThenElseZero(hn::Gt(a, zero), hn::Div(one, hn::IfThenElse(hn::Gt(a, tiny), a, tiny)));
            r = hn::Mul(r, k);
            g = hn::Mul(g, k);
            b = hn::Mul(b, k);
        }
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[0], r), hn::Mul(m[1], g)), hn::Mul(m[2], b)), d, Y + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[3], r), hn::Mul(m[4], g)), hn::Mul(m[5], b)), d, U + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[6], r), hn::Mul(m[7], g)), hn::Mul(m[8], b)), d, V + i);
        hn::StoreU(a, d, A + i);
    }
    for (; i < n; ++i) {
        const float* p = pixels + 4 * i;
        const float a = p[3];
        opaque &= a == 1.0f;
        const float safe = a > 1e-30f ? a : 1e-30f;
        const float inverse = 1.0f / safe;
        const float k = a > 0 ? inverse : 0.0f;
        const float r = p[0] * k, g = p[1] * k, b = p[2] * k;
        Y[i] = to[0] * r + to[1] * g + to[2] * b;
        U[i] = to[3] * r + to[4] * g + to[5] * b;
        V[i] = to[6] * r + to[7] * g + to[8] * b;
        A[i] = a;
    }
    return opaque;
}

void FromPlanes(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V, const float* HWY_RESTRICT A,
                const float* HWY_RESTRICT source, float* HWY_RESTRICT out, int n, const float* HWY_RESTRICT from) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto least = hn::Set(d, 0.000001f);
    hn::Vec<decltype(d)> m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, from[k]);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = hn::LoadU(d, A + i);
        const auto y = hn::Mul(hn::LoadU(d, Y + i), a), u = hn::Mul(hn::LoadU(d, U + i), a), v = hn::Mul(hn::LoadU(d, V + i), a);
        auto r = hn::Add(hn::Add(hn::Mul(m[0], y), hn::Mul(m[1], u)), hn::Mul(m[2], v));
        auto g = hn::Add(hn::Add(hn::Mul(m[3], y), hn::Mul(m[4], u)), hn::Mul(m[5], v));
        auto b = hn::Add(hn::Add(hn::Mul(m[6], y), hn::Mul(m[7], u)), hn::Mul(m[8], v));
        auto alpha = a;
        const auto keep = hn::Le(a, least);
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
        const float a = A[i];
        const float y = Y[i] * a, u = U[i] * a, v = V[i] * a;
        float* o = out + 4 * i;
        if (a <= 0.000001f) {
            for (int k = 0; k < 4; ++k) o[k] = source[4 * i + k];
            continue;
        }
        o[0] = from[0] * y + from[1] * u + from[2] * v;
        o[1] = from[3] * y + from[4] * u + from[5] * v;
        o[2] = from[6] * y + from[7] * u + from[8] * v;
        o[3] = a;
    }
}

bool PlanesToPlanes(const float* HWY_RESTRICT R, const float* HWY_RESTRICT G, const float* HWY_RESTRICT B, const float* HWY_RESTRICT alpha,
                    int n, float* HWY_RESTRICT Y, float* HWY_RESTRICT U, float* HWY_RESTRICT V, float* HWY_RESTRICT A,
                    const float* HWY_RESTRICT to) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto tiny = hn::Set(d, 1e-30f), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    hn::Vec<decltype(d)> m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, to[k]);
    bool opaque = true;
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        auto r = hn::LoadU(d, R + i), g = hn::LoadU(d, G + i), b = hn::LoadU(d, B + i);
        const auto a = hn::LoadU(d, alpha + i);
        if (!hn::AllTrue(d, hn::Eq(a, one))) {
            opaque = false;
            const auto k = hn::IfThenElseZero(hn::Gt(a, zero), hn::Div(one, hn::IfThenElse(hn::Gt(a, tiny), a, tiny)));
            r = hn::Mul(r, k);
            g = hn::Mul(g, k);
            b = hn::Mul(b, k);
        }
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[0], r), hn::Mul(m[1], g)), hn::Mul(m[2], b)), d, Y + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[3], r), hn::Mul(m[4], g)), hn::Mul(m[5], b)), d, U + i);
        hn::StoreU(hn::Add(hn::Add(hn::Mul(m[6], r), hn::Mul(m[7], g)), hn::Mul(m[8], b)), d, V + i);
        hn::StoreU(a, d, A + i);
    }
    for (; i < n; ++i) {
        const float a = alpha[i];
        opaque &= a == 1.0f;
        const float safe = a > 1e-30f ? a : 1e-30f;
        const float inverse = 1.0f / safe;
        const float k = a > 0 ? inverse : 0.0f;
        const float r = R[i] * k, g = G[i] * k, b = B[i] * k;
        Y[i] = to[0] * r + to[1] * g + to[2] * b;
        U[i] = to[3] * r + to[4] * g + to[5] * b;
        V[i] = to[6] * r + to[7] * g + to[8] * b;
        A[i] = a;
    }
    return opaque;
}

void PlanesFromPlanes(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT U, const float* HWY_RESTRICT V, const float* HWY_RESTRICT A,
                      const float* HWY_RESTRICT sourceR, const float* HWY_RESTRICT sourceG, const float* HWY_RESTRICT sourceB,
                      const float* HWY_RESTRICT sourceA, float* HWY_RESTRICT R, float* HWY_RESTRICT G, float* HWY_RESTRICT B,
                      float* HWY_RESTRICT alpha, int n, const float* HWY_RESTRICT from) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto least = hn::Set(d, 0.000001f);
    hn::Vec<decltype(d)> m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, from[k]);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = hn::LoadU(d, A + i);
        const auto y = hn::Mul(hn::LoadU(d, Y + i), a), u = hn::Mul(hn::LoadU(d, U + i), a), v = hn::Mul(hn::LoadU(d, V + i), a);
        auto r = hn::Add(hn::Add(hn::Mul(m[0], y), hn::Mul(m[1], u)), hn::Mul(m[2], v));
        auto g = hn::Add(hn::Add(hn::Mul(m[3], y), hn::Mul(m[4], u)), hn::Mul(m[5], v));
        auto b = hn::Add(hn::Add(hn::Mul(m[6], y), hn::Mul(m[7], u)), hn::Mul(m[8], v));
        auto out = a;
        const auto keep = hn::Le(a, least);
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
        const float a = A[i];
        const float y = Y[i] * a, u = U[i] * a, v = V[i] * a;
        if (a <= 0.000001f) {
            R[i] = sourceR[i];
            G[i] = sourceG[i];
            B[i] = sourceB[i];
            alpha[i] = sourceA[i];
            continue;
        }
        R[i] = from[0] * y + from[1] * u + from[2] * v;
        G[i] = from[3] * y + from[4] * u + from[5] * v;
        B[i] = from[6] * y + from[7] * u + from[8] * v;
        alpha[i] = a;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

HWY_EXPORT(ToPlanes);
HWY_EXPORT(FromPlanes);
HWY_EXPORT(PlanesToPlanes);
HWY_EXPORT(PlanesFromPlanes);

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

void noiseReductionPlanesFromPlanes(const float* Y, const float* U, const float* V, const float* A, const float* sourceR,
                                    const float* sourceG, const float* sourceB, const float* sourceA, float* r, float* g, float* b,
                                    float* a, int n, const float* from) {
    HWY_DYNAMIC_DISPATCH(PlanesFromPlanes)(Y, U, V, A, sourceR, sourceG, sourceB, sourceA, r, g, b, a, n, from);
}

}  // namespace kavri
#endif
