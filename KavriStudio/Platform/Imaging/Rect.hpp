#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Foundation/AffineTransform.hpp"

namespace kavri::imaging {

// Image coordinates (Point, AffineTransform): x grows to the right, y grows downwards; pixel (i, j)
// covers [i, i + 1) × [j, j + 1) and is sampled at its centre (i + 0.5, j + 0.5).

// An axis-aligned rectangle; an infinite rectangle stands for "everywhere" (generators, clamps).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const Rect&) const = default;

    static constexpr double kHuge = 1e30;
    static Rect infinite() { return {-kHuge / 2, -kHuge / 2, kHuge, kHuge}; }
    static Rect fromEdges(double x0, double y0, double x1, double y1) { return {x0, y0, x1 - x0, y1 - y0}; }

    bool isInfinite() const { return width >= kHuge / 2 || height >= kHuge / 2; }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool contains(Point p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }

    Rect intersection(const Rect& o) const {
        double x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {};
        return fromEdges(x0, y0, x1, y1);
    }
    Rect unionWith(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return fromEdges(std::min(x, o.x), std::min(y, o.y), std::max(maxX(), o.maxX()), std::max(maxY(), o.maxY()));
    }
    Rect insetBy(double dx, double dy) const {
        if (isInfinite()) return *this;
        Rect r{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
        return r.isEmpty() ? Rect{} : r;
    }
    // The bounding box of this rectangle mapped through t.
    Rect transformed(const AffineTransform& t) const {
        if (isInfinite() || isEmpty()) return *this;
        Point p[4] = {t.apply(Point{x, y}), t.apply(Point{maxX(), y}), t.apply(Point{x, maxY()}), t.apply(Point{maxX(), maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
        }
        return fromEdges(x0, y0, x1, y1);
    }
    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const {
        if (isInfinite() || isEmpty()) return isEmpty() ? Rect{} : *this;
        return fromEdges(std::floor(x), std::floor(y), std::ceil(maxX()), std::ceil(maxY()));
    }
};

// Whole-pixel rectangle used for evaluation and buffers.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    long long area() const { return isEmpty() ? 0 : (long long)width * height; }
    Rect rect() const { return {double(x), double(y), double(width), double(height)}; }
    PixelRect intersection(const PixelRect& o) const {
        int x0 = std::max(x, o.x), y0 = std::max(y, o.y), x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    PixelRect unionWith(const PixelRect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        int x0 = std::min(x, o.x), y0 = std::min(y, o.y), x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Pixels whose centres lie in r; infinite rectangles are limited to ±2^29 so that sizes fit an int.
    static PixelRect covering(const Rect& r) {
        if (r.isEmpty()) return {};
        constexpr double lim = 1 << 29;
        double x0 = std::clamp(std::ceil(r.x - 0.5), -lim, lim), y0 = std::clamp(std::ceil(r.y - 0.5), -lim, lim);
        double x1 = std::clamp(std::ceil(r.maxX() - 0.5), -lim, lim), y1 = std::clamp(std::ceil(r.maxY() - 0.5), -lim, lim);
        if (x1 <= x0 || y1 <= y0) return {};
        return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    }
    // Every pixel the rectangle touches.
    static PixelRect enclosing(const Rect& r) {
        if (r.isEmpty()) return {};
        constexpr double lim = 1 << 29;
        double x0 = std::clamp(std::floor(r.x), -lim, lim), y0 = std::clamp(std::floor(r.y), -lim, lim);
        double x1 = std::clamp(std::ceil(r.maxX()), -lim, lim), y1 = std::clamp(std::ceil(r.maxY()), -lim, lim);
        if (x1 <= x0 || y1 <= y0) return {};
        return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
    }
};

}  // namespace kavri::imaging
