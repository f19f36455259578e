// 4:2:0 Y'CbCr to RGB. The row loops are compiled once per vector width (SSE4, AVX2, AVX-512…)
// and the widest the processor runs is picked at the first call. Every lane does the same
// multiplies and adds in the same order as the one-pixel loops beside them (this file is built
// without contracting them into fused multiply-adds), so all widths give the same pixels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/AV/YuvToRgb.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/AV/YuvToRgb.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifndef KAVRI_YUV_TO_RGB_ROWS
#define KAVRI_YUV_TO_RGB_ROWS
namespace kavri::av::yuvrows {

// One row's chroma: the three rows of each chroma plane around it (above, at, below) weighted
// down to the row, then turned into what Cb and Cr add to R, G and B (white = 255).
struct ChromaRow {
    const void* cb[3];
    const void* cr[3];
    std::size_t count;  // chroma samples
    float w[3];         // weights of the rows above, at and below
    float mid;          // the zero of Cb and Cr
    float crR, cbG, crG, cbB;
    float* r;  // count values each
    float* g;
    float* b;
};

// Luma to 0…255: (Y' - offset) · scale, written in two forms that round a little differently;
// both are kept so that pictures stay exactly as they were.
struct LumaRow {
    const void* luma;
    const float* r;  // per pixel
    const float* g;
    const float* b;
    int width;
    int body;          // pixels from 0 that take the vector form; the rest take the plain form
    float scale;
    float offset;
    float scaledOffset;  // offset · scale - 0.5, the vector form's offset (its half rounds)
    std::uint8_t* out;   // BGRA
};

inline std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5f), 0, 255)); }

// The vector form for one pixel: truncated, then saturated to 0…255.
inline std::uint8_t truncatedByte(float v) { return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255)); }

}  // namespace kavri::av::yuvrows
#endif

HWY_BEFORE_NAMESPACE();
namespace kavri::av::yuvrows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

template <typename Sample>
void chromaTermsOf(const ChromaRow& a) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<Sample, decltype(df)> ds;
    const std::size_t n = hn::Lanes(df);
    const Sample* cb[3] = {static_cast<const Sample*>(a.cb[0]), static_cast<const Sample*>(a.cb[1]), static_cast<const Sample*>(a.cb[2])};
    const Sample* cr[3] = {static_cast<const Sample*>(a.cr[0]), static_cast<const Sample*>(a.cr[1]), static_cast<const Sample*>(a.cr[2])};
    const auto w0 = hn::Set(df, a.w[0]), w1 = hn::Set(df, a.w[1]), w2 = hn::Set(df, a.w[2]), mid = hn::Set(df, a.mid);
    const auto crR = hn::Set(df, a.crR), negCbG = hn::Set(df, -a.cbG), crG = hn::Set(df, a.crG), cbB = hn::Set(df, a.cbB);
    const auto load = [&](const Sample* p) { return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, p))); };
    const auto down = [&](const Sample* const* rows, std::size_t j) {
        return hn::Sub(hn::Add(hn::Add(hn::Mul(w0, load(rows[0] + j)), hn::Mul(w1, load(rows[1] + j))), hn::Mul(w2, load(rows[2] + j))), mid);
    };
    std::size_t j = 0;
    for (; j + n <= a.count; j += n) {
        const auto vb = down(cb, j), vr = down(cr, j);
        hn::StoreU(hn::Mul(crR, vr), df, a.r + j);
        hn::StoreU(hn::Sub(hn::Mul(negCbG, vb), hn::Mul(crG, vr)), df, a.g + j);
        hn::StoreU(hn::Mul(cbB, vb), df, a.b + j);
    }
    for (; j < a.count; ++j) {
        const auto one = [&](const Sample* const* rows) {
            return a.w[0] * static_cast<float>(rows[0][j]) + a.w[1] * static_cast<float>(rows[1][j]) +
                   a.w[2] * static_cast<float>(rows[2][j]) - a.mid;
        };
        const float vb = one(cb), vr = one(cr);
        a.r[j] = a.crR * vr;
        a.g[j] = -a.cbG * vb - a.crG * vr;
        a.b[j] = a.cbB * vb;
    }
}

void chromaTerms8(const ChromaRow& a) { chromaTermsOf<std::uint8_t>(a); }
void chromaTerms16(const ChromaRow& a) { chromaTermsOf<std::uint16_t>(a); }

