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

// One row straight from its chroma terms to BGRA, the terms weighted across (as chromaAcross
// does) one vector of chroma samples at a time and never stored at the full width.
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

// Which of the three chroma rows a row's weights use. A row weighted 0 adds exactly +0 (samples
// are never negative), so it is left unread: the sum is the same to the bit.
enum class Rows { firstTwo, lastTwo, all };

// The three chroma rows' samples weighted down to one luma row, less the zero of Cb and Cr.
template <Rows rows, class V>
HWY_INLINE V weightedDown(V w0, V w1, V w2, V r0, V r1, V r2, V mid) {
    if constexpr (rows == Rows::firstTwo) return hn::Sub(hn::Add(hn::Mul(w0, r0), hn::Mul(w1, r1)), mid);
    else if constexpr (rows == Rows::lastTwo) return hn::Sub(hn::Add(hn::Mul(w1, r1), hn::Mul(w2, r2)), mid);
    else return hn::Sub(hn::Add(hn::Add(hn::Mul(w0, r0), hn::Mul(w1, r1)), hn::Mul(w2, r2)), mid);
}

// The terms of the chroma samples from `from` on, one at a time.
template <typename Sample>
void chromaTermsTail(const ChromaRow& a, std::size_t from) {
    const Sample* const cb[3] = {static_cast<const Sample*>(a.cb[0]), static_cast<const Sample*>(a.cb[1]), static_cast<const Sample*>(a.cb[2])};
    const Sample* const cr[3] = {static_cast<const Sample*>(a.cr[0]), static_cast<const Sample*>(a.cr[1]), static_cast<const Sample*>(a.cr[2])};
    for (std::size_t j = from; j < a.count; ++j) {
        const auto one = [&](const Sample* const* r) {
            return a.w[0] * static_cast<float>(r[0][j]) + a.w[1] * static_cast<float>(r[1][j]) + a.w[2] * static_cast<float>(r[2][j]) - a.mid;
        };
        const float vb = one(cb), vr = one(cr);
        a.r[j] = a.crR * vr;
        a.g[j] = -a.cbG * vb - a.crG * vr;
        a.b[j] = a.cbB * vb;
    }
}

template <typename Sample, Rows rows>
void chromaTermsRowsOf(const ChromaRow& a) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<Sample, decltype(df)> ds;
    const std::size_t n = hn::Lanes(df), count = a.count;
    const Sample* const cb0 = static_cast<const Sample*>(a.cb[0]);
    const Sample* const cb1 = static_cast<const Sample*>(a.cb[1]);
    const Sample* const cb2 = static_cast<const Sample*>(a.cb[2]);
    const Sample* const cr0 = static_cast<const Sample*>(a.cr[0]);
    const Sample* const cr1 = static_cast<const Sample*>(a.cr[1]);
    const Sample* const cr2 = static_cast<const Sample*>(a.cr[2]);
    float* const outR = a.r;
    float* const outG = a.g;
    float* const outB = a.b;
    const auto w0 = hn::Set(df, a.w[0]), w1 = hn::Set(df, a.w[1]), w2 = hn::Set(df, a.w[2]), mid = hn::Set(df, a.mid);
    const auto crR = hn::Set(df, a.crR), negCbG = hn::Set(df, -a.cbG), crG = hn::Set(df, a.crG), cbB = hn::Set(df, a.cbB);
    const auto load = [&](const Sample* p) { return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, p))); };
    const auto zero = hn::Zero(df);
    const auto down = [&](const Sample* r0, const Sample* r1, const Sample* r2, std::size_t j) {
        const auto above = rows == Rows::lastTwo ? zero : load(r0 + j), below = rows == Rows::firstTwo ? zero : load(r2 + j);
        return weightedDown<rows>(w0, w1, w2, above, load(r1 + j), below, mid);
    };
    std::size_t j = 0;
    for (; j + n <= count; j += n) {
        const auto vb = down(cb0, cb1, cb2, j), vr = down(cr0, cr1, cr2, j);
        hn::StoreU(hn::Mul(crR, vr), df, outR + j);
        hn::StoreU(hn::Sub(hn::Mul(negCbG, vb), hn::Mul(crG, vr)), df, outG + j);
        hn::StoreU(hn::Mul(cbB, vb), df, outB + j);
    }
    chromaTermsTail<Sample>(a, j);
}

