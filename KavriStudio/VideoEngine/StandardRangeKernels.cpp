// Compiled once per vector width (SSE4, AVX2, AVX-512…), the widest the processor runs picked at
// the first call; built without fused multiply-adds so that every width gives the same pixels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VideoEngine/StandardRangeKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "VideoEngine/StandardRangeKernels.hpp"

HWY_BEFORE_NAMESPACE();
namespace kavri::videoengine::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void decodeSpan(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                const float* m, imaging::Color* out) {
    // One pixel per 128-bit vector, its channels in the lanes: the three table values are
    // broadcast and weighted by the matrix's columns, so each lane sums m[3k]·r + m[3k+1]·g + m[3k+2]·b
    // in that order, as the one-pixel form does. Table reads are plain loads (gathers are slow on
    // some processors and this is the frame's first read).
#if HWY_TARGET == HWY_SCALAR
    for (int i = 0; i < count; ++i) {
        const LinearTexel c = linearTexel(bgra + 4 * i, decode, transfer);
        out[i] = {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                  m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
    }
#else
    const hn::Full128<float> d;
    HWY_ALIGN const float column0[4] = {m[0], m[3], m[6], 0}, column1[4] = {m[1], m[4], m[7], 0},
                          column2[4] = {m[2], m[5], m[8], 0};
    const auto c0 = hn::Load(d, column0), c1 = hn::Load(d, column1), c2 = hn::Load(d, column2);
    const auto colour = hn::FirstN(d, 3);
    const auto one = hn::Set(d, 1.0f);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = bgra + 4 * i;
        if (p[3] != 255) {
            // A texel that lets the picture below show goes through the transfer itself.
            const LinearTexel c = linearTexel(p, decode, transfer);
            out[i] = {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                      m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
            continue;
        }
        const auto r = hn::Set(d, decode[p[2]]), g = hn::Set(d, decode[p[1]]), b = hn::Set(d, decode[p[0]]);
        const auto v = hn::Add(hn::Add(hn::Mul(c0, r), hn::Mul(c1, g)), hn::Mul(c2, b));
        hn::StoreU(hn::IfThenElse(colour, v, one), d, &out[i].r);
    }
#endif
}

// The encoding table's indices of linear values in lanes, as encodedByte computes them.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> encodingIndices(D df, hn::Vec<D> v) {
    const auto clamped = hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 1.0f));
    return hn::ConvertTo(hn::RebindToSigned<D>(), hn::Add(hn::Mul(clamped, hn::Set(df, float(kEncodeSteps))), hn::Set(df, 0.5f)));
}

// n opaque BGRA pixels from the table's bytes at the blue, green and red indices. The table is
// read lane by lane (see decodeLanes).
HWY_INLINE void storeEncodedPixels(const std::int32_t* ib, const std::int32_t* ig, const std::int32_t* ir, int n,
                                   const std::uint8_t* table, std::uint8_t* out) {
    for (int e = 0; e < n; ++e, out += 4) {
        out[0] = table[ib[e]];
        out[1] = table[ig[e]];
        out[2] = table[ir[e]];
        out[3] = 255;
    }
}

