#include "ImageEngine/NoiseReduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Platform/Imaging/FastMath.hpp"
#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

using imaging::Color;
using imaging::ColorSpace;
using imaging::Image;
using imaging::WorkingPixels;
using imaging::PixelRect;
using imaging::Rect;

namespace {

bool inUnitRange(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

constexpr float kR = 0.2126f, kG = 0.7152f, kB = 0.0722f;

// exp(−(dx² + dy²) ÷ 3.125): a Gaussian of σ = 1.25 pixels, in tap order (dy outer, dx inner).
std::array<float, 25> spatialWeights() {
    std::array<float, 25> w{};
    int k = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) w[k++] = float(std::exp(-double(dx * dx + dy * dy) / 3.125));
    return w;
}

// Planes of one tile and its 2-pixel margin: unpremultiplied luminance, chroma and alpha.
struct Planes {
    int width = 0;
    std::vector<float> Y, Cr, Cg, Cb, A;
};

// Sums of one output row over the 25 taps, one slot per pixel (structure of arrays, so that the
// tap loop runs over contiguous memory and vectorises).
struct RowSums {
    std::vector<float> yc, cr, cg, cb, ky, kc, sumY, weightY, sumR, sumG, sumB, weightC;
    void resize(int n) {
        for (auto* v : {&yc, &cr, &cg, &cb, &ky, &kc, &sumY, &weightY, &sumR, &sumG, &sumB, &weightC}) v->assign(std::size_t(n), 0.0f);
    }
};

// One tap over a row of n pixels: the neighbours' planes (Yn…An) against the centres (yc…kc).
// The streams come in as restrict parameters, which is the form the compiler vectorises.
[[gnu::target_clones("avx2", "default")]] void accumulateTap(
    float* __restrict sumY, float* __restrict weightY, float* __restrict sumR, float* __restrict sumG, float* __restrict sumB,
    float* __restrict weightC, const float* __restrict Yn, const float* __restrict Rn, const float* __restrict Gn,
    const float* __restrict Bn, const float* __restrict An, const float* __restrict yc, const float* __restrict cr,
    const float* __restrict cg, const float* __restrict cb, const float* __restrict ky, const float* __restrict kc, int n,
    float spatial) {
    for (int i = 0; i < n; ++i) {
        const float dy = Yn[i] - yc[i];
        const float wl = spatial * An[i] * imaging::fastmath::expNonPositive(dy * dy * ky[i]);
        const float er = Rn[i] - cr[i], eg = Gn[i] - cg[i], eb = Bn[i] - cb[i];
        const float wc = wl * imaging::fastmath::expNonPositive((er * er + eg * eg + eb * eb) * kc[i]);
        sumY[i] += Yn[i] * wl;
        weightY[i] += wl;
        sumR[i] += Rn[i] * wc;
        sumG[i] += Gn[i] * wc;
        sumB[i] += Bn[i] * wc;
        weightC[i] += wc;
    }
}

void accumulateTap(RowSums& s, const Planes& p, std::size_t offset, int n, float spatial) {
    accumulateTap(s.sumY.data(), s.weightY.data(), s.sumR.data(), s.sumG.data(), s.sumB.data(), s.weightC.data(),
                  p.Y.data() + offset, p.Cr.data() + offset, p.Cg.data() + offset, p.Cb.data() + offset, p.A.data() + offset,
                  s.yc.data(), s.cr.data(), s.cg.data(), s.cb.data(), s.ky.data(), s.kc.data(), n, spatial);
}

// The filter over out.rect; `source` covers out.rect grown by 2 pixels (the clamped input).
void filterTile(WorkingPixels& out, const WorkingPixels& source, const Rect& bounds, float luminanceAmount, float colorAmount,
                float detail) {
    static const std::array<float, 25> kSpatial = spatialWeights();
    const PixelRect& r = out.rect;
    const int w = r.width + 4, h = r.height + 4;
    Planes p{w, std::vector<float>(size_t(w) * h), {}, {}, {}, {}};
    p.Cr.resize(p.Y.size());
    p.Cg.resize(p.Y.size());
    p.Cb.resize(p.Y.size());
    p.A.resize(p.Y.size());
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            Color px = source.at(r.x - 2 + i, r.y - 2 + j);
            Color u = imaging::unpremultiplied(px);
            size_t k = size_t(j) * w + i;
            float y = kR * u.r + kG * u.g + kB * u.b;
            p.Y[k] = y;
            p.Cr[k] = u.r - y;
            p.Cg[k] = u.g - y;
            p.Cb[k] = u.b - y;
            p.A[k] = px.a;
        }
    }
    const float sigmaY0 = 0.12f + (0.015f - 0.12f) * detail;
    const float sigmaC0 = 0.20f + (0.025f - 0.20f) * detail;
    RowSums s;
    s.resize(r.width);
    for (int j = 0; j < r.height; ++j) {
        const size_t centreRow = size_t(j + 2) * w + 2;
        for (int i = 0; i < r.width; ++i) {
            const size_t c = centreRow + i;
            const float scale = 1 + 0.5f * std::abs(p.Y[c]);
            const float sy = sigmaY0 * scale, sc = sigmaC0 * scale;
            s.yc[i] = p.Y[c];
            s.cr[i] = p.Cr[c];
            s.cg[i] = p.Cg[c];
            s.cb[i] = p.Cb[c];
            s.ky[i] = -1.0f / (2 * sy * sy);
            s.kc[i] = -1.0f / (2 * sc * sc);
            s.sumY[i] = s.weightY[i] = s.sumR[i] = s.sumG[i] = s.sumB[i] = s.weightC[i] = 0;
        }
        int tap = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx, ++tap)
                accumulateTap(s, p, size_t(j + 2 + dy) * w + size_t(2 + dx), r.width, kSpatial[size_t(tap)]);
        const int y = r.y + j;
        Color* dst = out.row(y);
        for (int i = 0; i < r.width; ++i) {
            const int x = r.x + i;
            const size_t c = centreRow + i;
            if (x < bounds.x || y < bounds.y || x >= bounds.maxX() || y >= bounds.maxY()) {
                dst[i] = Color{};
                continue;
            }
            if (p.A[c] <= 0.000001f) {
                dst[i] = source.at(x, y);
                continue;
            }
            const float yf = s.sumY[i] / std::max(s.weightY[i], 0.000001f);
            const float wC = std::max(s.weightC[i], 0.000001f);
            const float outY = s.yc[i] + (yf - s.yc[i]) * luminanceAmount;
            const float oR = s.cr[i] + (s.sumR[i] / wC - s.cr[i]) * colorAmount;
            const float oG = s.cg[i] + (s.sumG[i] / wC - s.cg[i]) * colorAmount;
            const float oB = s.cb[i] + (s.sumB[i] / wC - s.cb[i]) * colorAmount;
            const float a = p.A[c];
            dst[i] = Color{(outY + oR) * a, (outY + oG) * a, (outY + oB) * a, a};
        }
    }
}

}  // namespace

Image applyNoiseReduction(const Image& image, bool isEnabled, double luminance, double color, double detail) {
    if (!inUnitRange(luminance) || !inUnitRange(color) || !inUnitRange(detail)) return image;
    if (!isEnabled || (luminance == 0 && color == 0)) return image;
    const Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) return image;
    Image converted = imaging::convertFromWorkingSpace(image, ColorSpace::extendedLinearDisplayP3, ColorSpace::extendedLinearSRGB);
    const float l = float(luminance), c = float(color), d = float(detail);
    Image filtered = imaging::applyGeneralKernel(
        [e, l, c, d](WorkingPixels& out, std::span<const WorkingPixels* const> inputs) { filterTile(out, *inputs[0], e, l, c, d); },
        {converted.clampedToExtent()}, e,
        [](int, const Rect& r) { return Rect{r.x - 2, r.y - 2, r.width + 4, r.height + 4}; });
    return imaging::convertToWorkingSpace(filtered, ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3).cropped(e);
}

}  // namespace kavri