template <typename Sample>
void chromaTermsOf(const ChromaRow& a) {
    if (a.w[2] == 0) return chromaTermsRowsOf<Sample, Rows::firstTwo>(a);
    if (a.w[0] == 0) return chromaTermsRowsOf<Sample, Rows::lastTwo>(a);
    chromaTermsRowsOf<Sample, Rows::all>(a);
}

void chromaTerms8(const ChromaRow& a) { chromaTermsOf<std::uint8_t>(a); }
void chromaTerms16(const ChromaRow& a) { chromaTermsOf<std::uint16_t>(a); }

// The terms of the two luma rows of a pair, which weight the same three chroma rows (row 2k and
// row 2k + 1 both lie between chroma rows k - 1 and k + 1): each chroma sample is loaded and
// converted once for both. Each row gets the multiplies and adds chromaTermsRowsOf gives it.
template <typename Sample, Rows upper, Rows lower>
void chromaTermsPairOf(const ChromaRow& a, const ChromaRow& b) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<Sample, decltype(df)> ds;
    using VF = hn::Vec<decltype(df)>;
    const std::size_t n = hn::Lanes(df), count = a.count;
    constexpr bool readsAbove = upper != Rows::lastTwo || lower != Rows::lastTwo;
    constexpr bool readsBelow = upper != Rows::firstTwo || lower != Rows::firstTwo;
    const Sample* const cb0 = static_cast<const Sample*>(a.cb[0]);
    const Sample* const cb1 = static_cast<const Sample*>(a.cb[1]);
    const Sample* const cb2 = static_cast<const Sample*>(a.cb[2]);
    const Sample* const cr0 = static_cast<const Sample*>(a.cr[0]);
    const Sample* const cr1 = static_cast<const Sample*>(a.cr[1]);
    const Sample* const cr2 = static_cast<const Sample*>(a.cr[2]);
    const auto mid = hn::Set(df, a.mid);
    const auto crR = hn::Set(df, a.crR), negCbG = hn::Set(df, -a.cbG), crG = hn::Set(df, a.crG), cbB = hn::Set(df, a.cbB);
    const VF aw0 = hn::Set(df, a.w[0]), aw1 = hn::Set(df, a.w[1]), aw2 = hn::Set(df, a.w[2]);
    const VF bw0 = hn::Set(df, b.w[0]), bw1 = hn::Set(df, b.w[1]), bw2 = hn::Set(df, b.w[2]);
    const auto load = [&](const Sample* p) { return hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, p))); };
    const auto zero = hn::Zero(df);
    const auto store = [&](const ChromaRow& row, VF vb, VF vr, std::size_t j) {
        hn::StoreU(hn::Mul(crR, vr), df, row.r + j);
        hn::StoreU(hn::Sub(hn::Mul(negCbG, vb), hn::Mul(crG, vr)), df, row.g + j);
        hn::StoreU(hn::Mul(cbB, vb), df, row.b + j);
    };
    std::size_t j = 0;
    for (; j + n <= count; j += n) {
        const VF b0 = readsAbove ? load(cb0 + j) : zero, b1 = load(cb1 + j), b2 = readsBelow ? load(cb2 + j) : zero;
        const VF r0 = readsAbove ? load(cr0 + j) : zero, r1 = load(cr1 + j), r2 = readsBelow ? load(cr2 + j) : zero;
        store(a, weightedDown<upper>(aw0, aw1, aw2, b0, b1, b2, mid), weightedDown<upper>(aw0, aw1, aw2, r0, r1, r2, mid), j);
        store(b, weightedDown<lower>(bw0, bw1, bw2, b0, b1, b2, mid), weightedDown<lower>(bw0, bw1, bw2, r0, r1, r2, mid), j);
    }
    if (j < count) {
        chromaTermsTail<Sample>(a, j);
        chromaTermsTail<Sample>(b, j);
    }
}

template <typename Sample>
void chromaTermsPairOf(const ChromaRow& a, const ChromaRow& b) {
    // The pairs the chroma sitings give: between two rows (centred), on the upper row (co-sited),
    // on the lower one; any other weighting reads all three rows for both.
    const bool aFirst = a.w[2] == 0, aLast = !aFirst && a.w[0] == 0;
    const bool bFirst = b.w[2] == 0, bLast = !bFirst && b.w[0] == 0;
    if (aFirst && bLast) return chromaTermsPairOf<Sample, Rows::firstTwo, Rows::lastTwo>(a, b);
    if (aFirst && bFirst) return chromaTermsPairOf<Sample, Rows::firstTwo, Rows::firstTwo>(a, b);
    if (aLast && bLast) return chromaTermsPairOf<Sample, Rows::lastTwo, Rows::lastTwo>(a, b);
    chromaTermsPairOf<Sample, Rows::all, Rows::all>(a, b);
}

