/*
 * Builds blurs, sharpening, bloom and minimum/maximum filters as image operations that compute one
 * output rectangle at a time. Each general kernel comes with the extent of its result and a
 * function that maps an output rectangle to the input area it reads; that area must cover the
 * pixels the kernel touches. Gaussian and morphology filters run as a horizontal pass followed by
 * a vertical one, which costs far less than a square window. Sharpening, noise reduction and bloom
 * combine the image with its Gaussian blur and keep the original extent.
 */
#include "Platform/Imaging/BlurFilters.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/GaussianKernels.hpp"

namespace kavri::imaging {
namespace {

// A negative inset enlarges the rectangle; an infinite extent is passed through because it has no
// edges to move.
Rect grow(const Rect& r, double dx, double dy) { return r.isInfinite() ? r : r.insetBy(-dx, -dy); }

// Reads count pixels of row y from x as 4·count floats (transparent outside the buffer).
void readRow(const WorkingPixels& in, int x, int y, int count, float* out) {
    // Relies on Color being exactly four packed floats, as do the other casts between the two
    // below.
    in.readSpan(x, y, count, reinterpret_cast<Color*>(out));
}

// Symmetric 1-D convolution along x: out[i] = w0·p[i] + Σ w[k]·(p[i−k] + p[i+k]).
Image horizontalPass(const Image& image, std::shared_ptr<const std::vector<float>> w, bool growExtent) {
    // The weights hold the centre and one side only, so a list of r + 1 entries reaches r pixels
    // each way.
    int r = int(w->size()) - 1;
    Rect extent = growExtent ? grow(image.extent(), r, 0) : image.extent();
    return applyGeneralKernel([w, r](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const PixelRect& t = out.rect;
        std::vector<float> padded(size_t(t.width + 2 * r) * 4);
        const float* wk = w->data();
        const int n4 = t.width * 4;
        for (int y = t.y; y < t.maxY(); ++y) {
            readRow(*in[0], t.x - r, y, t.width + 2 * r, padded.data());
            // The pointer skips the r margin pixels, so the kernel can read r pixels to the left
            // of the first output pixel and r to the right of the last.
            kernels::symmetricRow(padded.data() + 4 * r, reinterpret_cast<float*>(out.row(y)), n4, wk, r);
        }
    }, {image}, extent, [r](int, const Rect& rect) { return rect.insetBy(-r, 0); });
}

// Works on whole rows through a table of row pointers, so neighbouring rows can be read from the
// source buffer without copying when it is wide enough.
Image verticalPass(const Image& image, std::shared_ptr<const std::vector<float>> w, bool growExtent) {
    int r = int(w->size()) - 1;
    Rect extent = growExtent ? grow(image.extent(), 0, r) : image.extent();
    return applyGeneralKernel([w, r](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const PixelRect& t = out.rect;
        const WorkingPixels& src = *in[0];
        const float* wk = w->data();
        const int n4 = t.width * 4;
        // Source rows can be used in place only if they span all columns of the tile; otherwise
        // each is copied with its missing pixels transparent.
        bool direct = src.rect.x <= t.x && src.rect.maxX() >= t.maxX();
        std::vector<float> rows;
        int rowsY0 = t.y - r, rowsCount = t.height + 2 * r;
        if (!direct) {
            rows.resize(size_t(rowsCount) * n4);
            for (int j = 0; j < rowsCount; ++j) readRow(src, t.x, rowsY0 + j, t.width, rows.data() + size_t(j) * n4);
        }
        // Rows above and below the input read as transparent.
        std::vector<float> zeros;
        // Entry j stands for row t.y - r + j, so output row i has its centre at entry i + r.
        std::vector<const float*> taps(static_cast<size_t>(rowsCount));
        for (int j = 0; j < rowsCount; ++j) {
            const int y = rowsY0 + j;
            if (!direct) {
                taps[size_t(j)] = rows.data() + size_t(j) * n4;
            } else if (y < src.rect.y || y >= src.rect.maxY()) {
                // One zero row serves all missing rows. It is sized once and not resized
                // afterwards, so the stored pointers stay valid.
                if (zeros.empty()) zeros.assign(size_t(n4), 0.0f);
                taps[size_t(j)] = zeros.data();
            } else {
                taps[size_t(j)] = reinterpret_cast<const float*>(src.row(y) + (t.x - src.rect.x));
            }
        }
        std::vector<float*> outRows(static_cast<size_t>(t.height));
        for (int y = t.y; y < t.maxY(); ++y) outRows[size_t(y - t.y)] = reinterpret_cast<float*>(out.row(y));
        kernels::symmetricColumns(taps.data(), outRows.data(), t.height, n4, wk, r);
    }, {image}, extent, [r](int, const Rect& rect) { return rect.insetBy(0, -r); });
}

// Takes the largest or smallest value of each channel within r pixels along one axis. Channels are
// picked separately, so a result can mix channels of different pixels.
template <bool isMax, bool horizontal>
Image extremumPass(const Image& image, int r) {
    // A maximum spreads colour r pixels past the edge and needs a larger extent. A minimum keeps
    // the extent, and the transparent surroundings eat into its border.
    Rect extent = isMax ? grow(image.extent(), horizontal ? r : 0, horizontal ? 0 : r) : image.extent();
    return applyGeneralKernel([r](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const PixelRect& t = out.rect;
        auto pick = [](float a, float b) { return isMax ? std::max(a, b) : std::min(a, b); };
        if (horizontal) {
            std::vector<Color> p(size_t(t.width + 2 * r));
            for (int y = t.y; y < t.maxY(); ++y) {
                in[0]->readSpan(t.x - r, y, t.width + 2 * r, p.data());
                Color* o = out.row(y);
                // p starts r pixels left of the tile, so entries i to i + 2r are the window
                // centred on output pixel i; with r = 1 these are x - 1, x and x + 1.
                for (int i = 0; i < t.width; ++i) {
                    Color m = p[i];
                    for (int k = 1; k <= 2 * r; ++k) {
                        const Color& q = p[i + k];
                        m = {pick(m.r, q.r), pick(m.g, q.g), pick(m.b, q.b), pick(m.a, q.a)};
                    }
                    o[i] = m;
                }
            }
        } else {
            // Gathers one column with its margins first, so the window loop is the same as in the
            // horizontal case.
            std::vector<Color> col(size_t(t.height + 2 * r));
            for (int x = t.x; x < t.maxX(); ++x) {
                for (int j = 0; j < t.height + 2 * r; ++j) col[j] = in[0]->at(x, t.y - r + j);
                for (int j = 0; j < t.height; ++j) {
                    Color m = col[j];
                    for (int k = 1; k <= 2 * r; ++k) {
                        const Color& q = col[j + k];
                        m = {pick(m.r, q.r), pick(m.g, q.g), pick(m.b, q.b), pick(m.a, q.a)};
                    }
                    out.row(t.y + j)[x - t.x] = m;
                }
            }
        }
    }, {image}, extent, [r](int, const Rect& rect) { return rect.insetBy(horizontal ? -r : 0, horizontal ? 0 : -r); });
}

const std::array<float, 3> kLuma = luminanceWeights(ColorSpace::extendedLinearDisplayP3);

}  // namespace

// Returns the centre weight and one side of the curve, scaled so that the full symmetric kernel
// sums to 1 and flat areas keep their value. Sigma must be above 0. For sigma 1, r is 3 and the
// weights are about 0.399, 0.242, 0.054 and 0.004.
std::vector<float> gaussianWeights(float sigma) {
    int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> w(size_t(r) + 1);
    double sum = 0;
    for (int k = 0; k <= r; ++k) {
        w[k] = std::exp(-double(k) * k / (2.0 * sigma * sigma));
        // Weights off the centre are used on both sides, so they count twice in the sum.
        sum += k ? 2 * w[k] : w[k];
    }
    std::vector<float> out(w.size());
    for (size_t k = 0; k < w.size(); ++k) out[k] = float(w[k] / sum);
    return out;
}

Image gaussianBlur(const Image& image, float radius) {
    // Written as a negated comparison so that a NaN radius also returns the image unchanged.
    if (!(radius > 0) || image.isEmpty()) return image;
    // Both passes capture this pointer, so they share one weight list that lives as long as either
    // kernel does.
    auto w = std::make_shared<const std::vector<float>>(gaussianWeights(radius));
    return verticalPass(horizontalPass(image, w, true), w, true);
}

// Adds the difference from the blur back to the image: 0.6 over a blurred 0.5 with intensity 2
// gives 0.8. Nothing is clamped here, so results can leave the range 0 to 1.
Image unsharpMask(const Image& image, float radius, float intensity) {
    if (!(radius > 0) || intensity == 0) return image;
    return mapPixels2(image, gaussianBlur(image, radius), [intensity](Color c, Color g) {
        return c + (c - g) * intensity;
    }, image.extent());
}

Image noiseReduction(const Image& image, float noiseLevel, float sharpness) {
    return mapPixels2(image, gaussianBlur(image, 1.0f), [noiseLevel, sharpness](Color c, Color g) {
        Color d = c - g;
        float k = 1;
        if (noiseLevel > 0) {
            float l = std::abs(kLuma[0] * d.r + kLuma[1] * d.g + kLuma[2] * d.b);
            // Detail weaker than noiseLevel is dropped, and it returns in full from twice that
            // level. With level 0.02 a difference of 0.03 gives 0.5, which avoids a hard edge
            // between smoothed and kept areas.
            k = std::clamp((l - noiseLevel) / noiseLevel, 0.0f, 1.0f);
        }
        // With k at 1 and sharpness 0 this gives back the original pixel; a larger sharpness
        // amplifies the detail that was kept.
        return g + d * (k * (1 + sharpness));
    }, image.extent());
}

Image bloom(const Image& image, float radius, float intensity) {
    if (intensity == 0) return image;
    return mapPixels2(image, gaussianBlur(image, radius), [intensity](Color c, Color g) {
        Color b = g * intensity;
        // Screen blend: 0.5 with a glow of 0.4 gives 0.5 + 0.4 - 0.2 = 0.7. Alpha stays that of
        // the image.
        return Color{c.r + b.r - c.r * b.r, c.g + b.g - c.g * b.g, c.b + b.b - c.b * b.b, c.a};
    }, image.extent());
}

Image zoomBlur(const Image& image, Point center, float amount) {
    constexpr int kSamples = 24;
    // The amount is a percentage, held to 0 to 100, and becomes the share of the way to the centre
    // that the samples cover.
    double f = std::clamp(double(amount) / 100.0, 0.0, 1.0);
    if (f == 0) return image;
    return applyGeneralKernel([center, f](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const PixelRect& t = out.rect;
        for (int y = t.y; y < t.maxY(); ++y) {
            Color* o = out.row(y);
            for (int x = t.x; x < t.maxX(); ++x) {
                double px = x + 0.5, py = y + 0.5;
                Color sum;
                for (int k = 0; k < kSamples; ++k) {
                    // The first sample is the pixel itself and the last stops just short of f: at
                    // amount 50 it lies 0.5 · 23 / 24, about 0.479, of the way to the centre.
                    double s = f * k / kSamples;
                    sum = sum + in[0]->sample(px + (center.x - px) * s, py + (center.y - py) * s);
                }
                o[x - t.x] = sum * (1.0f / kSamples);
            }
        }
    }, {image}, image.extent(), [center, f](int, const Rect& r) {
        // The output rectangle shrunk towards the centre by the full share f. Together with the
        // rectangle itself it bounds the sample paths, and the extra pixel on each side allows for
        // positions between pixels.
        Rect toward = Rect::fromEdges(center.x + (r.x - center.x) * (1 - f), center.y + (r.y - center.y) * (1 - f),
                                      center.x + (r.maxX() - center.x) * (1 - f), center.y + (r.maxY() - center.y) * (1 - f));
        return r.unionWith(toward).insetBy(-1, -1);
    });
}

Image motionBlur(const Image& image, float radius, float angle) {
    if (!(radius > 0)) return image;
    // Keeps samples at most one pixel apart along the streak of length 2 · radius: radius 2.5
    // gives 7 samples about 0.83 apart. The count is odd, so the middle one falls on the pixel
    // itself.
    int n = std::max(2, 2 * int(std::ceil(radius)) + 1);
    // The angle is in radians. Samples run both ways from the pixel, so turning it by half a
    // circle gives the same streak.
    double dx = radius * std::cos(angle), dy = radius * std::sin(angle);
    // One pixel more than the streak's reach, since samples can fall between pixels.
    double gx = std::abs(dx) + 1, gy = std::abs(dy) + 1;
    return applyGeneralKernel([n, dx, dy](WorkingPixels& out, std::span<const WorkingPixels* const> in) {
        const PixelRect& t = out.rect;
        for (int y = t.y; y < t.maxY(); ++y) {
            Color* o = out.row(y);
            for (int x = t.x; x < t.maxX(); ++x) {
                Color sum;
                for (int k = 0; k < n; ++k) {
                    double s = -1.0 + 2.0 * k / (n - 1);
                    sum = sum + in[0]->sample(x + 0.5 + dx * s, y + 0.5 + dy * s);
                }
                o[x - t.x] = sum * (1.0f / n);
            }
        }
    }, {image}, grow(image.extent(), std::ceil(std::abs(dx)), std::ceil(std::abs(dy))),
       [gx, gy](int, const Rect& r) { return r.insetBy(-gx, -gy); });
}

Image morphologyMinimum(const Image& image, float radius) {
    // Rounds to whole pixels: a radius below 0.5 leaves the image unchanged and 2.5 becomes 3. The
    // two passes together cover a square of 2r + 1 pixels a side.
    int r = int(std::lround(radius));
    if (r <= 0) return image;
    return extremumPass<false, false>(extremumPass<false, true>(image, r), r);
}

Image morphologyMaximum(const Image& image, float radius) {
    int r = int(std::lround(radius));
    if (r <= 0) return image;
    return extremumPass<true, false>(extremumPass<true, true>(image, r), r);
}

}  // namespace kavri::imaging
