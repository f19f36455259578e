// The row filter's vector types never cross a call boundary (every function using them is inlined
// into one whose target has them), so the ABI note about passing them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "ImageEngine/NoiseReduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageEngine/NoiseReductionPlanes.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

using imaging::Color;
using imaging::Image;
using imaging::PixelRect;
using imaging::Rect;
using imaging::WorkingPixels;

namespace {

bool inUnitRange(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

constexpr float kLog2e = 1.44269504088896341f;
// Columns of the planes beyond a row's last pixel, so that whole vectors can be read at its end.
constexpr int kPadding = 16;

// log2 of exp(−(dx² + dy²) ÷ 3.125), a Gaussian of σ = 1.25 pixels, in tap order (dy outer, dx inner).
constexpr std::array<float, 25> kSpatialExponents = [] {
    std::array<float, 25> w{};
    int k = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) w[std::size_t(k++)] = float(-double(dx * dx + dy * dy) / 3.125 * 1.4426950408889634);
    return w;
}();

// Unpremultiplied linear sRGB of a tile and its 2-pixel margin, as planes of luminance, the two
// chroma coordinates and alpha; each row holds `stride` values (the tile's width, the margins and
// padding).
struct Planes {
    int stride = 0;
    std::vector<float> Y, U, V, A;

    void resize(int rowLength, int rows) {
        stride = rowLength;
        for (auto* v : {&Y, &U, &V, &A}) v->resize(std::size_t(rowLength) * std::size_t(rows));
    }
};

// The chroma (each linear sRGB channel minus the luminance) has no luminance of its own, since the
// luminance weights add up to 1: it lies in a plane, and is kept as its two coordinates in an
// orthonormal basis of that plane. Lengths, and so the chroma distance, stay what they are.
// `to`: unpremultiplied working pixel → (luminance, u, v); `from`: (luminance, u, v) → working.
struct LuminanceChromaMatrices {
    std::array<float, 9> to{}, from{};

    static const LuminanceChromaMatrices& shared() {
        static const LuminanceChromaMatrices kMatrices = [] {
            const auto toSRGB = imaging::conversionMatrix(imaging::ColorSpace::extendedLinearDisplayP3, imaging::ColorSpace::extendedLinearSRGB);
            const auto fromSRGB = toSRGB.inverted();
            const std::array<double, 3> w{0.2126, 0.7152, 0.0722};
            auto normalised = [](std::array<double, 3> v) {
                const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                return std::array<double, 3>{v[0] / length, v[1] / length, v[2] / length};
            };
            const auto e1 = normalised({w[1], -w[0], 0});
            const auto e2 = normalised({w[1] * e1[2] - w[2] * e1[1], w[2] * e1[0] - w[0] * e1[2], w[0] * e1[1] - w[1] * e1[0]});
            // sRGB → (luminance, u, v): u = e1 · (rgb − luminance) = (e1 − (e1 · 1) w) · rgb, v alike.
            double rows[9];
            for (int k = 0; k < 3; ++k) {
                rows[k] = w[std::size_t(k)];
                rows[3 + k] = e1[std::size_t(k)] - (e1[0] + e1[1] + e1[2]) * w[std::size_t(k)];
                rows[6 + k] = e2[std::size_t(k)] - (e2[0] + e2[1] + e2[2]) * w[std::size_t(k)];
            }
            // (luminance, u, v) → sRGB: luminance × (1, 1, 1) + u e1 + v e2.
            double columns[9];
            for (int k = 0; k < 3; ++k) {
                columns[3 * k] = 1;
                columns[3 * k + 1] = e1[std::size_t(k)];
                columns[3 * k + 2] = e2[std::size_t(k)];
            }
            LuminanceChromaMatrices m;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double t = 0, f = 0;
                    for (int k = 0; k < 3; ++k) {
                        t += rows[3 * i + k] * toSRGB.m[std::size_t(3 * k + j)];
                        f += fromSRGB.m[std::size_t(3 * i + k)] * columns[3 * k + j];
                    }
                    m.to[std::size_t(3 * i + j)] = float(t);
                    m.from[std::size_t(3 * i + j)] = float(f);
                }
            return m;
        }();
        return kMatrices;
    }
};

