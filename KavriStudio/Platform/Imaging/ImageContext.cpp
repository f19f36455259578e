#include "Platform/Imaging/ImageContext.hpp"

#include "Platform/Foundation/HalfFloat.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <bit>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"
#include "Platform/Imaging/LargePages.hpp"
#include "Platform/Imaging/PixelRows.hpp"

namespace kavri::imaging {

size_t Bitmap::bytesPerPixel(PixelFormat f) {
    switch (f) {
    case PixelFormat::rgba8: return 4;
    case PixelFormat::rgbaHalf: return 8;
    case PixelFormat::rgbaFloat: return 16;
    case PixelFormat::gray8: return 1;
    }
    return 4;
}

namespace {

// Halves round up, as lround does for these non-negative values, without a library call.
std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Encoded 8-bit → linear, once per transfer function.
struct ByteDecoder {
    float table[256];
    explicit ByteDecoder(TransferFunction f) {
        for (int i = 0; i < 256; ++i) table[i] = decodeTransfer(f, float(i) / 255.0f);
    }
};

constexpr std::uint16_t kHalfOne = 0x3C00;
constexpr int kTransferFunctions = int(TransferFunction::hlg) + 1;

// Encoded half float → linear for every one of the 65,536 codes (256 KiB, a few milliseconds to
// make), made the first time the process reads a half-float picture in that transfer function and
// kept: a deep video frame then looks its channels up instead of evaluating the curve three times
// a pixel.
const float* halfDecodingTable(TransferFunction f) {
    static std::once_flag made[kTransferFunctions];
    static std::unique_ptr<float[]> tables[kTransferFunctions];
    const int i = int(f);
    if (i < 0 || i >= kTransferFunctions) return nullptr;
    std::call_once(made[i], [&] {
        auto table = std::make_unique<float[]>(65536);
        for (int code = 0; code < 65536; ++code) table[std::size_t(code)] = decodeTransfer(f, halfToFloat(std::uint16_t(code)));
        tables[i] = std::move(table);
    });
    return tables[i].get();
}

}  // namespace

ImageContext::ImageContext(ColorSpace workingSpace) : workingSpace_(workingSpace) {}

namespace {

// One span of working pixels → 8-bit sRGB-curve bytes: unpremultiply, matrix, curve (limited to
// 0…1 when asked), premultiply again when asked, round. Written over plain arrays without branches
// so that it vectorises; the curve's error lies far below one code.
// max(v, lo) and min(v, hi) as (a + b ± |a − b|) ÷ 2: without comparisons, which would keep the
// loop from vectorising.
[[gnu::always_inline]] inline float atLeast(float v, float lo) { return 0.5f * (v + lo + std::abs(v - lo)); }
[[gnu::always_inline]] inline float atMost(float v, float hi) { return 0.5f * (v + hi - std::abs(v - hi)); }
[[gnu::always_inline]] inline float unit(float v) { return atMost(atLeast(v, 0.0f), 1.0f); }

// v in 0…1 → its code: v·255 + 0.5 lies in 0.5…255.5, so its whole part is the byte. Kept in 32 bits
// (the mask only matters for a NaN), so that the loops' vectors stay 8 floats wide instead of
// packing 32 pixels' bytes at once with most of their values spilled.
[[gnu::always_inline]] inline std::uint32_t code(float v) { return std::uint32_t(std::int32_t(unit(v) * 255.0f + 0.5f)) & 0xFFu; }

// One row of the matrix. With fused multiply-adds their order is written out (the one the compiler
// chose when it contracted the plain sum itself), so that the stepped encode below computes the very
// same value.
template <bool Fused>
[[gnu::always_inline]] inline float matrixRow(const float* __restrict k, float r, float g, float b) {
    if constexpr (Fused)
        return __builtin_fmaf(k[2], b, __builtin_fmaf(k[0], r, k[1] * g));
    else
        return k[0] * r + k[1] * g + k[2] * b;
}

// One straight pixel → its four bytes as one little-endian word.
template <bool Limit, bool Premultiply, bool Fused>
[[gnu::always_inline]] inline std::uint32_t encodeSRGBPixel(float r, float g, float b, float a, const float* __restrict k) {
    float x = fastmath::srgbEncodeWithoutLog(matrixRow<Fused>(k, r, g, b));
    float y = fastmath::srgbEncodeWithoutLog(matrixRow<Fused>(k + 3, r, g, b));
    float z = fastmath::srgbEncodeWithoutLog(matrixRow<Fused>(k + 6, r, g, b));
    if constexpr (Limit) {
        x = unit(x);
        y = unit(y);
        z = unit(z);
    }
    if constexpr (Premultiply) {
        x *= a;
        y *= a;
        z *= a;
    }
    // The four bytes as one word: a whole vector of words is stored at once instead of every byte
    // being taken out of its vector on its own.
    return code(x) | code(y) << 8 | code(z) << 16 | code(a) << 24;
}

template <bool Limit, bool Premultiply, bool Fused>
[[gnu::always_inline]] inline void encodeSRGBPixels(const float* __restrict rgba, std::uint8_t* __restrict out, int n,
                                                    const float* __restrict k) {
    for (int i = 0; i < n; ++i) {
        const float a = rgba[4 * i + 3];
        const float inverse = 1.0f / atLeast(a, 1e-30f);  // transparent pixels hold 0 colour anyway
        const std::uint32_t word =
            encodeSRGBPixel<Limit, Premultiply, Fused>(rgba[4 * i] * inverse, rgba[4 * i + 1] * inverse, rgba[4 * i + 2] * inverse, a, k);
        std::memcpy(out + 4 * i, &word, 4);
    }
    static_assert(std::endian::native == std::endian::little, "the bytes are stored as little-endian words");
}

// The same from straight planes: nothing to divide and nothing to gather. Pixels without alpha get
// 0 colour, as premultiplied ones hold.
template <bool Limit, bool Premultiply, bool Fused>
[[gnu::always_inline]] inline void encodeSRGBPlanes(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                                                    const float* __restrict a, std::uint8_t* __restrict out, int n,
                                                    const float* __restrict k) {
    // The colour is masked by bits, not chosen, so that every plane is read whole (a choice between a
    // plane's value and 0 becomes a masked load).
    const auto shown = [](float c, std::uint32_t mask) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(c) & mask); };
    for (int i = 0; i < n; ++i) {
        const float alpha = a[i];
        const std::uint32_t mask = alpha > 0.0f ? 0xFFFFFFFFu : 0u;
        const std::uint32_t word = encodeSRGBPixel<Limit, Premultiply, Fused>(shown(r[i], mask), shown(g[i], mask), shown(b[i], mask), alpha, k);
        std::memcpy(out + 4 * i, &word, 4);
    }
}

