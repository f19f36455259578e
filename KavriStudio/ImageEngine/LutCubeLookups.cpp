// Compiled once per vector width by Highway; the widest the processor has is chosen at run time.
// This file is compiled without contracting products and sums into fused multiply-adds, so that
// every width (and the narrow tail) rounds as the plain scalar arithmetic does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/LutCubeLookups.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>


#include "ImageEngine/LutCubeLookups.hpp"

HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V = hn::Vec<D>>
HWY_INLINE V mixOf(D, V x, V y, V w) {
    return hn::Add(x, hn::Mul(hn::Sub(y, x), w));
}

// One vector of positions: r, g and b hold whole vectors.
template <class D>
HWY_INLINE void lookupVector(D d, float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT t,
                             int dg, int db, float top) {
    const hn::RebindToSigned<D> di;
    const auto zero = hn::Zero(d), highest = hn::Set(d, top);
    float* planes[3] = {r, g, b};
    const int strides[3] = {3, dg, db};
    hn::Vec<D> weight[3];
    auto base = hn::Zero(di);
    for (int c = 0; c < 3; ++c) {
        const auto position = hn::LoadU(d, planes[c]);
        auto cell = hn::Floor(position);
        cell = hn::IfThenElseZero(hn::IsFinite(cell), cell);
        cell = hn::Min(hn::Max(cell, zero), highest);
        weight[c] = hn::Sub(position, cell);
        base = hn::Add(base, hn::Mul(hn::ConvertTo(di, cell), hn::Set(di, strides[c])));
    }
    const int corners[8] = {0, 3, dg, dg + 3, db, db + 3, db + dg, db + dg + 3};
    for (int k = 0; k < 3; ++k) {
        hn::Vec<D> v[8];
        for (int q = 0; q < 8; ++q) v[q] = hn::GatherIndex(d, t, hn::Add(base, hn::Set(di, corners[q] + k)));
        const auto low = mixOf(d, mixOf(d, v[0], v[1], weight[0]), mixOf(d, v[2], v[3], weight[0]), weight[1]);
        const auto high = mixOf(d, mixOf(d, v[4], v[5], weight[0]), mixOf(d, v[6], v[7], weight[0]), weight[1]);
        hn::StoreU(mixOf(d, low, high, weight[2]), d, planes[k]);
    }
}

void CubeLookups(float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, int n, const float* HWY_RESTRICT table, int size,
                 float top) {
    const hn::ScalableTag<float> d;
    const int lanes = int(hn::Lanes(d));
    const int dg = 3 * size, db = 3 * size * size;
    int i = 0;
    for (; i + lanes <= n; i += lanes) lookupVector(d, r + i, g + i, b + i, table, dg, db, top);
    const int rest = n - i;
    if (rest <= 0 || rest >= lanes) return;
    // The tail goes through a whole vector of copies (positions 0 fill the unused lanes).
    HWY_ALIGN float tail[3][HWY_MAX_BYTES / sizeof(float)] = {};
    for (int k = 0; k < rest; ++k) {
        tail[0][k] = r[i + k];
        tail[1][k] = g[i + k];
        tail[2][k] = b[i + k];
    }
    lookupVector(d, tail[0], tail[1], tail[2], table, dg, db, top);
    for (int k = 0; k < rest; ++k) {
        r[i + k] = tail[0][k];
        g[i + k] = tail[1][k];
        b[i + k] = tail[2][k];
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

HWY_EXPORT(CubeLookups);

void cubeLookups(float* r, float* g, float* b, int n, const float* table, int size, float top) {
    HWY_DYNAMIC_DISPATCH(CubeLookups)(r, g, b, n, table, size, top);
}

}  // namespace kavri
#endif