// What the filter needs besides the planes.
struct FilterValues {
    float luminanceAmount, colorAmount, sigmaY0, sigmaC0;
};

// The filter over `n` centres of one row, `Lanes` at a time. The sums stay in registers across
// the 25 taps; the planes' padding lets the last vector read past the row's end. `Opaque` is for
// tiles whose every alpha is exactly 1: the alpha factors are left out, which changes nothing.
template <int Lanes, bool Opaque>
struct RowFilter {
    typedef float Vec __attribute__((vector_size(Lanes * sizeof(float))));
    typedef std::int32_t Ints __attribute__((vector_size(Lanes * sizeof(float))));

    [[gnu::always_inline]] static Vec load(const float* p) {
        Vec v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    [[gnu::always_inline]] static void store(float* p, Vec v) { std::memcpy(p, &v, sizeof v); }
    [[gnu::always_inline]] static Vec splat(float x) { return Vec{} + x; }
    // b where a is not a number: one maximum instruction, which the compiler only emits for the
    // select when told that neither signed zeros nor NaNs need other handling (both give what the
    // instruction gives: b on a NaN, the second of two zeros); otherwise it is a compare and a blend.
#if defined(__clang__)
    [[gnu::always_inline]]
#else
    [[gnu::always_inline, gnu::optimize("finite-math-only,no-signed-zeros")]]
#endif
    static Vec maximum(Vec a, Vec b) {
        return a > b ? a : b;
    }
    [[gnu::always_inline]] static Vec absolute(Vec a) { return (Vec)((Ints)a & 0x7FFFFFFF); }

    // 2^x for x ≤ 0 (below −126 it gives 2^−126), relative error under 1.02·10⁻⁴: 2^k × 2^f with k
    // the whole number nearest to x and f in [−0.5, 0.5] by a cubic fitted to 2^f for the least
    // largest relative error, keeping 2^0 exactly 1. The weights enter a normalised weighted mean,
    // so a relative error ε in them moves the result by at most ε × the spread of the values that
    // carry weight: well under 10⁻⁶ on a photo's grain, about 2·10⁻⁵ at the hardest synthetic edges.
    [[gnu::always_inline]] static Vec exp2NonPositive(Vec x) {
        x = maximum(x, splat(-126.0f));
        const Vec shifted = x + 12582912.0f;  // 1.5 × 2²³: rounds x to a whole number k in the low bits
        // x − k, written with the same constant as above (x − (shifted − 1.5 × 2²³) would need its negative too).
        const Vec f = x + (12582912.0f - shifted);
        const Vec p = 1.0f + f * (0.693282959f + f * (0.242210751f + f * 0.05500842f));
        // The bits of `shifted` are 0x4B400000 + k: shifted left by 23 only k << 23 remains.
        return (Vec)((Ints)p + ((Ints)shifted << 23));
    }

    // Per tap the luminance weight is A × 2^xl with xl = log2(spatial) + dy² × ky, and the chroma
    // weight A × 2^(xl + |dc|² × kc): the same as the product of the spatial and the two range
    // weights. Two passes over the taps, luminance then chroma, keep each one's sums and constants
    // in registers; the second reads the first's exponents. The sums are of the centre minus each
    // neighbour, so that a neighbour's value is read once, straight from memory into the subtraction.
    [[gnu::always_inline]] static void run(const Planes& p, std::size_t centre, int n, const FilterValues& v, float* outY,
                                           float* outU, float* outV) {
        const std::size_t stride = std::size_t(p.stride);
        const float* const Y = p.Y.data();
        const float* const U = p.U.data();
        const float* const V = p.V.data();
        const float* const A = p.A.data();
        for (int i = 0; i < n; i += Lanes) {
            const std::size_t c = centre + std::size_t(i);
            const Vec yc = load(Y + c);
            const Vec scale = 1.0f + 0.5f * absolute(yc);
            const Vec sy = v.sigmaY0 * scale, sc = v.sigmaC0 * scale;
            // Range weights as powers of 2: exp(−d² ÷ 2σ²) = 2^(d² × (−log2 e ÷ 2σ²)).
            const Vec ky = -kLog2e / (2.0f * sy * sy), kc = -kLog2e / (2.0f * sc * sc);
            Vec exponents[25];
            // The centre differs from itself by nothing and has spatial weight 1: its weights are its alpha.
            const Vec ac = Opaque ? splat(1.0f) : load(A + c);
            Vec sumY{}, weightY = ac;
#pragma GCC unroll 25
            for (int tap = 0; tap < 25; ++tap) {
                if (tap == 12) continue;
                const std::size_t at = c + std::size_t(tap / 5 - 2) * stride + std::size_t(tap % 5 - 2);
                const Vec dy = yc - load(Y + at);
                const Vec xl = (dy * ky) * dy + kSpatialExponents[tap];
                exponents[tap] = xl;
                const Vec wl = Opaque ? exp2NonPositive(xl) : load(A + at) * exp2NonPositive(xl);
                sumY += dy * wl;
                weightY += wl;
            }
            const Vec cu = load(U + c), cv = load(V + c);
            Vec sumU{}, sumV{}, weightC = ac;
#pragma GCC unroll 25
            for (int tap = 0; tap < 25; ++tap) {
                if (tap == 12) continue;
                const std::size_t at = c + std::size_t(tap / 5 - 2) * stride + std::size_t(tap % 5 - 2);
                const Vec eu = cu - load(U + at), ev = cv - load(V + at);
                const Vec wc0 = exp2NonPositive((eu * eu + ev * ev) * kc + exponents[tap]);
                const Vec wc = Opaque ? wc0 : load(A + at) * wc0;
                sumU += eu * wc;
                sumV += ev * wc;
                weightC += wc;
            }
            const Vec wC = maximum(weightC, splat(0.000001f));
            store(outY + i, yc - (sumY / maximum(weightY, splat(0.000001f))) * v.luminanceAmount);
            store(outU + i, cu - (sumU / wC) * v.colorAmount);
            store(outV + i, cv - (sumV / wC) * v.colorAmount);
        }
    }
};

using RowFunction = void (*)(const Planes&, std::size_t, int, const FilterValues&, float*, float*, float*);

#if defined(__x86_64__) && defined(__GNUC__)
template <bool Opaque>
[[gnu::target("avx512f,avx512dq,avx512bw,avx512vl,avx2,fma")]] void filterRow512(const Planes& p, std::size_t c, int n,
                                                                              const FilterValues& v, float* y, float* u,
                                                                              float* w) {
    RowFilter<16, Opaque>::run(p, c, n, v, y, u, w);
}
template <bool Opaque>
[[gnu::target("avx2,fma")]] void filterRow256(const Planes& p, std::size_t c, int n, const FilterValues& v, float* y, float* u,
                                              float* w) {
    RowFilter<8, Opaque>::run(p, c, n, v, y, u, w);
}
#endif
template <bool Opaque>
void filterRow128(const Planes& p, std::size_t c, int n, const FilterValues& v, float* y, float* u, float* w) {
    RowFilter<4, Opaque>::run(p, c, n, v, y, u, w);
}

// The widest vectors the processor and the system give (checked once), for tiles with and without
// transparency.
struct RowFunctions {
    RowFunction general, opaque;
};
RowFunctions rowFunctions() {
    static const RowFunctions kChosen = []() -> RowFunctions {
#if defined(__x86_64__) && defined(__GNUC__)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            return {&filterRow512<false>, &filterRow512<true>};
        if (imaging::detail::hasFusedWideVectors()) return {&filterRow256<false>, &filterRow256<true>};
#endif
        return {&filterRow128<false>, &filterRow128<true>};
    }();
    return kChosen;
}

// Planes and row results of one thread, kept between tiles and frames.
struct TileScratch {
    Planes planes;
    std::vector<float> y, u, v;
};

// The filter over r, every pixel of it. toPlanes(sy, first, count, Y, U, V, A) fills the planes from
// count pixels of the picture's row sy from column first and tells whether every alpha there is 1;
// emit(y, Y, U, V, A) takes the filtered planes of row y (from r.x). The picture is read over r grown
// by 2 pixels and clipped to `bounds`; reads beyond the bounds repeat the edge pixels.
template <class ToPlanes, class Emit>
void filterTile(const PixelRect& r, const PixelRect& bounds, const FilterValues& values, const ToPlanes& toPlanes, const Emit& emit) {
    thread_local TileScratch scratch;
    const int rowLength = r.width + 4 + kPadding, width = r.width + 4;
    Planes& p = scratch.planes;
    p.resize(rowLength, r.height + 4);
    const LuminanceChromaMatrices& matrices = LuminanceChromaMatrices::shared();
    // The picture's columns the tile reads, and how many of its margin's columns lie left of them.
    const int first = std::max(r.x - 2, bounds.x), count = std::min(r.x + r.width + 2, bounds.maxX()) - first;
    const int left = first - (r.x - 2);
    bool opaque = true;
    int previousRow = 0;
    for (int j = 0; j < r.height + 4; ++j) {
        const int sy = std::clamp(r.y - 2 + j, bounds.y, bounds.maxY() - 1);
        const std::size_t base = std::size_t(j) * std::size_t(rowLength);
        if (j > 0 && sy == previousRow) {
            // A row repeated above or below the picture: the same planes as the row before.
            for (auto* plane : {&p.Y, &p.U, &p.V, &p.A})
                std::copy_n(plane->begin() + std::ptrdiff_t(base - std::size_t(rowLength)), rowLength, plane->begin() + std::ptrdiff_t(base));
            continue;
        }
        previousRow = sy;
        opaque &= toPlanes(sy, first, count, &p.Y[base + std::size_t(left)], &p.U[base + std::size_t(left)], &p.V[base + std::size_t(left)],
                           &p.A[base + std::size_t(left)], matrices.to.data());
        // Columns beyond the picture's sides repeat its edge pixels; the padding after them reads as 0.
        for (auto* plane : {&p.Y, &p.U, &p.V, &p.A}) {
            const auto at = plane->begin() + std::ptrdiff_t(base);
            std::fill(at, at + left, at[left]);
            std::fill(at + left + count, at + width, at[left + count - 1]);
            std::fill(at + width, at + rowLength, 0.0f);
        }
    }
    for (auto* v : {&scratch.y, &scratch.u, &scratch.v}) v->resize(std::size_t(r.width + kPadding));
    const RowFunctions functions = rowFunctions();
    const RowFunction filterRow = opaque ? functions.opaque : functions.general;
    for (int j = 0; j < r.height; ++j) {
        const std::size_t centreRow = std::size_t(j + 2) * std::size_t(rowLength) + 2;
        filterRow(p, centreRow, r.width, values, scratch.y.data(), scratch.u.data(), scratch.v.data());
        emit(r.y + j, scratch.y.data(), scratch.u.data(), scratch.v.data(), &p.A[centreRow], matrices.from.data());
    }
}

// The filter from and to premultiplied pixels.
void filterPixels(WorkingPixels& out, const WorkingPixels& source, const PixelRect& bounds, const FilterValues& values) {
    const PixelRect& r = out.rect;
    filterTile(
        r, bounds, values,
        [&](int sy, int first, int count, float* Y, float* U, float* V, float* A, const float* to) {
            return noiseReductionToPlanes(&(source.row(sy) + (first - source.rect.x))->r, count, Y, U, V, A, to);
        },
        [&](int y, const float* Y, const float* U, const float* V, const float* A, const float* from) {
            noiseReductionFromPlanes(Y, U, V, A, &(source.row(y) + (r.x - source.rect.x))->r, &out.row(y)->r, r.width, from);
        });
}

// The filter from and to planes: nothing interleaved.
void filterPlanes(imaging::PlanarPixels& out, const imaging::PlanarPixels& source, const PixelRect& bounds, const FilterValues& values) {
    const PixelRect& r = out.rect;
    filterTile(
        r, bounds, values,
        [&](int sy, int first, int count, float* Y, float* U, float* V, float* A, const float* to) {
            const std::size_t at = source.offset(first, sy);
            return noiseReductionPlanesToPlanes(source.r.data() + at, source.g.data() + at, source.b.data() + at, source.a.data() + at, count,
                                                Y, U, V, A, to);
        },
        [&](int y, const float* Y, const float* U, const float* V, const float* A, const float* from) {
            const std::size_t at = source.offset(r.x, y), to = out.offset(r.x, y);
            noiseReductionPlanesFromPlanes(Y, U, V, A, source.r.data() + at, source.g.data() + at, source.b.data() + at, source.a.data() + at,
                                           out.r.data() + to, out.g.data() + to, out.b.data() + to, out.a.data() + to, r.width, from);
        });
}

// The filter's settings as it uses them, or nothing when the picture comes back itself.
bool filterValues(const Image& image, bool isEnabled, double luminance, double color, double detail, FilterValues& values) {
    if (!inUnitRange(luminance) || !inUnitRange(color) || !inUnitRange(detail)) return false;
    if (!isEnabled || (luminance == 0 && color == 0)) return false;
    const Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) return false;
    const float d = float(detail);
    values = FilterValues{float(luminance), float(color), 0.12f + (0.015f - 0.12f) * d, 0.20f + (0.025f - 0.20f) * d};
    return true;
}