template <bool Limit, bool Premultiply>
void encodeSRGBBase(const float* __restrict rgba, std::uint8_t* __restrict out, int n, const float* __restrict k) {
    encodeSRGBPixels<Limit, Premultiply, false>(rgba, out, n, k);
}

template <bool Limit, bool Premultiply>
void encodeSRGBPlanesBase(const PlanarSpan& p, std::uint8_t* __restrict out, const float* __restrict k) {
    encodeSRGBPlanes<Limit, Premultiply, false>(p.r, p.g, p.b, p.a, out, p.count, k);
}

using EncodeSpan = void (*)(const float*, std::uint8_t*, int, const float*);
using EncodePlanes = void (*)(const PlanarSpan&, std::uint8_t*, const float*);

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops over 256-bit vectors with fused multiply-adds (the curve's series and the matrix).
template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGB256(const float* __restrict rgba, std::uint8_t* __restrict out, int n,
                                               const float* __restrict k) {
    encodeSRGBPixels<Limit, Premultiply, true>(rgba, out, n, k);
}

template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGBPlanes256(const PlanarSpan& p, std::uint8_t* __restrict out, const float* __restrict k) {
    encodeSRGBPlanes<Limit, Premultiply, true>(p.r, p.g, p.b, p.a, out, p.count, k);
}

// For an opaque pixel (alpha exactly 1: the premultiply by it is exact) each colour byte is a step
// function of the channel's value v out of the matrix, so it can be read off a table of where the
// curve's codes change instead of computing the curve: the buckets split every power of two from
// 2^-14 up to 1 by the top 8 bits of the mantissa, each holding the code it starts with and the low
// mantissa bits where the next code starts (a bucket holds at most one step: at most a third of a
// code is that wide). The curve's last bits do not rise steadily: around a step the codes may
// alternate for a few floats, and values in that window go through the curve, as do those beyond
// 2^16 and NaN. Below 2^-14, and for negative values, every code is 0; from 1 up to 2^16 it is 255.
// The steps are found by bisection on the curve's own kernel (the same compiled arithmetic), their
// windows by running the kernel over the floats around them.
struct CodeSteps {
    static constexpr std::int32_t first = 0x38800000;  // 2^-14
    static constexpr std::int32_t one = 0x3F800000;
    static constexpr std::int32_t beyond = 0x47800000;  // 2^16
    static constexpr int shift = 15;
    static constexpr std::int32_t offsets = 1 << shift;
    static constexpr int buckets = (one - first) >> shift;
    static constexpr int around = 256;  // floats run through the kernel on either side of a step
    // Per bucket (and one past the last, for 1…2^16): the code from the step on (one less before
    // it) | the window's width << 9 | where the step is (offsets: none) << 16. The window's floats,
    // from the step on, take the curve.
    std::int32_t entry[buckets + 1];
    bool exact = false;
};

// codes(values, n, bytes): the kernel's byte for each value as a channel of an opaque pixel.
template <typename Codes>
CodeSteps findCodeSteps(Codes codes) {
    CodeSteps t;
    const auto value = [](std::int32_t bits) { return std::bit_cast<float>(bits); };
    // The first float whose code reaches each of 1…255, by bisection over all of them at once.
    std::vector<std::int32_t> low(255, CodeSteps::first), high(255, CodeSteps::one);
    std::vector<float> probe(255);
    std::vector<std::uint8_t> found(255);
    {
        const float ends[2] = {value(CodeSteps::first), value(CodeSteps::one)};
        std::uint8_t endCodes[2];
        codes(ends, 2, endCodes);
        if (endCodes[0] != 0 || endCodes[1] != 255) return t;
    }
    while (true) {
        bool narrowing = false;
        for (size_t j = 0; j < 255; ++j) {
            probe[j] = value(low[j] + (high[j] - low[j]) / 2);
            narrowing |= high[j] - low[j] > 1;
        }
        if (!narrowing) break;
        codes(probe.data(), 255, found.data());
        for (size_t j = 0; j < 255; ++j)
            (int(found[j]) >= int(j) + 1 ? high[j] : low[j]) = low[j] + (high[j] - low[j]) / 2;
    }
    // Around each: the window from the first float with the new code to the last with the old one.
    std::vector<float> near(255 * 2 * CodeSteps::around);
    std::vector<std::uint8_t> nearCodes(near.size());
    for (size_t j = 0; j < 255; ++j)
        for (int i = 0; i < 2 * CodeSteps::around; ++i) near[j * 2 * CodeSteps::around + size_t(i)] = value(high[j] - CodeSteps::around + i);
    codes(near.data(), int(near.size()), nearCodes.data());
    for (int i = 0; i <= CodeSteps::buckets; ++i) t.entry[i] = -1;
    int code = 0, next = 0;  // the code reached, and the bucket to fill from
    const auto fill = [&](int upTo) {
        for (; next < upTo; ++next) t.entry[next] = (code + 1) | CodeSteps::offsets << 16;
    };
    for (size_t j = 0; j < 255; ++j) {
        const std::uint8_t* c = &nearCodes[j * 2 * CodeSteps::around];
        int start = -1, end = -1;  // first with the new code, last with the old one
        for (int i = 0; i < 2 * CodeSteps::around; ++i) {
            if (c[i] != j && c[i] != j + 1) return t;
            if (c[i] == j + 1 && start < 0) start = i;
            if (c[i] == j) end = i;
        }
        const int width = std::max(end + 1 - start, 0);
        // The window must lie well inside what was run, be at most 127 floats and not reach 1.
        if (start < 16 || end > 2 * CodeSteps::around - 16 || width > 127) return t;
        const std::int32_t from = high[j] - CodeSteps::around + start - CodeSteps::first;
        const int bucket = from >> CodeSteps::shift, offset = from & (CodeSteps::offsets - 1);
        if (bucket < 1 || bucket >= CodeSteps::buckets || bucket < next) return t;
        fill(bucket);
        const int inside = std::min(width, CodeSteps::offsets - offset);
        t.entry[next++] = (code + 1) | inside << 9 | offset << 16;
        code = int(j) + 1;
        if (inside < width) {  // the rest of the window opens the next bucket
            if (next >= CodeSteps::buckets) return t;
            t.entry[next++] = code | (width - inside) << 9;
        }
    }
    if (code != 255) return t;
    fill(CodeSteps::buckets + 1);
    t.exact = true;
    return t;
}

// The kernel's codes for values, three to an opaque pixel (the identity matrix's fused rows give each
// channel its own value), run on whole vectors of 8 (the kernels' own loop bodies).
template <typename Encode>
void codesOfOpaqueValues(Encode encode, const float* values, int n, std::uint8_t* codes) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const int pixels = ((n + 2) / 3 + 7) / 8 * 8;
    std::vector<float> rgb(size_t(pixels) * 3, 0.0f), a(size_t(pixels), 1.0f);
    for (int i = 0; i < n; ++i) rgb[size_t(i % 3) * size_t(pixels) + size_t(i / 3)] = values[i];
    std::vector<std::uint8_t> out(size_t(pixels) * 4);
    encode(rgb.data(), rgb.data() + pixels, rgb.data() + 2 * pixels, a.data(), pixels, identity, out.data());
    for (int i = 0; i < n; ++i) codes[i] = out[size_t(i / 3) * 4 + size_t(i % 3)];
}

