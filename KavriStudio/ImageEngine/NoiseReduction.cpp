#include "ImageEngine/NoiseReduction.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Platform/Imaging/ColorSpace.hpp"

namespace kavri {

using imaging::Color;
using imaging::ColorSpace;
using imaging::Image;
using imaging::PixelBuffer;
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

// The filter over out.rect; `source` covers out.rect grown by 2 pixels (the clamped input).
void filterTile(PixelBuffer& out, const PixelBuffer& source, const Rect& bounds, float luminanceAmount, float colorAmount,
                float detail) {
    static const std::array<float, 25> kSpatial = spatialWeights();
    const PixelRect& r = out.rect;
    const int w = r.width + 4, h = r.height + 4;
    // Unpremultiplied luminance, chroma and alpha of the tile and its margin, one plane each.
    std::vector<float> Y(size_t(w) * h), Cr(Y.size()), Cg(Y.size()), Cb(Y.size()), A(Y.size());
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            Color p = source.at(r.x - 2 + i, r.y - 2 + j);
            Color u = imaging::unpremultiplied(p);
            size_t k = size_t(j) * w + i;
            float y = kR * u.r + kG * u.g + kB * u.b;
            Y[k] = y;
            Cr[k] = u.r - y;
            Cg[k] = u.g - y;
            Cb[k] = u.b - y;
            A[k] = p.a;
        }
    }
    const float sigmaY0 = 0.12f + (0.015f - 0.12f) * detail;
    const float sigmaC0 = 0.20f + (0.025f - 0.20f) * detail;
    for (int j = 0; j < r.height; ++j) {
        const int y = r.y + j;
        Color* dst = out.row(y);
        for (int i = 0; i < r.width; ++i) {
            const int x = r.x + i;
            if (x < bounds.x || y < bounds.y || x >= bounds.maxX() || y >= bounds.maxY()) {
                dst[i] = Color{};
                continue;
            }
            const size_t c = size_t(j + 2) * w + (i + 2);
            if (A[c] <= 0.000001f) {
                dst[i] = source.at(x, y);
                continue;
            }
            const float yc = Y[c], cr = Cr[c], cg = Cg[c], cb = Cb[c];
            const float scale = 1 + 0.5f * std::abs(yc);
            const float sy = sigmaY0 * scale, sc = sigmaC0 * scale;
            const float ky = -1.0f / (2 * sy * sy), kc = -1.0f / (2 * sc * sc);
            float sumY = 0, weightY = 0, sumR = 0, sumG = 0, sumB = 0, weightC = 0;
            int tap = 0;
            for (int dy = -2; dy <= 2; ++dy) {
                const size_t row = size_t(j + 2 + dy) * w + (i + 2);
                for (int dx = -2; dx <= 2; ++dx, ++tap) {
                    const size_t n = row + dx;
                    const float b = kSpatial[tap] * A[n];
                    const float dyl = Y[n] - yc;
                    const float wl = b * std::exp(dyl * dyl * ky);
                    const float er = Cr[n] - cr, eg = Cg[n] - cg, eb = Cb[n] - cb;
                    const float wc = wl * std::exp((er * er + eg * eg + eb * eb) * kc);
                    sumY += Y[n] * wl;
                    weightY += wl;
                    sumR += Cr[n] * wc;
                    sumG += Cg[n] * wc;
                    sumB += Cb[n] * wc;
                    weightC += wc;
                }
            }
            const float yf = sumY / std::max(weightY, 0.000001f);
            const float wC = std::max(weightC, 0.000001f);
            const float outY = yc + (yf - yc) * luminanceAmount;
            const float oR = cr + (sumR / wC - cr) * colorAmount;
            const float oG = cg + (sumG / wC - cg) * colorAmount;
            const float oB = cb + (sumB / wC - cb) * colorAmount;
            const float a = A[c];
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
        [e, l, c, d](PixelBuffer& out, std::span<const PixelBuffer* const> inputs) { filterTile(out, *inputs[0], e, l, c, d); },
        {converted.clampedToExtent()}, e,
        [](int, const Rect& r) { return Rect{r.x - 2, r.y - 2, r.width + 4, r.height + 4}; });
    return imaging::convertToWorkingSpace(filtered, ColorSpace::extendedLinearSRGB, ColorSpace::extendedLinearDisplayP3).cropped(e);
}

}  // namespace kavri
