// BGRA to planar Y'CbCr for the encoders. The row loops are compiled once per vector width (SSE4,
// AVX2, AVX-512…) and the widest the processor runs is picked at the first call. Every lane does
// the same multiplies and adds in the same order as the one-pixel loop beside them (this file is
// built without contracting them into fused multiply-adds), so all widths give the same samples.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/AV/RgbToYuv.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Platform/AV/RgbToYuv.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#ifndef KAVRI_RGB_TO_YUV_ROWS
#define KAVRI_RGB_TO_YUV_ROWS
namespace kavri::av::rgbrows {

// One chroma row: the one or two picture rows it covers and where their samples go. The rows are
// BGRA, or (half-float pictures) already widened into planes of 0…255 floats, `rgb[row][channel]`.
struct ChromaRowJob {
    const std::uint8_t* bgra[2];
    const float* rgb[2][3];
    void* luma[2];
    void* cb;
    void* cr;
    int rowCount;  // 1 or 2
    int width;     // pixels
    int from;      // first chroma sample to convert
    YuvEncoding k;
};

// Chroma samples [from, (width + 1) / 2) of a job's row, one pixel at a time: luma of every pixel,
// then the colour differences summed row by row, left to right, and averaged. `pixel(r, x)` gives
// the R, G and B of pixel x of row r as 0…255 floats.
template <typename Sample, class Job, class Pixel>
void chromaSamplesPlain(const Job& a, const Pixel& pixel) {
    const YuvEncoding& k = a.k;
    auto store = [&](float v) { return static_cast<Sample>(std::clamp(v, 0.0f, k.maxValue)); };
    const int chromaWidth = (a.width + 1) / 2;
    for (int cx = a.from; cx < chromaWidth; ++cx) {
        float sumB = 0, sumR = 0, sumY = 0;
        const int columns = std::min(2, a.width - 2 * cx);
        for (int r = 0; r < a.rowCount; ++r)
            for (int x = 2 * cx; x < 2 * cx + columns; ++x) {
                const auto [red, g, b] = pixel(r, x);
                const float l = k.wr * red + k.wg * g + k.wb * b;
                static_cast<Sample*>(a.luma[r])[x] = store(l * k.yScale + k.yOffset);
                sumB += b;
                sumR += red;
                sumY += l;
            }
        const float inv = 1.0f / static_cast<float>(columns * a.rowCount);
        static_cast<Sample*>(a.cb)[cx] = store((sumB - sumY) * inv * k.cbScale + k.cOffset);
        static_cast<Sample*>(a.cr)[cx] = store((sumR - sumY) * inv * k.crScale + k.cOffset);
    }
}

template <typename Sample>
void chromaRowPlain(const ChromaRowJob& a) {
    chromaSamplesPlain<Sample>(a, [&](int r, int x) {
        const std::uint8_t* p = a.bgra[r] + 4 * x;
        return std::array<float, 3>{float(p[2]), float(p[1]), float(p[0])};
    });
}

// A half-float channel as 0…255: clamped to 0…1, not-a-number (which fails the test) as 0.
inline float unitByte(float f) { return f > 0 ? std::min(f, 1.0f) * 255.0f : 0.0f; }

// Pixels [from, width) of a row of widened RGBA floats (4 · width) into the three planes.
inline void unpackHalfRowPlain(const float* wide, int from, int width, float* r, float* g, float* b) {
    for (int x = from; x < width; ++x) {
        r[x] = unitByte(wide[4 * x]);
        g[x] = unitByte(wide[4 * x + 1]);
        b[x] = unitByte(wide[4 * x + 2]);
    }
}

template <typename Sample>
void halfChromaRowPlain(const ChromaRowJob& a) {
    chromaSamplesPlain<Sample>(a, [&](int r, int x) { return std::array<float, 3>{a.rgb[r][0][x], a.rgb[r][1][x], a.rgb[r][2][x]}; });
}

}  // namespace kavri::av::rgbrows
#endif

