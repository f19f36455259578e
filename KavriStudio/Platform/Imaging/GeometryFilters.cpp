/*
 * Resamples images geometrically: a perspective warp, a Lanczos resize, a mosaic of squares and
 * the mean of a rectangle. Each filter gives applyWarpKernel or applyGeneralKernel a function for
 * the pixels, an output extent and a function naming the input region that an output region needs.
 * Those two functions must agree: widening a kernel's reach means widening its region too. Warps
 * map output points back to input points, hence the quad comes first in perspectiveTransform's
 * call to homography. The resize chains two lanczosPass calls, which take their weights from
 * lanczosTaps.
 */
#include "Platform/Imaging/GeometryFilters.hpp"

#include <algorithm>
#include <cmath>

namespace kavri::imaging {

std::array<double, 9> homography(const std::array<Point, 4>& from, const std::array<Point, 4>& to) {
    // Solve the 8 × 8 system for h0..h7 by Gaussian elimination with partial pivoting.
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        // Multiplying u = (h0·x + h1·y + h2) / (h6·x + h7·y + 1) by its denominator gives a row
        // linear in the eight unknowns; v gives the second row. Column 8 is the right-hand side.
        double x = from[i].x, y = from[i].y, u = to[i].x, v = to[i].y;
        double r0[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        double r1[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r0, r0 + 9, a[2 * i]);
        std::copy(r1, r1 + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; ++c) {
        int p = c;
        for (int r = c + 1; r < 8; ++r)
            if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        // Without a usable pivot the system has no unique solution. The identity comes back then,
        // and the caller cannot tell it from a genuine identity map.
        if (std::abs(a[c][c]) < 1e-15) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // Clearing the column above the pivot as well as below it leaves a diagonal matrix, so
        // each unknown is one division with no back substitution.
        for (int r = 0; r < 8; ++r) {
            if (r == c) continue;
            double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::array<double, 9> h{};
    for (int i = 0; i < 8; ++i) h[i] = a[i][8] / a[i][i];
    h[8] = 1;
    return h;
}

Image perspectiveTransform(const Image& image, Point tl, Point tr, Point br, Point bl) {
    Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) return image;
    std::array<Point, 4> corners{Point{e.x, e.y}, Point{e.maxX(), e.y}, Point{e.maxX(), e.maxY()}, Point{e.x, e.maxY()}};
    std::array<Point, 4> quad{tl, tr, br, bl};
    auto h = homography(quad, corners);  // destination → source
    double x0 = tl.x, x1 = tl.x, y0 = tl.y, y1 = tl.y;
    for (const Point& p : quad) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    return applyWarpKernel([h](Point p) {
        double w = h[6] * p.x + h[7] * p.y + h[8];
        // At w = 0 the division has no finite result, so points there or beyond are sent far off
        // instead.
        if (w <= 1e-12) return Point{-1e15, -1e15};
        return Point{(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
    }, image, Rect::fromEdges(x0, y0, x1, y1), [e](const Rect&) { return e; });
}

double lanczos3(double x) {
    x = std::abs(x);
    // The formula is 0/0 at zero, where its limit is 1.
    if (x < 1e-9) return 1;
    if (x >= 3) return 0;
    double px = M_PI * x;
    return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

std::vector<LanczosTaps> lanczosTaps(int outStart, int outCount, int inStart, double step) {
    // step = input pixels per output pixel.
    double support = 3 * std::max(1.0, step), scale = std::max(1.0, step);
    std::vector<LanczosTaps> taps(size_t(std::max(outCount, 0)));
    for (int i = 0; i < outCount; ++i) {
        double centre = inStart + (outStart + i + 0.5) * step;  // relative to the output origin
        // With step 2 and both starts 0, output 0 has centre 1 and support 6, so taps run from −5
        // to 7; tap 7 lies 3.25 scaled units away and weighs 0.
        int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
        LanczosTaps& t = taps[i];
        t.first = lo;
        double sum = 0;
        for (int k = lo; k <= hi; ++k) {
            double w = lanczos3((k + 0.5 - centre) / scale);
            t.w.push_back(float(w));
            sum += w;
        }
        for (float& w : t.w) w = float(w / sum);
    }
    return taps;
}

namespace {

// One separable Lanczos pass; horizontal when `alongX`.
Image lanczosPass(const Image& image, double factor, bool alongX) {
    PixelRect in = PixelRect::enclosing(image.extent());
    int origin = alongX ? in.x : in.y, size = alongX ? in.width : in.height;
    int outOrigin = int(std::lround(origin * factor)), outSize = std::max(1, int(std::lround(size * factor)));
    // Taken from the rounded size, not from 1/factor, so that the output spans the input exactly:
    // 5 pixels at factor 0.5 become 3, with step 5/3.
    double step = double(size) / outSize;
    Rect extent = alongX ? Rect{double(outOrigin), double(in.y), double(outSize), double(in.height)}
                         : Rect{double(in.x), double(outOrigin), double(in.width), double(outSize)};
    // The extra pixel covers the floor and ceil in lanczosTaps.
    double support = 3 * std::max(1.0, step) + 1;
    auto roi = [=](int, const Rect& r) {
        double a = origin + ((alongX ? r.x : r.y) - outOrigin) * step - support;
        double b = origin + ((alongX ? r.maxX() : r.maxY()) - outOrigin) * step + support;
        // Nothing beyond the edges is requested, since fetch clamps to them.
        a = std::max(a, double(origin)); b = std::min(b, double(origin + size));
        return alongX ? Rect::fromEdges(a, r.y, b, r.maxY()) : Rect::fromEdges(r.x, a, r.maxX(), b);
    };
    return applyGeneralKernel([=](WorkingPixels& out, std::span<const WorkingPixels* const> inputs) {
        const PixelRect& t = out.rect;
        const WorkingPixels& src = *inputs[0];
        int first = alongX ? t.x : t.y, count = alongX ? t.width : t.height;
        // Weights vary only along the filtered axis, so one set serves the whole tile.
        std::vector<LanczosTaps> taps = lanczosTaps(first - outOrigin, count, origin, step);
        auto fetch = [&](int along, int across) {
            along = std::clamp(along, origin, origin + size - 1);  // edge pixels repeat
            return alongX ? src.at(along, across) : src.at(across, along);
        };
        for (int y = t.y; y < t.maxY(); ++y)
            for (int x = t.x; x < t.maxX(); ++x) {
                const LanczosTaps& tp = taps[size_t(alongX ? x - t.x : y - t.y)];
                Color sum;
                for (size_t k = 0; k < tp.w.size(); ++k) sum = sum + fetch(tp.first + int(k), alongX ? y : x) * tp.w[k];
                out.row(y)[x - t.x] = sum;
            }
    }, {image}, extent, roi);
}

}  // namespace

Image lanczosScaleTransform(const Image& image, float scale, float aspectRatio) {
    // Written as !(x > 0) so that NaN is refused too.
    if (image.isEmpty() || image.extent().isInfinite() || !(scale > 0) || !(aspectRatio > 0)) return image;
    return lanczosPass(lanczosPass(image, double(scale) * aspectRatio, true), scale, false);
}

Image pixellate(const Image& image, Point center, float scale) {
    double s = std::max(1.0f, scale);
    return applyWarpKernel([center, s](Point p) {
        // With centre 0 and s = 8, 13.5 falls in square 1 and samples at 12; floor sends −3 to
        // square −1, sampled at −4.
        double cx = center.x + (std::floor((p.x - center.x) / s) + 0.5) * s;
        double cy = center.y + (std::floor((p.y - center.y) / s) + 0.5) * s;
        return Point{cx, cy};
    }, image, image.extent(), [s](const Rect& r) { return r.insetBy(-s - 1, -s - 1); });
}

Image areaAverage(const Image& image, const Rect& rect) {
    PixelRect area = PixelRect::covering(rect);
    if (area.isEmpty()) return Image::empty();
    Rect out{double(area.x), double(area.y), 1, 1};
    return applyGeneralKernel([area](WorkingPixels& o, std::span<const WorkingPixels* const> in) {
        double s[4] = {0, 0, 0, 0};
        for (int y = area.y; y < area.maxY(); ++y)
            for (int x = area.x; x < area.maxX(); ++x) {
                Color c = in[0]->at(x, y);
                s[0] += c.r; s[1] += c.g; s[2] += c.b; s[3] += c.a;
            }
        // Divides by the full area, including pixels outside the input, so a rectangle half
        // outside an opaque image averages to alpha 0.5.
        double n = double(area.area());
        o.pixels[0] = Color{float(s[0] / n), float(s[1] / n), float(s[2] / n), float(s[3] / n)};
    }, {image}, out, [area](int, const Rect&) { return area.rect(); });
}

}  // namespace kavri::imaging
