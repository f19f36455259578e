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

// One row straight from its chroma terms to BGRA: the terms spread across (as chromaAcross
// does) a few vectors at a time, each group stored and read back while it is in the first-level
// cache, instead of through three full rows of spread values.
struct TermsRow {
    const float* terms[3];  // padded R, G and B terms (see chromaAcross)
    float even[3], odd[3];
    LumaRow luma;           // its r, g and b go unused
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
    // A row weighted 0 adds exactly +0 (samples are never negative), so it is left unread: the
    // sum is the same to the bit.
    const bool lastUnweighted = a.w[2] == 0, firstUnweighted = !lastUnweighted && a.w[0] == 0;
    const auto down = [&](const Sample* const* rows, std::size_t j) {
        if (lastUnweighted) return hn::Sub(hn::Add(hn::Mul(w0, load(rows[0] + j)), hn::Mul(w1, load(rows[1] + j))), mid);
        if (firstUnweighted) return hn::Sub(hn::Add(hn::Mul(w1, load(rows[1] + j)), hn::Mul(w2, load(rows[2] + j))), mid);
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
void spreadAndStoreBGRAOf(const TermsRow& t) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const hn::Rebind<Sample, decltype(df)> ds;
    const std::size_t n = hn::Lanes(df);
    const LumaRow& a = t.luma;
    const Sample* lum = static_cast<const Sample*>(a.luma);
    const auto scale = hn::Set(df, a.scale), offset = hn::Set(df, a.scaledOffset);
    const auto zero = hn::Zero(di), top = hn::Set(di, 255);
    const auto opaque = hn::Set(du, 0xFF000000u);
    const auto e0 = hn::Set(df, t.even[0]), e1 = hn::Set(df, t.even[1]), e2 = hn::Set(df, t.even[2]);
    const auto o0 = hn::Set(df, t.odd[0]), o1 = hn::Set(df, t.odd[1]), o2 = hn::Set(df, t.odd[2]);
    const auto body = static_cast<std::size_t>(a.body);
    const auto byteOf = [&](decltype(offset) v) { return hn::BitCast(du, hn::Min(hn::Max(hn::ConvertTo(di, v), zero), top)); };
    // A tap weighted 0 changes a sum only in the sign of a zero, which no byte shows, so it is
    // left out; a lone tap of 1 is a copy.
    enum class Form { copy, firstTwo, lastTwo, all };
    const auto formOf = [](const float* w) {
        if (w[0] == 0 && w[1] == 1 && w[2] == 0) return Form::copy;
        if (w[2] == 0) return Form::firstTwo;
        return w[0] == 0 ? Form::lastTwo : Form::all;
    };
    const Form evenForm = formOf(t.even), oddForm = formOf(t.odd);
    const auto tapsOf = [](Form form, auto w0, auto w1, auto w2, auto p0, auto p1, auto p2) {
        switch (form) {
        case Form::copy: return p1;
        case Form::firstTwo: return hn::Add(hn::Mul(w0, p0), hn::Mul(w1, p1));
        case Form::lastTwo: return hn::Add(hn::Mul(w1, p1), hn::Mul(w2, p2));
        case Form::all: break;
        }
        return hn::Add(hn::Add(hn::Mul(w0, p0), hn::Mul(w1, p1)), hn::Mul(w2, p2));
    };
    // Two vectors of pixels per step: one vector of chroma samples spread to both.
    HWY_ALIGN float spread[3][2 * HWY_MAX_BYTES / sizeof(float)];
    std::size_t x = 0;
    for (; x + 2 * n <= body; x += 2 * n) {
        const std::size_t j = x / 2;
        for (int c = 0; c < 3; ++c) {
            const float* p = t.terms[c];
            const auto p0 = hn::LoadU(df, p + j), p1 = hn::LoadU(df, p + j + 1), p2 = hn::LoadU(df, p + j + 2);
            hn::StoreInterleaved2(tapsOf(evenForm, e0, e1, e2, p0, p1, p2), tapsOf(oddForm, o0, o1, o2, p0, p1, p2), df, spread[c]);
        }
        for (std::size_t half = 0; half < 2; ++half) {
            const std::size_t at = x + half * n;
            const auto l = hn::Sub(hn::Mul(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, lum + at))), scale), offset);
            const auto r = byteOf(hn::Add(l, hn::Load(df, spread[0] + half * n)));
            const auto g = byteOf(hn::Add(l, hn::Load(df, spread[1] + half * n)));
            const auto b = byteOf(hn::Add(l, hn::Load(df, spread[2] + half * n)));
            const auto bgra = hn::Or(hn::Or(b, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(r), opaque));
            hn::StoreU(bgra, du, reinterpret_cast<std::uint32_t*>(a.out + 4 * at));
        }
    }
    const auto across = [&](int c, std::size_t px) {
        const float* p = t.terms[c] + px / 2;
        const float* w = (px & 1) ? t.odd : t.even;
        return w[0] * p[0] + w[1] * p[1] + w[2] * p[2];
    };
    for (; x < body; ++x) {
        const float l = static_cast<float>(lum[x]) * a.scale - a.scaledOffset;
        a.out[4 * x] = truncatedByte(l + across(2, x));
        a.out[4 * x + 1] = truncatedByte(l + across(1, x));
        a.out[4 * x + 2] = truncatedByte(l + across(0, x));
        a.out[4 * x + 3] = 255;
    }
    for (; x < static_cast<std::size_t>(a.width); ++x) {
        const float l = (static_cast<float>(lum[x]) - a.offset) * a.scale;
        a.out[4 * x] = toByte(l + across(2, x));
        a.out[4 * x + 1] = toByte(l + across(1, x));
        a.out[4 * x + 2] = toByte(l + across(0, x));
        a.out[4 * x + 3] = 255;
    }
}