void encodeSpan(const imaging::Color* pixels, int count, const float* m, const std::uint8_t* table, std::uint8_t* bgra) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f);
    const auto m0 = hn::Set(df, m[0]), m1 = hn::Set(df, m[1]), m2 = hn::Set(df, m[2]);
    const auto m3 = hn::Set(df, m[3]), m4 = hn::Set(df, m[4]), m5 = hn::Set(df, m[5]);
    const auto m6 = hn::Set(df, m[6]), m7 = hn::Set(df, m[7]), m8 = hn::Set(df, m[8]);
    const auto index = [&](decltype(zero) v) { return encodingIndices(df, v); };
    HWY_ALIGN std::int32_t ib[hn::MaxLanes(di)], ig[hn::MaxLanes(di)], ir[hn::MaxLanes(di)];
    int i = 0;
    for (; i + n <= count; i += n) {
        hn::Vec<decltype(df)> cr, cg, cb, ca;
        hn::LoadInterleaved4(df, &pixels[i].r, cr, cg, cb, ca);
        const auto k = hn::IfThenElseZero(hn::Gt(ca, zero), hn::Div(one, ca));
        const auto r = hn::Mul(cr, k), g = hn::Mul(cg, k), b = hn::Mul(cb, k);
        hn::Store(index(hn::Add(hn::Add(hn::Mul(m6, r), hn::Mul(m7, g)), hn::Mul(m8, b))), di, ib);
        hn::Store(index(hn::Add(hn::Add(hn::Mul(m3, r), hn::Mul(m4, g)), hn::Mul(m5, b))), di, ig);
        hn::Store(index(hn::Add(hn::Add(hn::Mul(m0, r), hn::Mul(m1, g)), hn::Mul(m2, b))), di, ir);
        storeEncodedPixels(ib, ig, ir, n, table, bgra + 4 * i);
    }
    for (std::uint8_t* out = bgra + 4 * i; i < count; ++i, out += 4) {
        const imaging::Color c = pixels[i];
        const float k = c.a > 0 ? 1 / c.a : 0;
        const float r = c.r * k, g = c.g * k, b = c.b * k;
        out[0] = encodedByte(table, m[6] * r + m[7] * g + m[8] * b);
        out[1] = encodedByte(table, m[3] * r + m[4] * g + m[5] * b);
        out[2] = encodedByte(table, m[0] * r + m[1] * g + m[2] * b);
        out[3] = 255;
    }
}

#if HWY_TARGET != HWY_SCALAR
using FloatLanes = hn::ScalableTag<float>;
using WordLanes = hn::RebindToUnsigned<FloatLanes>;
using IndexLanes = hn::RebindToSigned<FloatLanes>;

// Whether every texel of the BGRA words is opaque.
HWY_INLINE bool allOpaque(hn::Vec<WordLanes> texels) {
    const WordLanes du;
    return hn::AllTrue(du, hn::Eq(hn::ShiftRight<24>(texels), hn::Set(du, 0xffu)));
}

// The lane-count BGRA words at `texels` through the decoding table, into three planes of lanes:
// red, green and blue. The table is read with plain loads, lane by lane: a gather of eight lanes
// takes longer on some processors (AMD's among them) than the eight loads it stands for.
HWY_INLINE void decodeLanes(const std::uint32_t* texels, int n, const float* decode, float* r, float* g, float* b) {
    for (int e = 0; e < n; ++e) {
        const std::uint32_t t = texels[e];
        r[e] = decode[(t >> 16) & 0xffu];
        g[e] = decode[(t >> 8) & 0xffu];
        b[e] = decode[t & 0xffu];
    }
}

// Premultiplied values `s` at `opacity` over the plane's lanes from `plane` on, as blendLinear does.
HWY_INLINE void blendLanes(float* plane, hn::Vec<FloatLanes> s, hn::Vec<FloatLanes> opacity, hn::Vec<FloatLanes> keep) {
    const FloatLanes df;
    hn::StoreU(hn::Add(hn::Mul(s, opacity), hn::Mul(hn::LoadU(df, plane), keep)), df, plane);
}
#endif

void blendTexels(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                 float opacity, float* r, float* g, float* b) {
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    // Opaque texels (all of a decoded movie) take their channels from the table in lanes; a group
    // with any other texel goes through the one-pixel form.
    const FloatLanes df;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto op = hn::Set(df, opacity), keep = hn::Set(df, 1.0f - 1.0f * opacity);
    for (; i + n <= count; i += n) {
        const auto* words = reinterpret_cast<const std::uint32_t*>(bgra + 4 * i);
        const auto p = hn::LoadU(WordLanes(), words);
        if (!allOpaque(p)) {
            for (int k = i; k < i + n; ++k) blendLinear(r[k], g[k], b[k], linearTexel(bgra + 4 * k, decode, transfer), opacity);
            continue;
        }
        HWY_ALIGN float planes[3][hn::MaxLanes(df)];
        decodeLanes(words, n, decode, planes[0], planes[1], planes[2]);
        blendLanes(r + i, hn::Load(df, planes[0]), op, keep);
        blendLanes(g + i, hn::Load(df, planes[1]), op, keep);
        blendLanes(b + i, hn::Load(df, planes[2]), op, keep);
    }
#endif
    for (; i < count; ++i) blendLinear(r[i], g[i], b[i], linearTexel(bgra + 4 * i, decode, transfer), opacity);
}

