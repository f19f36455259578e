#include "Platform/Foundation/HalfFloat.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace kavri {
namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The processor rounds to nearest even as floatToHalf does and widens exactly as halfToFloat
// does; only NaNs come out with other payload bits, so groups holding one take the plain loop.
[[gnu::target("avx2,f16c")]] std::size_t floatsToHalvesF16C(const float* src, std::uint16_t* dst, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(src + i);
        if (_mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)) != 0) {
            for (std::size_t k = i; k < i + 8; ++k) dst[k] = floatToHalf(src[k]);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
    }
    return i;
}

[[gnu::target("avx2,f16c")]] std::size_t halvesToFloatsF16C(const std::uint16_t* src, float* dst, std::size_t n) {
    const __m128i exponent = _mm_set1_epi16(0x7c00);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Infinities and NaNs (all exponent bits set) keep their exact bits through the plain loop.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(h, exponent), exponent)) != 0) {
            for (std::size_t k = i; k < i + 8; ++k) dst[k] = halfToFloat(src[k]);
            continue;
        }
        _mm256_storeu_ps(dst + i, _mm256_cvtph_ps(h));
    }
    return i;
}
#endif

}  // namespace

bool hasF16C() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool kF16C = [] {
        __builtin_cpu_init();
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __builtin_cpu_supports("avx2") != 0 && __get_cpuid(1, &a, &b, &c, &d) && (c & bit_F16C) != 0;
    }();
    return kF16C;
#else
    return false;
#endif
}

void floatsToHalves(const float* src, std::uint16_t* dst, std::size_t n) {
    std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasF16C()) i = floatsToHalvesF16C(src, dst, n);
#endif
    for (; i < n; ++i) dst[i] = floatToHalf(src[i]);
}

void halvesToFloats(const std::uint16_t* src, float* dst, std::size_t n) {
    std::size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasF16C()) i = halvesToFloatsF16C(src, dst, n);
#endif
    for (; i < n; ++i) dst[i] = halfToFloat(src[i]);
}

}  // namespace kavri
