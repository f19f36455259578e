/*
 * Rasterises polygons and ellipses into a grid of 8-bit values and turns the result into a grey
 * image. Filling and clipping a polygon share one scanline routine, which hands over covered
 * pixels through a callback, so both agree on which pixels are inside. The clip is a second grid
 * of the same size that the fills consult pixel by pixel; it has to be set before the fills it
 * should limit and stays in force until it is replaced or lifted.
 */
#include "Retouch/GreyRaster.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

// Sizes below 1 become 1, so the raster holds at least one pixel. The pixel count uses the clamped
// members, which works because they are declared before pixels_.
GreyRaster::GreyRaster(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(std::size_t(width_) * height_, 0) {}

bool polygonContains(const std::vector<Point>& polygon, Point p) {
    const std::size_t n = polygon.size();
    if (n < 3) return false;
    int winding = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % n];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // Each edge includes its lower y and excludes its higher one, so a vertex level with p is
        // not counted twice. For a = (0, 0), b = (0, 2), p = (-1, 1), side is 2 and the winding
        // rises by one.
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0) ++winding;
        } else if (b.y <= p.y && side < 0) {
            --winding;
        }
    }
    return winding != 0;
}

namespace {

// Calls fill(x, y) for each pixel whose centre lies inside the polygon.
template <class F>
void scanPolygon(const std::vector<Point>& polygon, int width, int height, F fill) {
    if (polygon.size() < 3) return;
    double minY = polygon[0].y, maxY = polygon[0].y;
    for (const Point& p : polygon) {
        // One non-finite vertex drops the whole polygon, because the conversions to int below need
        // finite values.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(height - 1, int(std::ceil(maxY)));
    std::vector<std::pair<double, int>> crossings;
    const std::size_t n = polygon.size();
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = polygon[i], b = polygon[(i + 1) % n];
            // Skips edges that do not cross this row's centre line. Horizontal edges go too, so
            // the division below never has a zero divisor.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            const double x = a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y);
            crossings.emplace_back(x, b.y > a.y ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        int winding = 0;
        for (std::size_t k = 0; k < crossings.size(); ++k) {
            winding += crossings[k].second;
            if (winding == 0 || k + 1 >= crossings.size()) continue;
            // A span covers centres from its left crossing up to, but not including, its right
            // one. Crossings at 2.5 and 5.5 fill pixels 2 to 4, so shapes sharing an edge do not
            // both claim a pixel.
            const int x0 = std::max(0, int(std::ceil(crossings[k].first - 0.5)));
            const int x1 = std::min(width - 1, int(std::ceil(crossings[k + 1].first - 0.5)) - 1);
            for (int x = x0; x <= x1; ++x) fill(x, y);
        }
    }
}

}  // namespace

void GreyRaster::clipToPolygon(const std::vector<Point>& polygon) {
    if (polygon.empty()) {
        clip_.clear();
        return;
    }
    // Starts with everything blocked. A non-empty list that encloses no pixel centre, such as two
    // points, therefore stops all later fills instead of lifting the clip.
    clip_.assign(pixels_.size(), 0);
    scanPolygon(polygon, width_, height_, [this](int x, int y) { clip_[std::size_t(y) * width_ + x] = 1; });
}

void GreyRaster::fillPolygon(const std::vector<Point>& polygon, std::uint8_t value) {
    scanPolygon(polygon, width_, height_, [this, value](int x, int y) {
        if (!clipped(x, y)) pixels_[std::size_t(y) * width_ + x] = value;
    });
}

void GreyRaster::fillEllipse(double cx, double cy, double rx, double ry, std::uint8_t value) {
    // The negated comparisons also reject NaN radii.
    if (!(rx > 0) || !(ry > 0) || !std::isfinite(cx) || !std::isfinite(cy)) return;
    const int y0 = std::max(0, int(std::floor(cy - ry))), y1 = std::min(height_ - 1, int(std::ceil(cy + ry)));
    const int x0 = std::max(0, int(std::floor(cx - rx))), x1 = std::min(width_ - 1, int(std::ceil(cx + rx)));
    for (int y = y0; y <= y1; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        for (int x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            if (dx * dx + dy * dy <= 1 && !clipped(x, y)) pixels_[std::size_t(y) * width_ + x] = value;
        }
    }
}

void GreyRaster::fillAll(std::uint8_t value) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (!clipped(x, y)) pixels_[std::size_t(y) * width_ + x] = value;
}

imaging::Image GreyRaster::image() const {
    imaging::WorkingPixels out(imaging::PixelRect{0, 0, width_, height_});
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const float v = pixels_[i] / 255.0f;
        out.pixels[i] = imaging::Color{v, v, v, 1};
    }
    return imaging::Image::fromPixels(std::move(out));
}

}  // namespace kavri