template <bool Limit, bool Premultiply>
const CodeSteps& planeCodeSteps() {
    static const CodeSteps steps = findCodeSteps([](const float* v, int n, std::uint8_t* codes) {
        codesOfOpaqueValues([](float* r, float* g, float* b, float* a, int count, const float* k, std::uint8_t* out) {
            encodeSRGBPlanes256<Limit, Premultiply>(PlanarSpan{r, g, b, a, count}, out, k);
        }, v, n, codes);
    });
    return steps;
}

template <bool Limit, bool Premultiply>
const CodeSteps& pixelCodeSteps() {
    static const CodeSteps steps = findCodeSteps([](const float* v, int n, std::uint8_t* codes) {
        codesOfOpaqueValues([](float* r, float* g, float* b, float*, int count, const float* k, std::uint8_t* out) {
            std::vector<Color> pixels(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) pixels[size_t(i)] = Color{r[i], g[i], b[i], 1.0f};
            encodeSRGB256<Limit, Premultiply>(&pixels[0].r, out, count, k);
        }, v, n, codes);
    });
    return steps;
}

// The byte of each of 8 values by the table; `far` gains the lanes in a window.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256i steppedCodes(const CodeSteps& t, __m256i bits, __m256i& far) {
    const __m256i from = _mm256_set1_epi32(CodeSteps::first);
    const __m256i bucket = _mm256_min_epi32(_mm256_srli_epi32(_mm256_sub_epi32(_mm256_max_epi32(bits, from), from), CodeSteps::shift),
                                            _mm256_set1_epi32(CodeSteps::buckets));
    const __m256i entry = _mm256_i32gather_epi32(t.entry, bucket, 4);
    // From the step on: offset − step ≥ 0; in the window: 0 ≤ offset − step < width.
    const __m256i past = _mm256_sub_epi32(_mm256_and_si256(bits, _mm256_set1_epi32(CodeSteps::offsets - 1)), _mm256_srli_epi32(entry, 16));
    const __m256i before = _mm256_srai_epi32(past, 31);  // -1 before the step
    const __m256i width = _mm256_srli_epi32(_mm256_slli_epi32(entry, 16), 25);
    far = _mm256_or_si256(far, _mm256_andnot_si256(before, _mm256_cmpgt_epi32(width, past)));
    return _mm256_add_epi32(_mm256_and_si256(entry, _mm256_set1_epi32(0x1FF)), before);
}