// `padded` holds `count` chroma values with one of padding at each end; `out` gets 2 · count
// values, the even and odd luma samples each chroma sample spans.
void chromaAcross(const float* padded, float* out, std::size_t count, const float* even, const float* odd) {
    const hn::ScalableTag<float> df;
    const std::size_t n = hn::Lanes(df);
    const auto e0 = hn::Set(df, even[0]), e1 = hn::Set(df, even[1]), e2 = hn::Set(df, even[2]);
    const auto o0 = hn::Set(df, odd[0]), o1 = hn::Set(df, odd[1]), o2 = hn::Set(df, odd[2]);
    std::size_t j = 0;
    for (; j + n <= count; j += n) {
        const auto p0 = hn::LoadU(df, padded + j), p1 = hn::LoadU(df, padded + j + 1), p2 = hn::LoadU(df, padded + j + 2);
        const auto ev = hn::Add(hn::Add(hn::Mul(e0, p0), hn::Mul(e1, p1)), hn::Mul(e2, p2));
        const auto od = hn::Add(hn::Add(hn::Mul(o0, p0), hn::Mul(o1, p1)), hn::Mul(o2, p2));
        hn::StoreInterleaved2(ev, od, df, out + 2 * j);
    }
    for (; j < count; ++j) {
        out[2 * j] = even[0] * padded[j] + even[1] * padded[j + 1] + even[2] * padded[j + 2];
        out[2 * j + 1] = odd[0] * padded[j] + odd[1] * padded[j + 1] + odd[2] * padded[j + 2];
    }
}

template <typename Sample>
void storeBGRAOf(const LumaRow& a) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const hn::Rebind<Sample, decltype(df)> ds;
    const std::size_t n = hn::Lanes(df);
    const Sample* lum = static_cast<const Sample*>(a.luma);
    const auto scale = hn::Set(df, a.scale), offset = hn::Set(df, a.scaledOffset);
    const auto zero = hn::Zero(di), top = hn::Set(di, 255);
    const auto opaque = hn::Set(du, 0xFF000000u);
    const auto body = static_cast<std::size_t>(a.body);
    const auto byteOf = [&](decltype(offset) v) { return hn::BitCast(du, hn::Min(hn::Max(hn::ConvertTo(di, v), zero), top)); };
    std::size_t x = 0;
    for (; x + n <= body; x += n) {
        const auto l = hn::Sub(hn::Mul(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, lum + x))), scale), offset);
        const auto b = byteOf(hn::Add(l, hn::LoadU(df, a.b + x)));
        const auto g = byteOf(hn::Add(l, hn::LoadU(df, a.g + x)));
        const auto r = byteOf(hn::Add(l, hn::LoadU(df, a.r + x)));
        const auto bgra = hn::Or(hn::Or(b, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(r), opaque));
        hn::StoreU(bgra, du, reinterpret_cast<std::uint32_t*>(a.out + 4 * x));  // rows start on whole pixels
    }
    for (; x < body; ++x) {
        const float l = static_cast<float>(lum[x]) * a.scale - a.scaledOffset;
        a.out[4 * x] = truncatedByte(l + a.b[x]);
        a.out[4 * x + 1] = truncatedByte(l + a.g[x]);
        a.out[4 * x + 2] = truncatedByte(l + a.r[x]);
        a.out[4 * x + 3] = 255;
    }
    for (; x < static_cast<std::size_t>(a.width); ++x) {
        const float l = (static_cast<float>(lum[x]) - a.offset) * a.scale;
        a.out[4 * x] = toByte(l + a.b[x]);
        a.out[4 * x + 1] = toByte(l + a.g[x]);
        a.out[4 * x + 2] = toByte(l + a.r[x]);
        a.out[4 * x + 3] = 255;
    }
}

void storeBGRA8(const LumaRow& a) { storeBGRAOf<std::uint8_t>(a); }
void storeBGRA16(const LumaRow& a) { storeBGRAOf<std::uint16_t>(a); }

}  // namespace kavri::av::yuvrows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <vector>

