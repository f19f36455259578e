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
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto opaque = hn::Set(du, 255u), low = hn::Set(du, 255u);
    const auto one = hn::Set(df, 1.0f);
    const auto m0 = hn::Set(df, m[0]), m1 = hn::Set(df, m[1]), m2 = hn::Set(df, m[2]);
    const auto m3 = hn::Set(df, m[3]), m4 = hn::Set(df, m[4]), m5 = hn::Set(df, m[5]);
    const auto m6 = hn::Set(df, m[6]), m7 = hn::Set(df, m[7]), m8 = hn::Set(df, m[8]);
    int i = 0;
    for (; i + n <= count; i += n) {
        // Rows and spans start on whole pixels, so the texels are read as 32-bit words.
        const auto px = hn::LoadU(du, reinterpret_cast<const std::uint32_t*>(bgra + 4 * i));
        float* o = &out[i].r;
        if (!hn::AllTrue(du, hn::Eq(hn::ShiftRight<24>(px), opaque))) {
            // Some texel here lets the picture below show: one at a time through the transfer.
            for (int k = 0; k < n; ++k) {
                const LinearTexel c = linearTexel(bgra + 4 * (i + k), decode, transfer);
                out[i + k] = {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                              m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
            }
            continue;
        }
        const auto r = hn::GatherIndex(df, decode, hn::BitCast(di, hn::And(hn::ShiftRight<16>(px), low)));
        const auto g = hn::GatherIndex(df, decode, hn::BitCast(di, hn::And(hn::ShiftRight<8>(px), low)));
        const auto b = hn::GatherIndex(df, decode, hn::BitCast(di, hn::And(px, low)));
        const auto outR = hn::Add(hn::Add(hn::Mul(m0, r), hn::Mul(m1, g)), hn::Mul(m2, b));
        const auto outG = hn::Add(hn::Add(hn::Mul(m3, r), hn::Mul(m4, g)), hn::Mul(m5, b));
        const auto outB = hn::Add(hn::Add(hn::Mul(m6, r), hn::Mul(m7, g)), hn::Mul(m8, b));
        hn::StoreInterleaved4(outR, outG, outB, one, df, o);
    }
    for (; i < count; ++i) {
        const LinearTexel c = linearTexel(bgra + 4 * i, decode, transfer);
        out[i] = {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                  m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a};
    }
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
