// Compiled once per vector width (the library re-includes this file for each); the widest one the
// processor has is chosen on the first call.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Imaging/GaussianKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>

#include "Platform/Imaging/GaussianKernels.hpp"

HWY_BEFORE_NAMESPACE();
namespace kavri::imaging::kernels::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;

// Four outputs at once, taps in pairs around each. Output j sits at tap position P·j; load(m)
// gives the vector m taps away from output 0. The taps of one output at k + P are the taps of
// its neighbour at k, so each step loads two new vectors only: the others move one output over,
// which the slot numbering below does without copying (slot of output j at sub-step s:
// (j − s) mod 4 for the left taps, (j + s) mod 4 for the right ones).
constexpr int kBlock = 4;

template <class Load>
HWY_INLINE void symmetricBlock(D d, const float* w, int r, int P, const Load& load, V* acc) {
    const V w0 = hn::Set(d, w[0]);
    for (int j = 0; j < kBlock; ++j) acc[j] = hn::Mul(w0, load(P * j));
    for (int rho = 1; rho <= P && rho <= r; ++rho) {
        V lo[kBlock], hi[kBlock];
        for (int j = 0; j < kBlock; ++j) {
            lo[j] = load(P * j - rho);
            hi[j] = load(P * j + rho);
        }
        int k = rho;
        int steps = (r - rho) / P + 1;
        auto step = [&](auto sub) {
            constexpr int s = decltype(sub)::value;
            const V wk = hn::Set(d, w[k]);
            for (int j = 0; j < kBlock; ++j)
                acc[j] = hn::MulAdd(wk, hn::Add(lo[(j - s + kBlock) % kBlock], hi[(j + s) % kBlock]), acc[j]);
            if (k + P <= r) {
                lo[(kBlock - 1 - s) % kBlock] = load(-k - P);
                hi[s % kBlock] = load(P * (kBlock - 1) + k + P);
            }
            k += P;
        };
        using S0 = std::integral_constant<int, 0>;
        using S1 = std::integral_constant<int, 1>;
        using S2 = std::integral_constant<int, 2>;
        using S3 = std::integral_constant<int, 3>;
        for (; steps >= kBlock; steps -= kBlock) {
            step(S0{});
            step(S1{});
            step(S2{});
            step(S3{});
        }
        if (steps > 0) step(S0{});
        if (steps > 1) step(S1{});
        if (steps > 2) step(S2{});
    }
}

// One output from its own taps.
template <class Load>
HWY_INLINE V symmetricOne(D d, const float* w, int r, const Load& load) {
    V acc = hn::Mul(hn::Set(d, w[0]), load(0));
    for (int k = 1; k <= r; ++k) acc = hn::MulAdd(hn::Set(d, w[k]), hn::Add(load(-k), load(k)), acc);
    return acc;
}

void SymmetricRow(const float* c, float* out, int count, const float* w, int r) {
    const D d;
    const int N = int(hn::Lanes(d));
    int i = 0;
    if (N >= 4) {
        const int P = N / 4;  // pixels per vector: the tap distance between neighbouring outputs
        for (; i + kBlock * N <= count; i += kBlock * N) {
            const float* base = c + i;
            V acc[kBlock];
            symmetricBlock(d, w, r, P, [&](int m) { return hn::LoadU(d, base + 4 * m); }, acc);
            for (int j = 0; j < kBlock; ++j) hn::StoreU(acc[j], d, out + i + j * N);
        }
        for (; i + N <= count; i += N) {
            const float* base = c + i;
            hn::StoreU(symmetricOne(d, w, r, [&](int m) { return hn::LoadU(d, base + 4 * m); }), d, out + i);
        }
    }
    for (; i < count; ++i) {
        float acc = w[0] * c[i];
        for (int k = 1; k <= r; ++k) acc += w[k] * (c[i - 4 * k] + c[i + 4 * k]);
        out[i] = acc;
    }
}

void SymmetricColumns(const float* const* in, float* const* out, int outRows, int count, const float* w, int r) {
    const D d;
    const int N = int(hn::Lanes(d));
    // Columns a few vectors wide at a time, so that the rows under the filter stay in the first
    // level cache as it moves down.
    const int chunk = std::max(N, 64);
    for (int x0 = 0; x0 < count; x0 += chunk) {
        const int x1 = std::min(count, x0 + chunk);
        int y = 0;
        if (N >= 4) {
            for (; y + kBlock <= outRows; y += kBlock) {
                const float* const* rows = in + y + r;
                int i = x0;
                for (; i + N <= x1; i += N) {
                    V acc[kBlock];
                    symmetricBlock(d, w, r, 1, [&](int m) { return hn::LoadU(d, rows[m] + i); }, acc);
                    for (int j = 0; j < kBlock; ++j) hn::StoreU(acc[j], d, out[y + j] + i);
                }
                for (; i < x1; ++i)
                    for (int j = 0; j < kBlock; ++j) {
                        const float* const* centre = rows + j;
                        float acc = w[0] * centre[0][i];
                        for (int k = 1; k <= r; ++k) acc += w[k] * (centre[-k][i] + centre[k][i]);
                        out[y + j][i] = acc;
                    }
            }
        }
        for (; y < outRows; ++y) {
            const float* const* rows = in + y + r;
            int i = x0;
            if (N >= 4)
                for (; i + N <= x1; i += N)
                    hn::StoreU(symmetricOne(d, w, r, [&](int m) { return hn::LoadU(d, rows[m] + i); }), d, out[y] + i);
            for (; i < x1; ++i) {
                float acc = w[0] * rows[0][i];
                for (int k = 1; k <= r; ++k) acc += w[k] * (rows[-k][i] + rows[k][i]);
                out[y][i] = acc;
            }
        }
    }
}

}  // namespace kavri::imaging::kernels::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kavri::imaging::kernels {

HWY_EXPORT(SymmetricRow);
HWY_EXPORT(SymmetricColumns);

void symmetricRow(const float* c, float* out, int count, const float* w, int r) {
    HWY_DYNAMIC_DISPATCH(SymmetricRow)(c, out, count, w, r);
}

void symmetricColumns(const float* const* in, float* const* out, int outRows, int count, const float* w, int r) {
    HWY_DYNAMIC_DISPATCH(SymmetricColumns)(in, out, outRows, count, w, r);
}

}  // namespace kavri::imaging::kernels
#endif
