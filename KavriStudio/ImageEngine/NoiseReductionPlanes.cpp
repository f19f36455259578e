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

constexpr float kR = 0.2126f, kG = 0.7152f, kB = 0.0722f;

bool ToPlanes(const float* HWY_RESTRICT pixels, int n, float* HWY_RESTRICT Y, float* HWY_RESTRICT Cr, float* HWY_RESTRICT Cg,
              float* HWY_RESTRICT Cb, float* HWY_RESTRICT A, const float* HWY_RESTRICT to) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto tiny = hn::Set(d, 1e-30f), zero = hn::Zero(d), one = hn::Set(d, 1.0f);
    const auto lumR = hn::Set(d, kR), lumG = hn::Set(d, kG), lumB = hn::Set(d, kB);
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
        const auto lr = hn::Add(hn::Add(hn::Mul(m[0], r), hn::Mul(m[1], g)), hn::Mul(m[2], b));
        const auto lg = hn::Add(hn::Add(hn::Mul(m[3], r), hn::Mul(m[4], g)), hn::Mul(m[5], b));
        const auto lb = hn::Add(hn::Add(hn::Mul(m[6], r), hn::Mul(m[7], g)), hn::Mul(m[8], b));
        const auto y = hn::Add(hn::Add(hn::Mul(lumR, lr), hn::Mul(lumG, lg)), hn::Mul(lumB, lb));
        hn::StoreU(y, d, Y + i);
        hn::StoreU(hn::Sub(lr, y), d, Cr + i);
        hn::StoreU(hn::Sub(lg, y), d, Cg + i);
        hn::StoreU(hn::Sub(lb, y), d, Cb + i);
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
        const float lr = to[0] * r + to[1] * g + to[2] * b;
        const float lg = to[3] * r + to[4] * g + to[5] * b;
        const float lb = to[6] * r + to[7] * g + to[8] * b;
        const float y = kR * lr + kG * lg + kB * lb;
        Y[i] = y;
        Cr[i] = lr - y;
        Cg[i] = lg - y;
        Cb[i] = lb - y;
        A[i] = a;
    }
    return opaque;
}

void FromPlanes(const float* HWY_RESTRICT Y, const float* HWY_RESTRICT Cr, const float* HWY_RESTRICT Cg, const float* HWY_RESTRICT Cb,
                const float* HWY_RESTRICT A, const float* HWY_RESTRICT source, float* HWY_RESTRICT out, int n,
                const float* HWY_RESTRICT from) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const auto least = hn::Set(d, 0.000001f);
    hn::Vec<decltype(d)> m[9];
    for (int k = 0; k < 9; ++k) m[k] = hn::Set(d, from[k]);
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto a = hn::LoadU(d, A + i), y = hn::LoadU(d, Y + i);
        const auto lr = hn::Mul(hn::Add(y, hn::LoadU(d, Cr + i)), a);
        const auto lg = hn::Mul(hn::Add(y, hn::LoadU(d, Cg + i)), a);
        const auto lb = hn::Mul(hn::Add(y, hn::LoadU(d, Cb + i)), a);
        auto r = hn::Add(hn::Add(hn::Mul(m[0], lr), hn::Mul(m[1], lg)), hn::Mul(m[2], lb));
        auto g = hn::Add(hn::Add(hn::Mul(m[3], lr), hn::Mul(m[4], lg)), hn::Mul(m[5], lb));
        auto b = hn::Add(hn::Add(hn::Mul(m[6], lr), hn::Mul(m[7], lg)), hn::Mul(m[8], lb));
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
        const float lr = (Y[i] + Cr[i]) * a, lg = (Y[i] + Cg[i]) * a, lb = (Y[i] + Cb[i]) * a;
        float* o = out + 4 * i;
        if (a <= 0.000001f) {
            for (int k = 0; k < 4; ++k) o[k] = source[4 * i + k];
            continue;
        }
        o[0] = from[0] * lr + from[1] * lg + from[2] * lb;
        o[1] = from[3] * lr + from[4] * lg + from[5] * lb;
        o[2] = from[6] * lr + from[7] * lg + from[8] * lb;
        o[3] = a;
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

HWY_EXPORT(ToPlanes);
HWY_EXPORT(FromPlanes);

bool noiseReductionToPlanes(const float* pixels, int n, float* Y, float* Cr, float* Cg, float* Cb, float* A, const float* to) {
    return HWY_DYNAMIC_DISPATCH(ToPlanes)(pixels, n, Y, Cr, Cg, Cb, A, to);
}

void noiseReductionFromPlanes(const float* Y, const float* Cr, const float* Cg, const float* Cb, const float* A, const float* source,
                              float* out, int n, const float* from) {
    HWY_DYNAMIC_DISPATCH(FromPlanes)(Y, Cr, Cg, Cb, A, source, out, n, from);
}

}  // namespace kavri
#endif
