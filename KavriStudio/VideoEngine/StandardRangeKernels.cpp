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

void encodeSpan(const imaging::Color* pixels, int count, const float* m, const std::uint8_t* table, std::uint8_t* bgra) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), steps = hn::Set(df, float(kEncodeSteps)), half = hn::Set(df, 0.5f);
    const auto m0 = hn::Set(df, m[0]), m1 = hn::Set(df, m[1]), m2 = hn::Set(df, m[2]);
    const auto m3 = hn::Set(df, m[3]), m4 = hn::Set(df, m[4]), m5 = hn::Set(df, m[5]);
    const auto m6 = hn::Set(df, m[6]), m7 = hn::Set(df, m[7]), m8 = hn::Set(df, m[8]);
    const auto index = [&](decltype(zero) v) {
        return hn::ConvertTo(di, hn::Add(hn::Mul(hn::Min(hn::Max(v, zero), one), steps), half));
    };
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
        std::uint8_t* out = bgra + 4 * i;
        for (int j = 0; j < n; ++j, out += 4) {
            out[0] = table[ib[j]];
            out[1] = table[ig[j]];
            out[2] = table[ir[j]];
            out[3] = 255;
        }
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

}  // namespace kavri::videoengine::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri::videoengine {

HWY_EXPORT(decodeSpan);
HWY_EXPORT(encodeSpan);

void decodeStandardRangeSpan(const std::uint8_t* bgra, int count, const float* decode, imaging::TransferFunction transfer,
                             const float* matrix, imaging::Color* out) {
    HWY_DYNAMIC_DISPATCH(decodeSpan)(bgra, count, decode, transfer, matrix, out);
}

void encodeStandardRangeSpan(const imaging::Color* pixels, int count, const float* matrix, const std::uint8_t* table,
                             std::uint8_t* bgra) {
    HWY_DYNAMIC_DISPATCH(encodeSpan)(pixels, count, matrix, table, bgra);
}

}  // namespace kavri::videoengine
#endif  // HWY_ONCE