void blendSamples(const std::uint8_t* upper, const std::uint8_t* lower, int width, const int* columns,
                  const float* columnWeights, float ty, int count, const float* decode, imaging::TransferFunction transfer,
                  float opacity, float* r, float* g, float* b) {
    const auto onePixel = [&](int k) {
        const int i = columns[k];
        if (i < -1 || i >= width) return;
        blendLinear(r[k], g[k], b[k], bilinearSample(upper, lower, width, i, columnWeights[k], ty, decode, transfer), opacity);
    };
    int k = 0;
#if HWY_TARGET != HWY_SCALAR
    // Where both rows are there and both columns inside, the four texels of each pixel are read
    // lane by lane (see decodeLanes) and weighed in lanes, in the one-pixel form's order (the
    // opaque texels' alpha of 1 included).
    if (upper && lower) {
        const FloatLanes df;
        const IndexLanes di;
        const int n = static_cast<int>(hn::Lanes(df));
        const auto one = hn::Set(df, 1.0f), op = hn::Set(df, opacity);
        const auto down = hn::Set(df, ty), up = hn::Set(df, 1 - ty);
        const auto first = hn::Zero(di), last = hn::Set(di, width - 2);
        const auto* upperTexels = reinterpret_cast<const std::uint32_t*>(upper);
        const auto* lowerTexels = reinterpret_cast<const std::uint32_t*>(lower);
        for (; k + n <= count; k += n) {
            const auto left = hn::LoadU(di, columns + k);
            if (!hn::AllFalse(di, hn::Or(hn::Lt(left, first), hn::Gt(left, last)))) {
                for (int e = k; e < k + n; ++e) onePixel(e);
                continue;
            }
            // The texels left and right in the upper row, then in the lower one.
            HWY_ALIGN std::uint32_t texels[4][hn::MaxLanes(df)];
            std::uint32_t every = 0xffffffffu;
            for (int e = 0; e < n; ++e) {
                const int i = columns[k + e];
                texels[0][e] = upperTexels[i], texels[1][e] = upperTexels[i + 1];
                texels[2][e] = lowerTexels[i], texels[3][e] = lowerTexels[i + 1];
                every &= texels[0][e] & texels[1][e] & texels[2][e] & texels[3][e];
            }
            if ((every >> 24) != 0xffu) {
                for (int e = k; e < k + n; ++e) onePixel(e);
                continue;
            }
            HWY_ALIGN float channels[4][3][hn::MaxLanes(df)];
            for (int q = 0; q < 4; ++q) decodeLanes(texels[q], n, decode, channels[q][0], channels[q][1], channels[q][2]);
            const auto tx = hn::LoadU(df, columnWeights + k);
            const auto away = hn::Sub(one, tx);
            const auto weigh = [&](auto c00, auto c10, auto c01, auto c11) {
                return hn::Add(hn::Mul(hn::Add(hn::Mul(c00, away), hn::Mul(c10, tx)), up),
                               hn::Mul(hn::Add(hn::Mul(c01, away), hn::Mul(c11, tx)), down));
            };
            const auto alpha = weigh(one, one, one, one);
            const auto keep = hn::Sub(one, hn::Mul(alpha, op));
            const auto blendInto = [&](float* plane, int c) {
                blendLanes(plane + k,
                           weigh(hn::Load(df, channels[0][c]), hn::Load(df, channels[1][c]), hn::Load(df, channels[2][c]),
                                 hn::Load(df, channels[3][c])),
                           op, keep);
            };
            blendInto(r, 0);
            blendInto(g, 1);
            blendInto(b, 2);
        }
    }
#endif
    for (; k < count; ++k) onePixel(k);
}