// matrixRow<true> over 8 pixels.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256 matrixRow256(const __m256 (&k)[9], int i, __m256 r, __m256 g, __m256 b) {
    return _mm256_fmadd_ps(k[i + 2], b, _mm256_fmadd_ps(k[i], r, _mm256_mul_ps(k[i + 1], g)));
}

// Three matrix rows of 8 opaque pixels → their words through the table (the alpha byte of 1 is
// 255), or false if a value lies where only the curve knows its code.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline bool steppedWords(const CodeSteps& t, const __m256 (&k)[9], __m256 r, __m256 g,
                                                                          __m256 b, __m256i& words) {
    const __m256i xb = _mm256_castps_si256(matrixRow256(k, 0, r, g, b)), yb = _mm256_castps_si256(matrixRow256(k, 3, r, g, b)),
                  zb = _mm256_castps_si256(matrixRow256(k, 6, r, g, b));
    // Values from 2^16 up and NaN (negative ones are less as integers too).
    __m256i far = _mm256_cmpgt_epi32(_mm256_max_epi32(_mm256_max_epi32(xb, yb), zb), _mm256_set1_epi32(CodeSteps::beyond - 1));
    const __m256i x = steppedCodes(t, xb, far), y = steppedCodes(t, yb, far), z = steppedCodes(t, zb, far);
    if (!_mm256_testz_si256(far, far)) return false;
    words = _mm256_or_si256(_mm256_or_si256(x, _mm256_slli_epi32(y, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(z, 16), _mm256_set1_epi32(std::int32_t(0xFF000000u))));
    return true;
}

// The planes' encode: vectors of 8 opaque pixels by the table, every other run of pixels (soft or
// no alpha, far values, the tail) through the curve's kernel.
template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGBPlanesStepped256(const PlanarSpan& p, std::uint8_t* __restrict out, const float* __restrict k) {
    const CodeSteps& t = planeCodeSteps<Limit, Premultiply>();
    if (!t.exact) return encodeSRGBPlanes256<Limit, Premultiply>(p, out, k);
    __m256 m[9];
    for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(k[i]);
    const __m256 opaque = _mm256_set1_ps(1.0f);
    int curved = 0;  // pixels from here on not yet encoded
    const auto byCurve = [&](int end) {
        if (end > curved)
            encodeSRGBPlanes256<Limit, Premultiply>(PlanarSpan{p.r + curved, p.g + curved, p.b + curved, p.a + curved, end - curved}, out + 4 * curved, k);
    };
    const float *__restrict r = p.r, *__restrict g = p.g, *__restrict b = p.b, *__restrict a = p.a;
    for (int i = 0; i + 8 <= p.count; i += 8) {
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(a + i), opaque, _CMP_EQ_OQ)) != 0xFF) continue;
        __m256i words;
        if (!steppedWords(t, m, _mm256_loadu_ps(r + i), _mm256_loadu_ps(g + i), _mm256_loadu_ps(b + i), words)) continue;
        byCurve(i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), words);
        curved = i + 8;
    }
    byCurve(p.count);
}

