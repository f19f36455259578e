// Compiled once per vector width by Highway; the widest the processor has is chosen at run time.
// This file is compiled without contracting products and sums into fused multiply-adds, so that
// every width (and the narrow tail) rounds as the plain scalar arithmetic does.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "ImageEngine/LutCubeLookups.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstdint>

#include "ImageEngine/LutCubeLookups.hpp"

HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V = hn::Vec<D>>
HWY_INLINE V mixOf(D, V x, V y, V w) {
    return hn::Add(x, hn::Mul(hn::Sub(y, x), w));
}

// The cells and weights of one vector of positions: r, g and b hold whole vectors. `base` is the
// index in the table of each position's lowest corner.
template <class D>
HWY_INLINE void cellsOf(D d, const float* HWY_RESTRICT r, const float* HWY_RESTRICT g, const float* HWY_RESTRICT b, int dg, int db,
                        float top, hn::Vec<hn::RebindToSigned<D>>& base, hn::Vec<D> weight[3]) {
    const hn::RebindToSigned<D> di;
    const auto zero = hn::Zero(d), highest = hn::Set(d, top);
    const float* planes[3] = {r, g, b};
    const int strides[3] = {3, dg, db};
    base = hn::Zero(di);
    for (int c = 0; c < 3; ++c) {
        const auto position = hn::LoadU(d, planes[c]);
        auto cell = hn::Floor(position);
        cell = hn::IfThenElseZero(hn::IsFinite(cell), cell);
        cell = hn::Min(hn::Max(cell, zero), highest);
        weight[c] = hn::Sub(position, cell);
        base = hn::Add(base, hn::Mul(hn::ConvertTo(di, cell), hn::Set(di, strides[c])));
    }
}

// The mixed colours of a vector of pixels, four floats each (the fourth unused), back into the planes.
template <class D>
HWY_INLINE void storeMixed(D d, const float* HWY_RESTRICT mixed, float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b) {
    hn::Vec<D> outR, outG, outB, unused;
    hn::LoadInterleaved4(d, mixed, outR, outG, outB, unused);
    hn::StoreU(outR, d, r);
    hn::StoreU(outG, d, g);
    hn::StoreU(outB, d, b);
}

#if HWY_TARGET == HWY_SCALAR
// One vector of positions, each corner's channel gathered a vector at a time.
template <class D>
HWY_INLINE void lookupVector(D d, float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT t,
                             int dg, int db, float top) {
    const hn::RebindToSigned<D> di;
    hn::Vec<decltype(di)> base;
    hn::Vec<D> weight[3];
    cellsOf(d, r, g, b, dg, db, top, base, weight);
    float* planes[3] = {r, g, b};
    const int corners[8] = {0, 3, dg, dg + 3, db, db + 3, db + dg, db + dg + 3};
    for (int k = 0; k < 3; ++k) {
        hn::Vec<D> v[8];
        for (int q = 0; q < 8; ++q) v[q] = hn::GatherIndex(d, t, hn::Add(base, hn::Set(di, corners[q] + k)));
        const auto low = mixOf(d, mixOf(d, v[0], v[1], weight[0]), mixOf(d, v[2], v[3], weight[0]), weight[1]);
        const auto high = mixOf(d, mixOf(d, v[4], v[5], weight[0]), mixOf(d, v[6], v[7], weight[0]), weight[1]);
        hn::StoreU(mixOf(d, low, high, weight[2]), d, planes[k]);
    }
}
#elif HWY_TARGET == HWY_AVX2
// Lanes of a vector of 8 weights, each repeated over the half of a 256-bit vector that holds its
// pixel: pixels 2k and 2k + 1 side by side.
HWY_ALIGN constexpr std::int32_t kPixelPairLanes[4][8] = {
    {0, 0, 0, 0, 1, 1, 1, 1}, {2, 2, 2, 2, 3, 3, 3, 3}, {4, 4, 4, 4, 5, 5, 5, 5}, {6, 6, 6, 6, 7, 7, 7, 7}};