void chromaTermsPair8(const ChromaRow& a, const ChromaRow& b) { chromaTermsPairOf<std::uint8_t>(a, b); }
void chromaTermsPair16(const ChromaRow& a, const ChromaRow& b) { chromaTermsPairOf<std::uint16_t>(a, b); }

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

// Which taps of a three-tap weighting count. A tap weighted 0 changes a sum only in the sign of a
// zero, which no byte shows, so it is left out; a lone tap of 1 is a copy. Two taps of ½ (the
// odd pixels between left-sited chroma) are the sum halved: halving is exact for the terms'
// magnitudes (never subnormal), so ½·a + ½·b and (a + b)·½ round alike.
enum class Taps { copy, firstTwo, lastTwo, halves, all };

template <Taps form, class V>
HWY_INLINE V tapped(V w0, V w1, V w2, V p0, V p1, V p2) {
    if constexpr (form == Taps::copy) return p1;
    else if constexpr (form == Taps::halves) return hn::Mul(hn::Add(p1, p2), hn::Set(hn::DFromV<V>(), 0.5f));
    else if constexpr (form == Taps::firstTwo) return hn::Add(hn::Mul(w0, p0), hn::Mul(w1, p1));
    else if constexpr (form == Taps::lastTwo) return hn::Add(hn::Mul(w1, p1), hn::Mul(w2, p2));
    else return hn::Add(hn::Add(hn::Mul(w0, p0), hn::Mul(w1, p1)), hn::Mul(w2, p2));
}