// The same from premultiplied pixels (for opaque ones the division by alpha is exact too).
template <bool Limit, bool Premultiply>
[[gnu::target("avx2,fma")]] void encodeSRGBStepped256(const float* __restrict rgba, std::uint8_t* __restrict out, int n,
                                                      const float* __restrict k) {
    const CodeSteps& t = pixelCodeSteps<Limit, Premultiply>();
    if (!t.exact) return encodeSRGB256<Limit, Premultiply>(rgba, out, n, k);
    __m256 m[9];
    for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(k[i]);
    const __m256 opaque = _mm256_set1_ps(1.0f);
    // The vectors hold pixels 0 2 4 6 1 3 5 7 after the transpose: the words go back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int curved = 0;
    const auto byCurve = [&](int end) {
        if (end > curved) encodeSRGB256<Limit, Premultiply>(rgba + 4 * curved, out + 4 * curved, end - curved, k);
    };
    for (int i = 0; i + 8 <= n; i += 8) {
        const float* q = rgba + 4 * i;
        const __m256 p01 = _mm256_loadu_ps(q), p23 = _mm256_loadu_ps(q + 8), p45 = _mm256_loadu_ps(q + 16), p67 = _mm256_loadu_ps(q + 24);
        const __m256 rg0 = _mm256_unpacklo_ps(p01, p23), ba0 = _mm256_unpackhi_ps(p01, p23);
        const __m256 rg1 = _mm256_unpacklo_ps(p45, p67), ba1 = _mm256_unpackhi_ps(p45, p67);
        const __m256 a = _mm256_shuffle_ps(ba0, ba1, 0xEE);
        if (_mm256_movemask_ps(_mm256_cmp_ps(a, opaque, _CMP_EQ_OQ)) != 0xFF) continue;
        __m256i words;
        if (!steppedWords(t, m, _mm256_shuffle_ps(rg0, rg1, 0x44), _mm256_shuffle_ps(rg0, rg1, 0xEE), _mm256_shuffle_ps(ba0, ba1, 0x44), words))
            continue;
        byCurve(i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_permutevar8x32_epi32(words, order));
        curved = i + 8;
    }
    byCurve(n);
}
#endif