// As the form below, two pixels at a time: each half of a 256-bit vector holds one pixel's corner
// colour, loaded, mixed and stored exactly as that form does it, so each lane rounds the same.
template <class D>
HWY_INLINE void lookupVector(D d, float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT t,
                             int dg, int db, float top) {
    static_assert(hn::MaxLanes(D()) == 8, "eight lanes of 32 bits in a 256-bit vector");
    const hn::RebindToSigned<D> di;
    const hn::Half<D> d4;
    hn::Vec<decltype(di)> base;
    hn::Vec<D> weight[3];
    cellsOf(d, r, g, b, dg, db, top, base, weight);
    HWY_ALIGN std::int32_t bases[8];
    HWY_ALIGN float mixed[32];
    hn::Store(base, di, bases);
    const auto pair = [&](const float* first, const float* second) { return hn::Combine(d, hn::LoadU(d4, second), hn::LoadU(d4, first)); };
    for (int k = 0; k < 4; ++k) {
        const auto lanes = hn::SetTableIndices(d, kPixelPairLanes[k]);
        const auto w0 = hn::TableLookupLanes(weight[0], lanes), w1 = hn::TableLookupLanes(weight[1], lanes),
                   w2 = hn::TableLookupLanes(weight[2], lanes);
        const float* p = t + bases[2 * k];
        const float* P = t + bases[2 * k + 1];
        const auto low = mixOf(d, mixOf(d, pair(p, P), pair(p + 3, P + 3), w0), mixOf(d, pair(p + dg, P + dg), pair(p + dg + 3, P + dg + 3), w0), w1);
        const float* q = p + db - 1;
        const float* Q = P + db - 1;
        const auto high = mixOf(d, mixOf(d, pair(q, Q), pair(q + 3, Q + 3), w0), mixOf(d, pair(q + dg, Q + dg), pair(q + dg + 3, Q + dg + 3), w0), w1);
        hn::Store(mixOf(d, low, hn::Shuffle0321(high), w2), d, mixed + 8 * k);
    }
    storeMixed(d, mixed, r, g, b);
}
#else
// One vector of positions, a pixel at a time: each corner's colour is one 4-float load (gathers are
// slow on many processors, and the table is small enough to stay in cache), the three channels mix
// side by side with the pixel's weights, so each lane rounds as the gathered planes do. The
// corners of the lower blue layer are read from their red onwards, those of the upper layer from
// one float before it (the last colour of the table ends the table), so no load leaves the table.
template <class D>
HWY_INLINE void lookupVector(D d, float* HWY_RESTRICT r, float* HWY_RESTRICT g, float* HWY_RESTRICT b, const float* HWY_RESTRICT t,
                             int dg, int db, float top) {
    const hn::RebindToSigned<D> di;
    const hn::Full128<float> d4;
    constexpr int kMaxLanes = HWY_MAX_BYTES / sizeof(float);
    hn::Vec<decltype(di)> base;
    hn::Vec<D> weight[3];
    cellsOf(d, r, g, b, dg, db, top, base, weight);
    HWY_ALIGN std::int32_t bases[kMaxLanes];
    HWY_ALIGN float w[3][kMaxLanes];
    HWY_ALIGN float mixed[4 * kMaxLanes];
    hn::Store(base, di, bases);
    for (int c = 0; c < 3; ++c) hn::Store(weight[c], d, w[c]);
    const int lanes = int(hn::Lanes(d));
    for (int i = 0; i < lanes; ++i) {
        const float* p = t + bases[i];
        const auto w0 = hn::Set(d4, w[0][i]), w1 = hn::Set(d4, w[1][i]), w2 = hn::Set(d4, w[2][i]);
        const auto low = mixOf(d4, mixOf(d4, hn::LoadU(d4, p), hn::LoadU(d4, p + 3), w0),
                               mixOf(d4, hn::LoadU(d4, p + dg), hn::LoadU(d4, p + dg + 3), w0), w1);
        const float* q = p + db - 1;
        const auto high = mixOf(d4, mixOf(d4, hn::LoadU(d4, q), hn::LoadU(d4, q + 3), w0),
                                mixOf(d4, hn::LoadU(d4, q + dg), hn::LoadU(d4, q + dg + 3), w0), w1);
        hn::Store(mixOf(d4, low, hn::Shuffle0321(high), w2), d4, mixed + 4 * i);
    }
    storeMixed(d, mixed, r, g, b);
}
#endif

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