void copyTexels(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                const std::uint8_t* codes, bool keepsCodes, const std::uint8_t* table, std::uint8_t* out) {
    const auto onePixel = [&](int k) {
        const std::uint8_t* p = bgra + 4 * k;
        std::uint8_t* o = out + 4 * k;
        if (p[3] == 255) {
            o[0] = codes[p[0]], o[1] = codes[p[1]], o[2] = codes[p[2]];
        } else {
            float r = 0, g = 0, b = 0;
            blendLinear(r, g, b, linearTexel(p, decode, transfer), 1.0f);
            o[0] = encodedByte(table, b), o[1] = encodedByte(table, g), o[2] = encodedByte(table, r);
        }
        o[3] = 255;
    };
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    // Where every code comes back as itself, opaque texels are the pixels.
    if (keepsCodes) {
        const WordLanes du;
        const int n = static_cast<int>(hn::Lanes(du));
        for (; i + n <= count; i += n) {
            const auto p = hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(bgra + 4 * i));
            if (allOpaque(p)) hn::StoreU(p, du, reinterpret_cast<std::uint32_t*>(out + 4 * i));
            else for (int k = i; k < i + n; ++k) onePixel(k);
        }
    }
#endif
    for (; i < count; ++i) onePixel(i);
}

void encodeRow(const float* r, const float* g, const float* b, int count, const std::uint8_t* table, std::uint8_t* bgra) {
    int i = 0;
#if HWY_TARGET != HWY_SCALAR
    // The table indices in lanes, the table read lane by lane (see storeEncodedPixels).
    const FloatLanes df;
    const IndexLanes di;
    const int n = static_cast<int>(hn::Lanes(df));
    HWY_ALIGN std::int32_t indices[3][hn::MaxLanes(di)];
    const auto index = [&](const float* plane, std::int32_t* out) { hn::Store(encodingIndices(df, hn::LoadU(df, plane + i)), di, out); };
    for (; i + n <= count; i += n) {
        index(b, indices[0]);
        index(g, indices[1]);
        index(r, indices[2]);
        storeEncodedPixels(indices[0], indices[1], indices[2], n, table, bgra + 4 * i);
    }
#endif
    for (std::uint8_t* out = bgra + 4 * i; i < count; ++i, out += 4) {
        out[0] = encodedByte(table, b[i]);
        out[1] = encodedByte(table, g[i]);
        out[2] = encodedByte(table, r[i]);
        out[3] = 255;
    }
}

}  // namespace kavri::videoengine::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri::videoengine {

HWY_EXPORT(decodeSpan);
HWY_EXPORT(encodeSpan);
HWY_EXPORT(blendTexels);
HWY_EXPORT(blendSamples);
HWY_EXPORT(encodeRow);
HWY_EXPORT(copyTexels);

void decodeStandardRangeSpan(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const float* matrix, imaging::Color* out) {
    HWY_DYNAMIC_DISPATCH(decodeSpan)(bgra, count, decode, transfer, matrix, out);
}

void encodeStandardRangeSpan(const imaging::Color* pixels, int count, const float* matrix, const std::uint8_t* table,
                             std::uint8_t* bgra) {
    HWY_DYNAMIC_DISPATCH(encodeSpan)(pixels, count, matrix, table, bgra);
}

void blendStandardRangeTexels(const std::uint8_t* bgra, int count, const float* decode,
                              imaging::TransferFunction transfer, float opacity, float* r, float* g, float* b) {
    HWY_DYNAMIC_DISPATCH(blendTexels)(bgra, count, decode, transfer, opacity, r, g, b);
}

void blendStandardRangeSamples(const std::uint8_t* upper, const std::uint8_t* lower, int width, const int* columns,
                               const float* columnWeights, float ty, int count, const float* decode,
                               imaging::TransferFunction transfer, float opacity, float* r, float* g, float* b) {
    HWY_DYNAMIC_DISPATCH(blendSamples)(upper, lower, width, columns, columnWeights, ty, count, decode, transfer, opacity, r,
                                       g, b);
}

void encodeStandardRangeRow(const float* r, const float* g, const float* b, int count, const std::uint8_t* table,
                            std::uint8_t* bgra) {
    HWY_DYNAMIC_DISPATCH(encodeRow)(r, g, b, count, table, bgra);
}

void copyStandardRangeTexels(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const std::uint8_t* codes, bool keepsCodes, const std::uint8_t* table, std::uint8_t* out) {
    HWY_DYNAMIC_DISPATCH(copyTexels)(bgra, count, decode, transfer, codes, keepsCodes, table, out);
}

}  // namespace kavri::videoengine
#endif  // HWY_ONCE