void spreadAndStoreBGRA8(const TermsRow& t) { spreadAndStoreBGRAOf<std::uint8_t>(t); }
void spreadAndStoreBGRA16(const TermsRow& t) { spreadAndStoreBGRAOf<std::uint16_t>(t); }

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
HWY_EXPORT(spreadAndStoreBGRA8);
HWY_EXPORT(spreadAndStoreBGRA16);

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
    auto* const store = planes.wide ? HWY_DYNAMIC_DISPATCH(spreadAndStoreBGRA16) : HWY_DYNAMIC_DISPATCH(spreadAndStoreBGRA8);
    auto* const spread = HWY_DYNAMIC_DISPATCH(chromaAcross);
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        const std::size_t cw = static_cast<std::size_t>(chromaWidth);
        // Chroma rows carry one sample of padding at each end, so the taps never leave the row.
        std::vector<float> chroma[3], full[3];
        for (int c = 0; c < 3; ++c) chroma[c].resize(cw + 2), full[c].resize(half ? 2 * cw : 0);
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
                if (half) spread(chroma[c].data(), full[c].data(), cw, across.even, across.odd);
            }
            const std::uint8_t* lum = planes.data[0] + static_cast<std::ptrdiff_t>(y) * planes.stride[0];
            // Whole groups of eight pixels from the left round in the vector form, the last few in the
            // plain one, as they always have.
            LumaRow lumaRow{lum,        full[0].data(), full[1].data(), full[2].data(), width, width / 8 * 8,
                            lumaScale,  lumaOffset,     scaledOffset,   out.row(0, y)};
            if (!half) {
                store(TermsRow{{chroma[0].data(), chroma[1].data(), chroma[2].data()},
                               {across.even[0], across.even[1], across.even[2]},
                               {across.odd[0], across.odd[1], across.odd[2]},
                               lumaRow});
            } else if (planes.wide) {
                storeHalf<std::uint16_t>(lumaRow);
            } else {
                storeHalf<std::uint8_t>(lumaRow);
            }
        }
    });
}

}  // namespace kavri::av
#endif  // HWY_ONCE