HWY_BEFORE_NAMESPACE();
namespace kavri::av::rgbrows::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_SCALAR
// One lane has no pairs to take apart: the plain loop.
template <typename Sample>
void chromaRowOf(const ChromaRowJob& a) {
    chromaRowPlain<Sample>(a);
}
#else
// Whole groups of lane-count chroma samples (twice as many pixels) in vectors; returns the groups'
// chroma samples. `load(r, x, ...)` gives the R, G and B of the lane-count pixels of row r from
// pixel x on, and of the as many after them, as 0…255 floats.
template <typename Sample, class D, class Load>
std::size_t chromaGroupsOf(D df, int rowCount, int width, void* const (&lumaRows)[2], void* cbRow, void* crRow,
                           const YuvEncoding& k, const Load& load) {
    const hn::RebindToSigned<D> di;
    const hn::Rebind<Sample, decltype(di)> ds;
    const std::size_t n = hn::Lanes(df);
    const auto wr = hn::Set(df, k.wr), wg = hn::Set(df, k.wg), wb = hn::Set(df, k.wb);
    const auto yScale = hn::Set(df, k.yScale), yOffset = hn::Set(df, k.yOffset);
    const auto cbScale = hn::Set(df, k.cbScale), crScale = hn::Set(df, k.crScale), cOffset = hn::Set(df, k.cOffset);
    const auto zero = hn::Zero(df), top = hn::Set(df, k.maxValue);
    const auto inv = hn::Set(df, 1.0f / static_cast<float>(2 * rowCount));
    const auto code = [&](decltype(zero) v) { return hn::DemoteTo(ds, hn::ConvertTo(di, hn::Min(hn::Max(v, zero), top))); };
    const std::size_t pairs = static_cast<std::size_t>(width / 2);
    std::size_t j = 0;
    for (; j + n <= pairs; j += n) {
        auto sumB = zero, sumR = zero, sumY = zero;
        for (int r = 0; r < rowCount; ++r) {
            const std::size_t x = 2 * j;
            hn::Vec<D> rLo, gLo, bLo, rHi, gHi, bHi;
            load(r, x, rLo, gLo, bLo, rHi, gHi, bHi);
            const auto lLo = hn::Add(hn::Add(hn::Mul(wr, rLo), hn::Mul(wg, gLo)), hn::Mul(wb, bLo));
            const auto lHi = hn::Add(hn::Add(hn::Mul(wr, rHi), hn::Mul(wg, gHi)), hn::Mul(wb, bHi));
            Sample* luma = static_cast<Sample*>(lumaRows[r]) + x;
            hn::StoreU(code(hn::Add(hn::Mul(lLo, yScale), yOffset)), ds, luma);
            hn::StoreU(code(hn::Add(hn::Mul(lHi, yScale), yOffset)), ds, luma + n);
            // Left then right pixel of each pair, row after row, as the plain loop adds them.
            sumB = hn::Add(hn::Add(sumB, hn::ConcatEven(df, bHi, bLo)), hn::ConcatOdd(df, bHi, bLo));
            sumR = hn::Add(hn::Add(sumR, hn::ConcatEven(df, rHi, rLo)), hn::ConcatOdd(df, rHi, rLo));
            sumY = hn::Add(hn::Add(sumY, hn::ConcatEven(df, lHi, lLo)), hn::ConcatOdd(df, lHi, lLo));
        }
        hn::StoreU(code(hn::Add(hn::Mul(hn::Mul(hn::Sub(sumB, sumY), inv), cbScale), cOffset)), ds, static_cast<Sample*>(cbRow) + j);
        hn::StoreU(code(hn::Add(hn::Mul(hn::Mul(hn::Sub(sumR, sumY), inv), crScale), cOffset)), ds, static_cast<Sample*>(crRow) + j);
    }
    return j;
}