// The span encoder for the limit and premultiply choices, for the widest vectors the processor has
// (checked once); stepped: opaque pixels' codes read off the curve's table where the processor can.
EncodeSpan encodeSRGBSpan(bool limit, bool premultiply, bool stepped = true) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasFusedWideVectors() && stepped) {
        if (limit) return premultiply ? encodeSRGBStepped256<true, true> : encodeSRGBStepped256<true, false>;
        return premultiply ? encodeSRGBStepped256<false, true> : encodeSRGBStepped256<false, false>;
    }
    if (detail::hasFusedWideVectors()) {
        if (limit) return premultiply ? encodeSRGB256<true, true> : encodeSRGB256<true, false>;
        return premultiply ? encodeSRGB256<false, true> : encodeSRGB256<false, false>;
    }
#endif
    if (limit) return premultiply ? encodeSRGBBase<true, true> : encodeSRGBBase<true, false>;
    return premultiply ? encodeSRGBBase<false, true> : encodeSRGBBase<false, false>;
}

EncodePlanes encodeSRGBPlanesSpan(bool limit, bool premultiply, bool stepped = true) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (detail::hasFusedWideVectors() && stepped) {
        if (limit) return premultiply ? encodeSRGBPlanesStepped256<true, true> : encodeSRGBPlanesStepped256<true, false>;
        return premultiply ? encodeSRGBPlanesStepped256<false, true> : encodeSRGBPlanesStepped256<false, false>;
    }
    if (detail::hasFusedWideVectors()) {
        if (limit) return premultiply ? encodeSRGBPlanes256<true, true> : encodeSRGBPlanes256<true, false>;
        return premultiply ? encodeSRGBPlanes256<false, true> : encodeSRGBPlanes256<false, false>;
    }
#endif
    if (limit) return premultiply ? encodeSRGBPlanesBase<true, true> : encodeSRGBPlanesBase<true, false>;
    return premultiply ? encodeSRGBPlanesBase<false, true> : encodeSRGBPlanesBase<false, false>;
}

}  // namespace

void detail::encodeSRGBBytes(const Color* pixels, int count, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBSpan(limit, premultiply)(&pixels[0].r, out, count, k);
}

void detail::encodeSRGBBytes(const PlanarSpan& planes, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBPlanesSpan(limit, premultiply)(planes, out, k);
}

bool detail::hasSRGBCodeSteps(bool planar, bool limit, bool premultiply) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (!detail::hasFusedWideVectors()) return false;
    if (planar) {
        if (limit) return (premultiply ? planeCodeSteps<true, true>() : planeCodeSteps<true, false>()).exact;
        return (premultiply ? planeCodeSteps<false, true>() : planeCodeSteps<false, false>()).exact;
    }
    if (limit) return (premultiply ? pixelCodeSteps<true, true>() : pixelCodeSteps<true, false>()).exact;
    return (premultiply ? pixelCodeSteps<false, true>() : pixelCodeSteps<false, false>()).exact;
#else
    return false;
#endif
}

void detail::encodeSRGBBytesByCurve(const Color* pixels, int count, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBSpan(limit, premultiply, false)(&pixels[0].r, out, count, k);
}

void detail::encodeSRGBBytesByCurve(const PlanarSpan& planes, const float k[9], bool limit, bool premultiply, std::uint8_t* out) {
    encodeSRGBPlanesSpan(limit, premultiply, false)(planes, out, k);
}

// 8-bit pictures with the sRGB curve (sRGB, Display P3): the preview's format, at a fraction of the
// general path's cost.
void ImageContext::renderSRGBBytes(const Image& image, const PixelRect& r, ColorSpace colorSpace, bool premultiplied,
                                   Bitmap& bm) const {
    const ColorMatrix3 m = conversionMatrix(workingSpace_, colorSpace);
    float k[9];
    for (int i = 0; i < 9; ++i) k[i] = float(m.m[i]);
    const bool limit = !isExtended(colorSpace);
    if (endsInStraightSteps(image)) {
        // The chain's last steps leave straight planes: encoded as they are, never premultiplied
        // into pixels only to be divided again.
        const EncodePlanes encode = encodeSRGBPlanesSpan(limit, premultiplied);
        renderStraightPlanes(image, r, [&](const PlanarSpan& p) { encode(p, bm.row(p.y - r.y) + size_t(p.x - r.x) * 4, k); });
        return;
    }
    const EncodeSpan encode = encodeSRGBSpan(limit, premultiplied);
    renderSpans(image, r, [&](int x, int y, int n, const Color* px) { encode(&px[0].r, bm.row(y - r.y) + size_t(x - r.x) * 4, n, k); });
}