// Toward zero. The sums converted here stay far inside the int32 range (even 16-bit samples
// with every bit set give only tens of thousands), so the processor's conversion needs none of
// the overflow handling of the general one.
template <class DI, class VF>
HWY_INLINE hn::Vec<DI> truncated(DI di, VF v) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    (void)di;
    return hn::Vec<DI>{_mm512_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX2
    (void)di;
    return hn::Vec<DI>{_mm256_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
    (void)di;
    return hn::Vec<DI>{_mm_cvttps_epi32(v.raw)};
#else
    return hn::ConvertTo(di, v);
#endif
}

// Whole-number B, G and R (any int32) to BGRA words, each saturated to 0…255, lanes in order.
// On x86 the saturating packs do the clamping: to 16 bits signed, then to bytes unsigned, which
// saturates the same as clamping to 0…255 at once; a byte shuffle per block then turns the
// blocks' four B, four G, four R and four A bytes into four pixels.
template <class DU, class VI>
HWY_INLINE hn::Vec<DU> bgraWords(DU du, VI b, VI g, VI r) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || \
    HWY_TARGET == HWY_SSSE3
    const hn::Repartition<std::uint8_t, DU> d8;
    alignas(16) static constexpr std::uint8_t kPixels[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    const auto order = hn::LoadDup128(d8, kPixels);
    const hn::RebindToSigned<DU> di;
    const auto alpha = hn::Set(di, 255);
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    const auto planar = decltype(order){_mm512_packus_epi16(_mm512_packs_epi32(b.raw, g.raw), _mm512_packs_epi32(r.raw, alpha.raw))};
#elif HWY_TARGET == HWY_AVX2
    const auto planar = decltype(order){_mm256_packus_epi16(_mm256_packs_epi32(b.raw, g.raw), _mm256_packs_epi32(r.raw, alpha.raw))};
#else
    const auto planar = decltype(order){_mm_packus_epi16(_mm_packs_epi32(b.raw, g.raw), _mm_packs_epi32(r.raw, alpha.raw))};
#endif
    return hn::BitCast(du, hn::TableLookupBytes(planar, order));
#else
    const hn::RebindToSigned<DU> di;
    const auto zero = hn::Zero(di), top = hn::Set(di, 255);
    const auto byteOf = [&](VI v) { return hn::BitCast(du, hn::Min(hn::Max(v, zero), top)); };
    return hn::Or(hn::Or(byteOf(b), hn::ShiftLeft<8>(byteOf(g))), hn::Or(hn::ShiftLeft<16>(byteOf(r)), hn::Set(du, 0xFF000000u)));
#endif
}

// One row to BGRA from its chroma terms, as far as whole steps of two vectors of pixels go
// within the body; returns the pixels done. Each step takes one vector of chroma samples: their
// terms weighted across for the even and for the odd pixels they span, the luma of the two
// vectors of pixels split into even and odd ones to meet them, and the two halves of the
// pixels put back in order only as whole BGRA words. Every pixel gets the same multiplies and
// adds as in the one-pixel loops of bgraRowOf.
template <typename Sample, Taps evenForm, Taps oddForm>
std::size_t bgraVectorsOf(const TermsRow& t) {
#if HWY_TARGET == HWY_SCALAR
    (void)t;
    return 0;  // one lane: the plain loops do it all
#else
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    using VF = hn::Vec<decltype(df)>;
    const std::size_t n = hn::Lanes(df);
    const LumaRow& a = t.luma;
    const Sample* lum = static_cast<const Sample*>(a.luma);
    auto* out = reinterpret_cast<std::uint32_t*>(a.out);
    const VF scale = hn::Set(df, a.scale), offset = hn::Set(df, a.scaledOffset);
    const VF e0 = hn::Set(df, t.even[0]), e1 = hn::Set(df, t.even[1]), e2 = hn::Set(df, t.even[2]);
    const VF o0 = hn::Set(df, t.odd[0]), o1 = hn::Set(df, t.odd[1]), o2 = hn::Set(df, t.odd[2]);
    const auto body = static_cast<std::size_t>(a.body);
    // Two vectors of luma samples at once as pairs in 32-bit words (little-endian: the even sample
    // low, the odd one high), so that masking and shifting split them into the even and the odd
    // pixels in order, with no shuffles across the vector.
    const hn::Repartition<std::uint16_t, decltype(df)> d16;
    const hn::Rebind<Sample, decltype(d16)> dPairs;
    const auto lumaPairsAt = [&](std::size_t at) {
        if constexpr (sizeof(Sample) == 1) return hn::BitCast(du, hn::PromoteTo(d16, hn::LoadU(dPairs, lum + at)));
        else return hn::BitCast(du, hn::LoadU(d16, lum + at));
    };
    const auto lumaOf = [&](hn::Vec<decltype(du)> samples) {
        return hn::Sub(hn::Mul(hn::ConvertTo(df, hn::BitCast(di, samples)), scale), offset);
    };
    const auto low = hn::Set(du, 0xFFFFu);
    const auto pixelsOf = [&](VF l, const VF* c) {
        return bgraWords(du, truncated(di, hn::Add(l, c[2])), truncated(di, hn::Add(l, c[1])), truncated(di, hn::Add(l, c[0])));
    };
    // Held here: the stores through `out` could otherwise be taken to change them.
    const float* const terms[3] = {t.terms[0], t.terms[1], t.terms[2]};
    std::size_t x = 0;
    for (; x + 2 * n <= body; x += 2 * n) {
        const std::size_t j = x / 2;
        VF even[3], odd[3];
        for (int c = 0; c < 3; ++c) {
            const float* p = terms[c];
            const VF p0 = hn::LoadU(df, p + j), p1 = hn::LoadU(df, p + j + 1), p2 = hn::LoadU(df, p + j + 2);
            even[c] = tapped<evenForm>(e0, e1, e2, p0, p1, p2);
            odd[c] = tapped<oddForm>(o0, o1, o2, p0, p1, p2);
        }
        const auto pairs = lumaPairsAt(x);
        hn::StoreInterleaved2(pixelsOf(lumaOf(hn::And(pairs, low)), even), pixelsOf(lumaOf(hn::ShiftRight<16>(pairs)), odd), du, out + x);
    }
    return x;
#endif
}

template <typename Sample, Taps evenForm, Taps oddForm>
void bgraRowOf(const TermsRow& t) {
    const LumaRow& a = t.luma;
    const Sample* lum = static_cast<const Sample*>(a.luma);
    const auto body = static_cast<std::size_t>(a.body);
    std::size_t x = bgraVectorsOf<Sample, evenForm, oddForm>(t);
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

template <Taps form>
constexpr bool isForm(const float* w) {
    switch (form) {
    case Taps::copy: return w[0] == 0 && w[1] == 1 && w[2] == 0;
    case Taps::firstTwo: return w[2] == 0;
    case Taps::lastTwo: return w[0] == 0;
    case Taps::halves: return w[0] == 0 && w[1] == 0.5f && w[2] == 0.5f;
    case Taps::all: return true;
    }
    return true;
}

// The pairs of forms the chroma sitings give (co-sited, centred, or a row from both sides) have
// their own loops; any other weighting takes all three taps.
template <typename Sample>
void spreadAndStoreBGRAOf(const TermsRow& t) {
    if (isForm<Taps::copy>(t.even) && isForm<Taps::halves>(t.odd)) return bgraRowOf<Sample, Taps::copy, Taps::halves>(t);
    if (isForm<Taps::copy>(t.even) && isForm<Taps::lastTwo>(t.odd)) return bgraRowOf<Sample, Taps::copy, Taps::lastTwo>(t);
    if (isForm<Taps::firstTwo>(t.even) && isForm<Taps::lastTwo>(t.odd)) return bgraRowOf<Sample, Taps::firstTwo, Taps::lastTwo>(t);
    if (isForm<Taps::firstTwo>(t.even) && isForm<Taps::copy>(t.odd)) return bgraRowOf<Sample, Taps::firstTwo, Taps::copy>(t);
    bgraRowOf<Sample, Taps::all, Taps::all>(t);
}

// One row of half-float RGBA from its luma and full-width chroma terms: each value
// clamp((Y' - offset) · scale + C) / 255 to 0…1, rounded to the nearest half (even on ties).
// Where the processor converts to half floats itself (F16C, with AVX2), whole vectors of pixels
// are converted at once; the division and the clamping are the plain loop's, so the bits are too.
template <typename Sample>
void storeHalfOf(const LumaRow& a) {
    auto* p = reinterpret_cast<std::uint16_t*>(a.out);
    const auto* lum = static_cast<const Sample*>(a.luma);
    const std::uint16_t one = floatToHalf(1.0f);
    int x = 0;
#if HWY_TARGET <= HWY_AVX2 && !defined(HWY_DISABLE_F16C)
    const hn::Full256<float> df;
    const hn::Rebind<hwy::float16_t, decltype(df)> dh;
    const hn::Rebind<std::uint16_t, decltype(df)> d16;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::Rebind<Sample, decltype(df)> ds;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto offset = hn::Set(df, a.offset), scale = hn::Set(df, a.scale), top = hn::Set(df, 255.0f);
    const auto zero = hn::Zero(df), unitOne = hn::Set(df, 1.0f);
    const auto alpha = hn::Set(d16, one);
    const auto unit = [&](hn::Vec<decltype(df)> v) {
        // std::clamp's choices, so that a zero keeps its sign as it does there.
        v = hn::Div(v, top);
        v = hn::IfThenElse(hn::Lt(v, zero), zero, v);
        v = hn::IfThenElse(hn::Lt(unitOne, v), unitOne, v);
        return hn::BitCast(d16, hn::DemoteTo(dh, v));
    };
    for (; x + n <= a.width; x += n) {
        const auto l = hn::Mul(hn::Sub(hn::ConvertTo(df, hn::PromoteTo(di, hn::LoadU(ds, lum + x))), offset), scale);
        hn::StoreInterleaved4(unit(hn::Add(l, hn::LoadU(df, a.r + x))), unit(hn::Add(l, hn::LoadU(df, a.g + x))),
                              unit(hn::Add(l, hn::LoadU(df, a.b + x))), alpha, d16, p + 4 * x);
    }
#endif
    const auto unitOf = [](float v) { return floatToHalf(std::clamp(v / 255.0f, 0.0f, 1.0f)); };
    for (; x < a.width; ++x) {
        const float l = (static_cast<float>(lum[x]) - a.offset) * a.scale;
        p[4 * x] = unitOf(l + a.r[x]);
        p[4 * x + 1] = unitOf(l + a.g[x]);
        p[4 * x + 2] = unitOf(l + a.b[x]);
        p[4 * x + 3] = one;
    }
}

void storeHalf8(const LumaRow& a) { storeHalfOf<std::uint8_t>(a); }
void storeHalf16(const LumaRow& a) { storeHalfOf<std::uint16_t>(a); }

void spreadAndStoreBGRA8(const TermsRow& t) { spreadAndStoreBGRAOf<std::uint8_t>(t); }
void spreadAndStoreBGRA16(const TermsRow& t) { spreadAndStoreBGRAOf<std::uint16_t>(t); }

}  // namespace kavri::av::yuvrows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <memory>
#include <span>
#include <vector>

namespace kavri::av {
namespace yuvrows {

HWY_EXPORT(chromaTerms8);
HWY_EXPORT(chromaTerms16);
HWY_EXPORT(chromaTermsPair8);
HWY_EXPORT(chromaTermsPair16);
HWY_EXPORT(chromaAcross);
HWY_EXPORT(spreadAndStoreBGRA8);
HWY_EXPORT(spreadAndStoreBGRA16);
HWY_EXPORT(storeHalf8);
HWY_EXPORT(storeHalf16);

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
    // Until a target is chosen, the dispatch tables hold a stub that detects the processor on
    // every call (slow where that traps, as in a virtual machine). The pointers taken below are
    // called for every row, so the choice is made before they are taken.
    if (!hwy::GetChosenTarget().IsInitialized()) hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    auto* const terms = planes.wide ? HWY_DYNAMIC_DISPATCH(chromaTerms16) : HWY_DYNAMIC_DISPATCH(chromaTerms8);
    auto* const termsPair = planes.wide ? HWY_DYNAMIC_DISPATCH(chromaTermsPair16) : HWY_DYNAMIC_DISPATCH(chromaTermsPair8);
    auto* const store = planes.wide ? HWY_DYNAMIC_DISPATCH(spreadAndStoreBGRA16) : HWY_DYNAMIC_DISPATCH(spreadAndStoreBGRA8);
    auto* const spread = HWY_DYNAMIC_DISPATCH(chromaAcross);
    auto* const storeHalf = planes.wide ? HWY_DYNAMIC_DISPATCH(storeHalf16) : HWY_DYNAMIC_DISPATCH(storeHalf8);
    tbb::parallel_for(tbb::blocked_range<int>(0, height, 16), [&](const tbb::blocked_range<int>& rows) {
        const std::size_t cw = static_cast<std::size_t>(chromaWidth);
        // Chroma rows carry one sample of padding at each end, so the taps never leave the row;
        // a second set holds the lower row of a pair. Each is written in full before it is read.
        const std::size_t padded = cw + 2;
        const std::unique_ptr<float[]> rowsOfTerms = std::make_unique_for_overwrite<float[]>(6 * padded);
        std::span<float> chroma[2][3];
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) chroma[r][c] = {rowsOfTerms.get() + static_cast<std::size_t>(3 * r + c) * padded, padded};
        std::vector<float> full[3];
        for (int c = 0; c < 3; ++c) full[c].resize(half ? 2 * cw : 0);
        const auto chromaRowOf = [&](int y, std::span<float>* terms) {
            const float* wy = (y & 1) ? down.odd : down.even;
            const int row = y / 2;
            return ChromaRow{{planeRow(1, row - 1), planeRow(1, row), planeRow(1, row + 1)},
                             {planeRow(2, row - 1), planeRow(2, row), planeRow(2, row + 1)},
                             cw,
                             {wy[0], wy[1], wy[2]},
                             mid,
                             crR,
                             cbG,
                             crG,
                             cbB,
                             terms[0].data() + 1,
                             terms[1].data() + 1,
                             terms[2].data() + 1};
        };
        const auto storeRow = [&](int y, std::span<float>* terms) {
            for (int c = 0; c < 3; ++c) {
                terms[c][0] = terms[c][1];
                terms[c][cw + 1] = terms[c][cw];
                if (half) spread(terms[c].data(), full[c].data(), cw, across.even, across.odd);
            }
            const std::uint8_t* lum = planes.data[0] + static_cast<std::ptrdiff_t>(y) * planes.stride[0];
            // Whole groups of eight pixels from the left round in the vector form, the last few in the
            // plain one, as they always have.
            LumaRow lumaRow{lum,        full[0].data(), full[1].data(), full[2].data(), width, width / 8 * 8,
                            lumaScale,  lumaOffset,     scaledOffset,   out.row(0, y)};
            if (!half) {
                store(TermsRow{{terms[0].data(), terms[1].data(), terms[2].data()},
                               {across.even[0], across.even[1], across.even[2]},
                               {across.odd[0], across.odd[1], across.odd[2]},
                               lumaRow});
            } else {
                storeHalf(lumaRow);
            }
        };
        for (int y = rows.begin(); y < rows.end(); ++y) {
            if (y % 2 == 0 && y + 1 < rows.end()) {
                termsPair(chromaRowOf(y, chroma[0]), chromaRowOf(y + 1, chroma[1]));
                storeRow(y, chroma[0]);
                storeRow(++y, chroma[1]);
            } else {
                terms(chromaRowOf(y, chroma[0]));
                storeRow(y, chroma[0]);
            }
        }
    });
}

}  // namespace kavri::av
#endif  // HWY_ONCE
