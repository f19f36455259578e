// The time stretcher's vector kernels: compiled once per vector width (Highway chooses the widest
// the machine has at run time) and without fused multiply-add, so that every width computes
// exactly what the plain loop does.
#include "Timeline/TimeStretchSearch.hpp"

#include <cmath>
#include <cstdint>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once per vector target, so this must remain the
// path of this very source file.
#define HWY_TARGET_INCLUDE "Timeline/TimeStretchSearch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

// From here to HWY_AFTER_NAMESPACE() the code is compiled once for each target, each time in a
// namespace of its own.
HWY_BEFORE_NAMESPACE();
namespace kavri {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The eight running sums of stretchDot() are one vector of eight lanes, or two of four.
using Lanes8 = hn::CappedTag<float, 8>;
// With eight lanes kVectors is 1, with four it is 2; the number of running sums stays eight either
// way.
constexpr int kWidth = static_cast<int>(hn::MaxLanes(Lanes8()));
constexpr int kVectors = 8 / kWidth;
static_assert(kWidth * kVectors == 8, "eight lanes in whole vectors");

// Adds the eight running sums pairwise, then the products from `from` on one by one.
float finish(const float* partial, const float* a, const float* b, int from, int n) {
    // Float addition is not associative, so this grouping must stay the same as in stretchDot(),
    // or the two would round differently.
    float s = ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
    // With n = 20 the vector loop stops at 16 and the products 16 to 19 are added here.
    for (int i = from; i < n; ++i) s += a[i] * b[i];
    return s;
}

// The four sums of `G` neighbouring candidates in one pass over the tail, enough independent
// running sums for the adders to stay busy.
template <int G>
HWY_INLINE void candidateSums(const float* tl, const float* tr, const float* l, const float* r, int n, float* sums) {
    const Lanes8 d;
    using V = hn::Vec<Lanes8>;
    // Indexed by candidate, by which of the four sums, and by vector within the eight lanes.
    V acc[G][4][kVectors];
    for (int g = 0; g < G; ++g)
        for (int k = 0; k < 4; ++k)
            for (int v = 0; v < kVectors; ++v) acc[g][k][v] = hn::Zero(d);
    int i = 0;
    // Steps by eight whatever the vector width, so the remainder left to finish() is the same on
    // every machine.
    for (; i + 8 <= n; i += 8)
        for (int v = 0; v < kVectors; ++v) {
            const int at = i + v * kWidth;
            const V a = hn::LoadU(d, tl + at);
            const V b = hn::LoadU(d, tr + at);
            for (int g = 0; g < G; ++g) {
                // Candidate g is the same audio read g samples later, so neighbours share the tail
                // already loaded in a and b. Such starts can fall on any sample, hence the
                // unaligned loads.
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
        // The pairs follow the order of the accumulators: tail by candidate for left and right,
        // then each candidate channel by itself.
        const float* first[4] = {tl, tr, x, y};
        const float* second[4] = {x, y, x, y};
        for (int k = 0; k < 4; ++k) {
            HWY_ALIGN float partial[8];
            // Vector v fills the lanes from v * kWidth on, which puts the sums in the order
            // stretchDot() keeps them. Store() needs the aligned buffer declared above.
            for (int v = 0; v < kVectors; ++v) hn::Store(acc[g][k][v], d, partial + v * kWidth);
            sums[4 * g + k] = finish(partial, first[k], second[k], i, n);
        }
    }
}

void SimilaritySums(const float* tl, const float* tr, const float* l, const float* r, int n, int count, float* sums) {
    // Two candidates at a time where one vector holds all eight sums, one where it takes two.
    constexpr int kGroup = kVectors == 1 ? 2 : 1;
    int j = 0;
    // For 97 candidates in pairs this makes 48 passes and leaves one for the loop below; with
    // groups of one nothing is left over.
    for (; j + kGroup <= count; j += kGroup) candidateSums<kGroup>(tl, tr, l + j, r + j, n, sums + 4 * j);
    for (; j < count; ++j) candidateSums<1>(tl, tr, l + j, r + j, n, sums + 4 * j);
}

// Each output sample is its own product and sum, so any vector width gives the plain loop's values.
void OverlapAdd(const float* left, const float* right, const float* window, int n, float* sumLeft, float* sumRight,
                float* sumWindow) {
    // Uses the full width of the machine, unlike the eight capped lanes above, because no sum here
    // runs across samples.
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto w = hn::LoadU(d, window + i);
        hn::StoreU(hn::Add(hn::LoadU(d, sumLeft + i), hn::Mul(hn::LoadU(d, left + i), w)), d, sumLeft + i);
        hn::StoreU(hn::Add(hn::LoadU(d, sumRight + i), hn::Mul(hn::LoadU(d, right + i), w)), d, sumRight + i);
        hn::StoreU(hn::Add(hn::LoadU(d, sumWindow + i), w), d, sumWindow + i);
    }
    // Takes the last samples that do not fill a vector; ranges shorter than one vector, or empty,
    // go through here alone.
    for (; i < n; ++i) {
        sumLeft[i] += left[i] * window[i];
        sumRight[i] += right[i] * window[i];
        sumWindow[i] += window[i];
    }
}

// Divides first and judges afterwards, without stopping at a fault, so the loop stays free of
// branches. The result says only that something went wrong; next() searches for the sample.
bool Normalise(const float* sumLeft, const float* sumRight, const float* sumWindow, int n, float* left, float* right) {
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    auto good = hn::MaskFromVec(hn::Set(d, -1.0f));
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto w = hn::LoadU(d, sumWindow + i);
        const auto l = hn::Div(hn::LoadU(d, sumLeft + i), w);
        const auto r = hn::Div(hn::LoadU(d, sumRight + i), w);
        // A NaN window sum fails the comparison with zero, and a division by zero shows up as a
        // quotient that is not finite.
        good = hn::And(good, hn::And(hn::Gt(w, hn::Zero(d)), hn::And(hn::IsFinite(l), hn::IsFinite(r))));
        hn::StoreU(l, d, left + i);
        hn::StoreU(r, d, right + i);
    }
    bool ok = hn::AllTrue(d, good);
    for (; i < n; ++i) {
        left[i] = sumLeft[i] / sumWindow[i];
        right[i] = sumRight[i] / sumWindow[i];
        // Once ok is false the tests are skipped, but the two divisions above still write every
        // sample.
        ok = ok && sumWindow[i] > 0 && std::isfinite(left[i]) && std::isfinite(right[i]);
    }
    return ok;
}