Bitmap ImageContext::render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace,
                            bool premultiplied) const {
    return render(image, rect, format, colorSpace, premultiplied, {});
}

Bitmap ImageContext::render(const Image& image, const Rect& rect, PixelFormat format, ColorSpace colorSpace, bool premultiplied,
                            std::vector<std::uint8_t> reused) const {
    PixelRect r = PixelRect::covering(rect);
    Bitmap bm{r.width, r.height, format, colorSpace, premultiplied, {}};
    if (r.isEmpty()) return {0, 0, format, colorSpace, premultiplied, {}};
    // Every pixel of the rect is written below, so bytes of an earlier frame never show through.
    const size_t bytes = bm.bytesPerRow() * size_t(r.height);
    if (reused.capacity() >= bytes && reused.capacity() / 2 < bytes) bm.data = std::move(reused);
    else reserveInLargePages(bm.data, bytes);
    bm.data.resize(bytes);
    if (format == PixelFormat::rgba8 && transferFunction(colorSpace) == TransferFunction::sRGB) {
        renderSRGBBytes(image, r, colorSpace, premultiplied, bm);
        return bm;
    }
    if (format == PixelFormat::rgbaHalf && premultiplied) {
        renderHalfFloats(*this, image, rect, colorSpace, bm.data.data(), bm.bytesPerRow());
        return bm;
    }
    Image converted = convertFromWorkingSpace(image, workingSpace_, colorSpace);
    std::array<float, 3> w = luminanceWeights(colorSpace);
    TransferFunction tf = transferFunction(colorSpace);
    bool limit = !isExtended(colorSpace);
    const size_t bpp = Bitmap::bytesPerPixel(format);
    // The gray value needs luminance of linear light, so it is taken before encoding.
    Image source = format == PixelFormat::gray8 ? convertFromWorkingSpace(image, workingSpace_, ColorSpace::extendedLinearSRGB) : converted;
    ColorMatrix3 toTarget = conversionMatrix(ColorSpace::extendedLinearSRGB, colorSpace);
    renderSpans(source, r, [&](int x, int y, int n, const Color* px) {
        std::uint8_t* dst = bm.row(y - r.y) + size_t(x - r.x) * bpp;
        for (int i = 0; i < n; ++i) {
            Color c = px[i];
            if (!premultiplied && format != PixelFormat::gray8) c = unpremultiplied(c);
            switch (format) {
            case PixelFormat::rgba8:
                dst[4 * i] = toByte(c.r); dst[4 * i + 1] = toByte(c.g); dst[4 * i + 2] = toByte(c.b); dst[4 * i + 3] = toByte(c.a);
                break;
            case PixelFormat::rgbaHalf: {
                std::uint16_t h[4] = {floatToHalf(c.r), floatToHalf(c.g), floatToHalf(c.b), floatToHalf(c.a)};
                std::memcpy(dst + 8 * i, h, 8);
                break;
            }
            case PixelFormat::rgbaFloat:
                std::memcpy(dst + 16 * i, &c, 16);
                break;
            case PixelFormat::gray8: {
                auto t = toTarget.apply({c.r, c.g, c.b});
                float y = float(w[0] * t[0] + w[1] * t[1] + w[2] * t[2]);
                float e = encodeTransfer(tf, y);
                dst[i] = toByte(limit ? std::clamp(e, 0.0f, 1.0f) : e);
                break;
            }
            }
        }
    });
    return bm;
}

Image ImageContext::image(const Bitmap& bm, Point origin) const {
    return workingImage(*this, PixelRows{bm.width, bm.height, bm.format, bm.colorSpace, bm.premultiplied, bm.data.data(), bm.bytesPerRow()},
                        origin);
}