// BGRA rows: each pixel's bytes taken apart in lanes.
template <typename Sample>
void chromaRowOf(const ChromaRowJob& a) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const hn::RebindToUnsigned<decltype(df)> du;
    const std::size_t n = hn::Lanes(df);
    const auto byteMask = hn::Set(du, 0xFFu);
    const auto channel = [&](decltype(byteMask) px, int shift) {
        return hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRightSame(px, shift), byteMask)));
    };
    const auto load = [&](int r, std::size_t x, auto& rLo, auto& gLo, auto& bLo, auto& rHi, auto& gHi, auto& bHi) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(a.bgra[r] + 4 * x);  // rows start on whole pixels
        const auto lo = hn::LoadU(du, px), hi = hn::LoadU(du, px + n);
        bLo = channel(lo, 0), gLo = channel(lo, 8), rLo = channel(lo, 16);
        bHi = channel(hi, 0), gHi = channel(hi, 8), rHi = channel(hi, 16);
    };
    ChromaRowJob rest = a;
    rest.from = static_cast<int>(chromaGroupsOf<Sample>(df, a.rowCount, a.width, a.luma, a.cb, a.cr, a.k, load));
    chromaRowPlain<Sample>(rest);
}
#endif

#if HWY_TARGET == HWY_SCALAR
void unpackHalfRow(const float* wide, int width, float* r, float* g, float* b) {
    unpackHalfRowPlain(wide, 0, width, r, g, b);
}

template <typename Sample>
void halfChromaRowOf(const ChromaRowJob& a) {
    halfChromaRowPlain<Sample>(a);
}
#else
// Widened RGBA floats of one row (4 · width) into the three planes, unitByte in every lane.
void unpackHalfRow(const float* wide, int width, float* r, float* g, float* b) {
    const hn::ScalableTag<float> df;
    const int n = static_cast<int>(hn::Lanes(df));
    const auto zero = hn::Zero(df), one = hn::Set(df, 1.0f), scale = hn::Set(df, 255.0f);
    const auto unit = [&](decltype(zero) f) { return hn::IfThenElseZero(hn::Gt(f, zero), hn::Mul(hn::Min(f, one), scale)); };
    int x = 0;
    for (; x + n <= width; x += n) {
        hn::Vec<decltype(df)> cr, cg, cb, ca;
        hn::LoadInterleaved4(df, wide + 4 * x, cr, cg, cb, ca);
        hn::StoreU(unit(cr), df, r + x);
        hn::StoreU(unit(cg), df, g + x);
        hn::StoreU(unit(cb), df, b + x);
    }
    unpackHalfRowPlain(wide, x, width, r, g, b);
}

// Planes of 0…255 floats: loaded as they are.
template <typename Sample>
void halfChromaRowOf(const ChromaRowJob& a) {
    const hn::ScalableTag<float> df;
    const std::size_t n = hn::Lanes(df);
    const auto load = [&](int r, std::size_t x, auto& rLo, auto& gLo, auto& bLo, auto& rHi, auto& gHi, auto& bHi) {
        rLo = hn::LoadU(df, a.rgb[r][0] + x), rHi = hn::LoadU(df, a.rgb[r][0] + x + n);
        gLo = hn::LoadU(df, a.rgb[r][1] + x), gHi = hn::LoadU(df, a.rgb[r][1] + x + n);
        bLo = hn::LoadU(df, a.rgb[r][2] + x), bHi = hn::LoadU(df, a.rgb[r][2] + x + n);
    };
    ChromaRowJob rest = a;
    rest.from = static_cast<int>(chromaGroupsOf<Sample>(df, a.rowCount, a.width, a.luma, a.cb, a.cr, a.k, load));
    halfChromaRowPlain<Sample>(rest);
}
#endif

void chromaRow8(const ChromaRowJob& a) { chromaRowOf<std::uint8_t>(a); }
void chromaRow16(const ChromaRowJob& a) { chromaRowOf<std::uint16_t>(a); }
void halfChromaRow8(const ChromaRowJob& a) { halfChromaRowOf<std::uint8_t>(a); }
void halfChromaRow16(const ChromaRowJob& a) { halfChromaRowOf<std::uint16_t>(a); }

}  // namespace kavri::av::rgbrows::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <vector>