// Counts in frames, so the interleaved position is always twice i; zero frames leave both outputs
// untouched.
void Deinterleave(const float* interleaved, std::int64_t frames, float* left, float* right) {
    const hn::ScalableTag<float> d;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(d));
    std::int64_t i = 0;
    for (; i + lanes <= frames; i += lanes) {
        hn::Vec<decltype(d)> l, r;
        hn::LoadInterleaved2(d, interleaved + 2 * i, l, r);
        hn::StoreU(l, d, left + i);
        hn::StoreU(r, d, right + i);
    }
    for (; i < frames; ++i) {
        left[i] = interleaved[2 * i];
        right[i] = interleaved[2 * i + 1];
    }
}

// The reverse of Deinterleave(): the output must have room for two floats per frame.
void Interleave(const float* left, const float* right, std::int64_t frames, float* interleaved) {
    const hn::ScalableTag<float> d;
    const auto lanes = static_cast<std::int64_t>(hn::Lanes(d));
    std::int64_t i = 0;
    for (; i + lanes <= frames; i += lanes)
        hn::StoreInterleaved2(hn::LoadU(d, left + i), hn::LoadU(d, right + i), d, interleaved + 2 * i);
    for (; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
}

}  // namespace
}  // namespace HWY_NAMESPACE
}  // namespace kavri
// Ends the part compiled per target. The HWY_ONCE block below is compiled a single time, which
// keeps the public functions from being defined repeatedly.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri {

// Each export builds a table of the per-target versions of one kernel, from which
// HWY_DYNAMIC_DISPATCH picks at the call.
HWY_EXPORT(SimilaritySums);
HWY_EXPORT(OverlapAdd);
HWY_EXPORT(Normalise);
HWY_EXPORT(Deinterleave);
HWY_EXPORT(Interleave);

void stretchOverlapAdd(const float* left, const float* right, const float* window, int n, float* sumLeft, float* sumRight,
                       float* sumWindow) {
    HWY_DYNAMIC_DISPATCH(OverlapAdd)(left, right, window, n, sumLeft, sumRight, sumWindow);
}

bool stretchNormalise(const float* sumLeft, const float* sumRight, const float* sumWindow, int n, float* left, float* right) {
    return HWY_DYNAMIC_DISPATCH(Normalise)(sumLeft, sumRight, sumWindow, n, left, right);
}

void stretchDeinterleave(const float* interleaved, std::int64_t frames, float* left, float* right) {
    HWY_DYNAMIC_DISPATCH(Deinterleave)(interleaved, frames, left, right);
}

void stretchInterleave(const float* left, const float* right, std::int64_t frames, float* interleaved) {
    HWY_DYNAMIC_DISPATCH(Interleave)(left, right, frames, interleaved);
}

void stretchSimilaritySums(const float* tailLeft, const float* tailRight, const float* left, const float* right, int n,
                           int count, float* sums) {
    HWY_DYNAMIC_DISPATCH(SimilaritySums)(tailLeft, tailRight, left, right, n, count, sums);
}

// Plain code without dispatch that sets the summation order the vector kernel has to reproduce. A
// change to the eight partial sums, their pairing or the remainder must be made in candidateSums()
// and finish() as well.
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