namespace kavri::av {
namespace yuvrows {

HWY_EXPORT(chromaTerms8);
HWY_EXPORT(chromaTerms16);
HWY_EXPORT(chromaAcross);
HWY_EXPORT(storeBGRA8);
HWY_EXPORT(storeBGRA16);

namespace {

// The weights of the chroma samples before, at and after chroma sample j for the two luma
// samples it spans (2j and 2j + 1), along one axis, for a siting offset of 0 (co-sited), 0.5
// (centred) or 1: linear interpolation between the two nearest chroma samples.
struct ChromaTaps {
    float even[3], odd[3];
};

ChromaTaps chromaTaps(float siting) {
    // Luma 2j + p sits at chroma j + (p - siting) / 2.
    ChromaTaps t{};
    for (int p = 0; p < 2; ++p) {
        float* w = p == 0 ? t.even : t.odd;
        const float c = (static_cast<float>(p) - siting) / 2;  // in (-0.5, 0.5]
        if (c < 0) w[0] = -c, w[1] = 1 + c;
        else w[1] = 1 - c, w[2] = c;
    }
    return t;
}

template <typename Sample>
void storeHalf(const LumaRow& a) {
    auto* p = reinterpret_cast<std::uint16_t*>(a.out);
    const auto* lum = static_cast<const Sample*>(a.luma);
    const std::uint16_t one = floatToHalf(1.0f);
    auto unit = [](float v) { return floatToHalf(std::clamp(v / 255.0f, 0.0f, 1.0f)); };
    for (int x = 0; x < a.width; ++x) {
        const float l = (static_cast<float>(lum[x]) - a.offset) * a.scale;
        p[4 * x] = unit(l + a.r[x]);
        p[4 * x + 1] = unit(l + a.g[x]);
        p[4 * x + 2] = unit(l + a.b[x]);
        p[4 * x + 3] = one;
    }
}

}  // namespace
}  // namespace yuvrows

void yuv420ToRGB(const Yuv420Planes& planes, const YuvSignal& signal, PixelBuffer& out) {
    using namespace yuvrows;
    // R = Y + (2 - 2Kr)·Cr, B = Y + (2 - 2Kb)·Cb, G from the rest.
    const float kr = signal.kr, kb = signal.kb, kg = 1 - kr - kb;
    const bool fullRange = signal.fullRange;
    const float unit = static_cast<float>(1 << (planes.depth - 8));
    const float cScale = 255.0f / ((fullRange ? 255.0f : 224.0f) * unit);
    const float mid = 128.0f * unit;
    const float crR = (2 - 2 * kr) * cScale, cbG = 2 * kb * (1 - kb) / kg * cScale, crG = 2 * kr * (1 - kr) / kg * cScale;
    const float cbB = (2 - 2 * kb) * cScale;
    const float lumaScale = 255.0f / ((fullRange ? 255.0f : 219.0f) * unit), lumaOffset = fullRange ? 0.0f : 16.0f * unit;
    const float scaledOffset = lumaOffset * lumaScale - 0.5f;
    const bool half = out.format() == PixelFormat::rgbaHalf;
    const int width = out.width(), height = out.height();
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const ChromaTaps across = chromaTaps(signal.chromaX), down = chromaTaps(signal.chromaY);
    auto planeRow = [&](int plane, int row) -> const void* {
        return planes.data[plane] + static_cast<std::ptrdiff_t>(std::clamp(row, 0, chromaHeight - 1)) * planes.stride[plane];
    };
    auto* const terms = planes.wide ? HWY_DYNAMIC_DISPATCH(chromaTerms16) : HWY_DYNAMIC_DISPATCH(chromaTerms8);
    auto* const store = planes.wide ? HWY_DYNAMIC_DISPATCH(storeBGRA16) : HWY_DYNAMIC_DISPATCH(storeBGRA8);
    auto* const spread = HWY_DYNAMIC_DISPATCH(chromaAcross);
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        const std::size_t cw = static_cast<std::size_t>(chromaWidth);
        // Chroma rows carry one sample of padding at each end, so the taps never leave the row.
        std::vector<float> chroma[3], full[3];
        for (int c = 0; c < 3; ++c) chroma[c].resize(cw + 2), full[c].resize(2 * cw);
        for (int y = rows.begin(); y < rows.end(); ++y) {
            const float* wy = (y & 1) ? down.odd : down.even;
            const int row = y / 2;
            const ChromaRow chromaRow{{planeRow(1, row - 1), planeRow(1, row), planeRow(1, row + 1)},
                                      {planeRow(2, row - 1), planeRow(2, row), planeRow(2, row + 1)},
                                      cw,
                                      {wy[0], wy[1], wy[2]},
                                      mid,
                                      crR,
                                      cbG,
                                      crG,
                                      cbB,
                                      chroma[0].data() + 1,
                                      chroma[1].data() + 1,
                                      chroma[2].data() + 1};
            terms(chromaRow);
            for (int c = 0; c < 3; ++c) {
                chroma[c][0] = chroma[c][1];
                chroma[c][cw + 1] = chroma[c][cw];
                spread(chroma[c].data(), full[c].data(), cw, across.even, across.odd);
            }
            const std::uint8_t* lum = planes.data[0] + static_cast<std::ptrdiff_t>(y) * planes.stride[0];
            // Whole groups of eight pixels from the left round in the vector form, the last few in the
            // plain one, as they always have.
            LumaRow lumaRow{lum,        full[0].data(), full[1].data(), full[2].data(), width, width / 8 * 8,
                            lumaScale,  lumaOffset,     scaledOffset,   out.row(0, y)};
            if (!half) store(lumaRow);
            else if (planes.wide) storeHalf<std::uint16_t>(lumaRow);
            else storeHalf<std::uint8_t>(lumaRow);
        }
    });
}

}  // namespace kavri::av
#endif  // HWY_ONCE
