// Compiled once per vector width (Highway chooses the widest the machine has at run time) and
// without fused multiply-add, so that every width sums exactly as the plain loop does.
#include "Timeline/TimeStretchSearch.hpp"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Timeline/TimeStretchSearch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The eight running sums of stretchDot() are one vector of eight lanes, or two of four.
using Lanes8 = hn::CappedTag<float, 8>;
constexpr int kWidth = static_cast<int>(hn::MaxLanes(Lanes8()));
constexpr int kVectors = 8 / kWidth;
static_assert(kWidth * kVectors == 8, "eight lanes in whole vectors");

// Adds the eight running sums pairwise, then the products from `from` on one by one.
float finish(const float* partial, const float* a, const float* b, int from, int n) {
    float s = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    for (int i = from; i < n; ++i) s += a[i] * b[i];
    return s;
}

// The four sums of `G` neighbouring candidates in one pass over the tail, enough independent
// running sums for the adders to stay busy.
template <int G>
HWY_INLINE void candidateSums(const float* tl, const float* tr, const float* l, const float* r, int n, float* sums) {
    const Lanes8 d;
    using V = hn::Vec<Lanes8>;
    V acc[G][4][kVectors];
    for (int g = 0; g < G; ++g)
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < kVectors; ++v) acc[g][k][v] = hn::Zero(d);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int v = 0; v < kVectors; ++v) {
            const int at = i + v * kWidth;
            const V a = hn::LoadU(d, tl + at);
            const V b = hn::LoadU(d, tr + at);
            for (int g = 0; g < G; ++g) {
                const V x = hn::LoadU(d, l + g + at);
                const V y = hn::LoadU(d, r + g + at);
                acc[g][0][v] = hn::Add(acc[g][0][v], hn::Mul(a, x));
                acc[g][1][v] = hn::Add(acc[g][1][v], hn::Mul(b, y));
                acc[g][2][v] = hn::Add(acc[g][2][v], hn::Mul(x, x));
                acc[g][3][v] = hn::Add(acc[g][3][v], hn::Mul(y, y));
            }
        }
    for (int g = 0; g < G; ++g) {
        const float* x = l + g;
        const float* y = r + g;
        const float* first[4] = {tl, tr, x, y};
        const float* second[4] = {x, y, x, y};
        for (int k = 0; k < 4; ++k) {
            HWY_ALIGN float partial[8];
            for (int v = 0; v < kVectors; ++v) hn::Store(acc[g][k][v], d, partial + v * kWidth);
            sums[4 * g + k] = finish(partial, first[k], second[k], i, n);
        }
    }
}

void SimilaritySums(const float* tl, const float* tr, const float* l, const float* r, int n, int count, float* sums) {
    // Two candidates at a time where one vector holds all eight sums, one where it takes two.
    constexpr int kGroup = kVectors == 1 ? 2 : 1;
    int j = 0;
    for (; j + kGroup <= count; j += kGroup) candidateSums<kGroup>(tl, tr, l + j, r + j, n, sums + 4 * j);
    for (; j < count; ++j) candidateSums<1>(tl, tr, l + j, r + j, n, sums + 4 * j);
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace kavri
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

HWY_EXPORT(SimilaritySums);

void stretchSimilaritySums(const float* tailLeft, const float* tailRight, const float* left, const float* right, int n,
                           int count, float* sums) {
    HWY_DYNAMIC_DISPATCH(SimilaritySums)(tailLeft, tailRight, left, right, n, count, sums);
}

float stretchDot(const float* a, const float* b, int n) {
    float partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l) partial[l] += a[i + l] * b[i + l];
    float sum = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace kavri
#endif