// Each row is decoded to straight linear values of the pixels' primaries, then taken by matrix into
// the working space and premultiplied while it is still in cache.
Image workingImage(const ImageContext& context, const PixelRows& bm, Point origin) {
    PixelRect r{int(std::lround(origin.x)), int(std::lround(origin.y)), bm.width, bm.height};
    WorkingPixels buf(r);
    TransferFunction tf = transferFunction(bm.colorSpace);
    ByteDecoder dec(tf);
    const float* const halfTable = bm.format == PixelFormat::rgbaHalf ? halfDecodingTable(tf) : nullptr;
    const size_t bpp = Bitmap::bytesPerPixel(bm.format);
    // Straight linear values of the bitmap's primaries → premultiplied working space.
    ColorMatrix3 m3 = conversionMatrix(bm.colorSpace, context.workingColorSpace());
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = float(m3.m[i]);
    if (bm.format == PixelFormat::gray8) std::fill(m, m + 9, 0.0f), m[0] = m[4] = m[8] = 1.0f;  // grey stays neutral
    tbb::parallel_for(0, bm.height, [&](int y) {
        const std::uint8_t* src = bm.row(y);
        Color* out = buf.row(r.y + y);
        if (halfTable && bm.premultiplied) {
            // Opaque half floats (every pixel of a decoded video frame) in one pass: the table's
            // values through the matrix, their alpha of exactly 1 leaving the products as they are.
            // A row with any other alpha takes the general loop below.
            const auto* h = reinterpret_cast<const std::uint16_t*>(src);
            bool opaque = true;
            for (int x = 0; x < bm.width && opaque; ++x) opaque = h[4 * x + 3] == kHalfOne;
            if (opaque) {
                for (int x = 0; x < bm.width; ++x, h += 4) {
                    const float cr = halfTable[h[0]], cg = halfTable[h[1]], cb = halfTable[h[2]];
                    out[x] = {m[0] * cr + m[1] * cg + m[2] * cb, m[3] * cr + m[4] * cg + m[5] * cb,
                              m[6] * cr + m[7] * cg + m[8] * cb, 1.0f};
                }
                return;
            }
        }
        for (int x = 0; x < bm.width; ++x) {
            const std::uint8_t* p = src + size_t(x) * bpp;
            Color c;
            switch (bm.format) {
            case PixelFormat::rgba8: {
                // Premultiplied bytes are divided by alpha before the transfer is undone.
                float a = p[3] / 255.0f;
                float k = bm.premultiplied ? (p[3] ? 255.0f / p[3] : 0.0f) : 1.0f;
                // An opaque pixel's bytes divide by exactly 1: the table's values.
                auto lin = [&](std::uint8_t v) {
                    if (!bm.premultiplied || p[3] == 255) return dec.table[v];
                    return decodeTransfer(tf, std::min(1.0f, v * k / 255.0f));
                };
                c = {lin(p[0]), lin(p[1]), lin(p[2]), a};
                break;
            }
            case PixelFormat::rgbaHalf: {
                std::uint16_t h[4];
                std::memcpy(h, p, 8);
                // Straight, or opaque (dividing by an alpha of exactly 1 changes nothing): read off the table.
                if (halfTable && (!bm.premultiplied || h[3] == kHalfOne)) {
                    c = {halfTable[h[0]], halfTable[h[1]], halfTable[h[2]], halfToFloat(h[3])};
                    break;
                }
                c = {halfToFloat(h[0]), halfToFloat(h[1]), halfToFloat(h[2]), halfToFloat(h[3])};
                if (bm.premultiplied) c = unpremultiplied(c);
                c = {decodeTransfer(tf, c.r), decodeTransfer(tf, c.g), decodeTransfer(tf, c.b), c.a};
                break;
            }
            case PixelFormat::rgbaFloat: {
                std::memcpy(&c, p, 16);
                if (bm.premultiplied) c = unpremultiplied(c);
                c = {decodeTransfer(tf, c.r), decodeTransfer(tf, c.g), decodeTransfer(tf, c.b), c.a};
                break;
            }
            case PixelFormat::gray8: {
                float g = dec.table[p[0]];
                c = {g, g, g, 1};
                break;
            }
            }
            out[x] = premultiplied(Color{m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                                         m[6] * c.r + m[7] * c.g + m[8] * c.b, c.a});
        }
    });
    return Image::fromPixels(std::move(buf));
}

void renderHalfFloats(const ImageContext& context, const Image& image, const Rect& rect, ColorSpace colorSpace,
                      std::uint8_t* data, std::size_t bytesPerRow) {
    const PixelRect r = PixelRect::covering(rect);
    if (r.isEmpty()) return;
    const Image converted = convertFromWorkingSpace(image, context.workingColorSpace(), colorSpace);
    renderSpans(converted, r, [&](int x, int y, int n, const Color* px) {
        // Colours are r, g, b, a floats in a row, as the half-float pixels are halves.
        auto* dst = reinterpret_cast<std::uint16_t*>(data + size_t(y - r.y) * bytesPerRow) + size_t(x - r.x) * 4;
        floatsToHalves(&px[0].r, dst, size_t(n) * 4);
    });
}

}  // namespace kavri::imaging