namespace kavri::av {
namespace rgbrows {

HWY_EXPORT(chromaRow8);
HWY_EXPORT(chromaRow16);
HWY_EXPORT(unpackHalfRow);
HWY_EXPORT(halfChromaRow8);
HWY_EXPORT(halfChromaRow16);

}  // namespace rgbrows

void bgraToPlanarYuv(const PixelBuffer& bgra, const YuvPlanesOut& out, const YuvEncoding& encoding, int chromaRows) {
    using namespace rgbrows;
    const int width = bgra.width(), height = bgra.height();
    const int rowsPer = std::clamp(chromaRows, 1, 2);
    const int chromaHeight = (height + rowsPer - 1) / rowsPer;
    auto* const convert = out.wide ? HWY_DYNAMIC_DISPATCH(chromaRow16) : HWY_DYNAMIC_DISPATCH(chromaRow8);
    tbb::parallel_for(tbb::blocked_range<int>(0, chromaHeight, 8), [&](const tbb::blocked_range<int>& rows) {
        for (int cy = rows.begin(); cy < rows.end(); ++cy) {
            const int first = cy * rowsPer, count = std::min(rowsPer, height - first);
            ChromaRowJob job{};
            for (int r = 0; r < count; ++r) {
                job.bgra[r] = bgra.row(0, first + r);
                job.luma[r] = out.data[0] + static_cast<std::ptrdiff_t>(first + r) * out.stride[0];
            }
            job.cb = out.data[1] + static_cast<std::ptrdiff_t>(cy) * out.stride[1];
            job.cr = out.data[2] + static_cast<std::ptrdiff_t>(cy) * out.stride[2];
            job.rowCount = count;
            job.width = width;
            job.from = 0;
            job.k = encoding;
            convert(job);
        }
    });
}

void rgbaHalfToPlanarYuv(const PixelBuffer& rgbaHalf, const YuvPlanesOut& out, const YuvEncoding& encoding, int chromaRows) {
    using namespace rgbrows;
    const int width = rgbaHalf.width(), height = rgbaHalf.height();
    const int rowsPer = std::clamp(chromaRows, 1, 2);
    const int chromaHeight = (height + rowsPer - 1) / rowsPer;
    auto* const unpack = HWY_DYNAMIC_DISPATCH(unpackHalfRow);
    auto* const convert = out.wide ? HWY_DYNAMIC_DISPATCH(halfChromaRow16) : HWY_DYNAMIC_DISPATCH(halfChromaRow8);
    tbb::parallel_for(tbb::blocked_range<int>(0, chromaHeight, 8), [&](const tbb::blocked_range<int>& rows) {
        std::vector<float> unpacked(static_cast<std::size_t>(width) * 6), wide(static_cast<std::size_t>(width) * 4);
        ChromaRowJob job{};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c) job.rgb[r][c] = unpacked.data() + static_cast<std::size_t>(r * 3 + c) * width;
        job.width = width;
        job.k = encoding;
        for (int cy = rows.begin(); cy < rows.end(); ++cy) {
            const int first = cy * rowsPer, count = std::min(rowsPer, height - first);
            for (int r = 0; r < count; ++r) {
                float* row = unpacked.data() + static_cast<std::size_t>(r * 3) * width;
                halvesToFloats(reinterpret_cast<const std::uint16_t*>(rgbaHalf.row(0, first + r)), wide.data(),
                               static_cast<std::size_t>(width) * 4);
                unpack(wide.data(), width, row, row + width, row + 2 * width);
                job.luma[r] = out.data[0] + static_cast<std::ptrdiff_t>(first + r) * out.stride[0];
            }
            job.cb = out.data[1] + static_cast<std::ptrdiff_t>(cy) * out.stride[1];
            job.cr = out.data[2] + static_cast<std::ptrdiff_t>(cy) * out.stride[2];
            job.rowCount = count;
            job.from = 0;
            convert(job);
        }
    });
}

}  // namespace kavri::av
#endif  // HWY_ONCE
