#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Imaging/Image.hpp"

namespace kavri {

// A small 8-bit grey canvas for drawing soft masks: shapes are filled where pixel centres lie
// inside them (no anti-aliasing: the masks are blurred afterwards). Rows run downwards.
class GreyRaster {
public:
    GreyRaster(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t at(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }

    // Limits later fills to the inside of a polygon (non-zero winding); an empty list lifts it.
    void clipToPolygon(const std::vector<Point>& polygon);
    // Fills a closed polygon by the non-zero winding rule.
    void fillPolygon(const std::vector<Point>& polygon, std::uint8_t value);
    // Fills the ellipse centred on (cx, cy) with radii rx and ry.
    void fillEllipse(double cx, double cy, double rx, double ry, std::uint8_t value);
    void fillAll(std::uint8_t value);

    // The raster as an opaque grey image, one pixel per raster pixel, its top left at (0, 0).
    imaging::Image image() const;

private:
    bool clipped(int x, int y) const { return !clip_.empty() && !clip_[std::size_t(y) * width_ + x]; }
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::uint8_t> clip_;
};

// Non-zero winding test of a point against a closed polygon.
bool polygonContains(const std::vector<Point>& polygon, Point p);

}  // namespace kavri