Rect filterRegion(int, const Rect& r) { return Rect{r.x - 2, r.y - 2, r.width + 4, r.height + 4}; }

}  // namespace

// The conversions to linear sRGB and back are done inside the filter's tiles, so that the picture
// is read once and written once. The filter works on planes, so the straight steps on either side of it
// hand it their planes and read its planes, never interleaved into pixels in between, and divide or
// multiply by alpha only where it is not 1.
Image applyNoiseReduction(const Image& image, bool isEnabled, double luminance, double color, double detail) {
    FilterValues values{};
    if (!filterValues(image, isEnabled, luminance, color, detail, values)) return image;
    const Rect e = image.extent();
    const PixelRect bounds = PixelRect::enclosing(e);
    Image filtered = imaging::applyPlanarGeneralKernel(
        [bounds, values](imaging::PlanarPixels& out, const imaging::PlanarPixels& input) { filterPlanes(out, input, bounds, values); },
        image, e, filterRegion);
    return filtered.cropped(e);
}

namespace detail {

Image applyNoiseReductionToPixels(const Image& image, bool isEnabled, double luminance, double color, double detail) {
    FilterValues values{};
    if (!filterValues(image, isEnabled, luminance, color, detail, values)) return image;
    const Rect e = image.extent();
    const PixelRect bounds = PixelRect::enclosing(e);
    Image filtered = imaging::applyGeneralKernel(
        [bounds, values](WorkingPixels& out, std::span<const WorkingPixels* const> inputs) { filterPixels(out, *inputs[0], bounds, values); },
        {image}, e, filterRegion, /*writesEveryPixel=*/true);
    return filtered.cropped(e);
}

}  // namespace detail

}  // namespace kavri
