#pragma once

#include <cmath>

namespace kavri {

// A point in picture coordinates: x grows to the right, y grows downwards.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// A 2-D affine map in picture coordinates (y pointing down), for movie tracks and images alike:
//   x' = a·x + c·y + tx,   y' = b·x + d·y + ty
// A portrait phone clip carries (0, 1, -1, 0, height, 0): a quarter turn clockwise.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform{}; }
    // True when it maps the pixel grid onto itself (quarter turns and mirrors, any translation).
    bool isRightAngle() const;
    // True when it turns the x axis onto the y axis and back (a quarter turn, mirrored or not), so
    // that a picture's width becomes its height.
    bool swapsAxes() const { return a == 0 && d == 0 && b != 0 && c != 0; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this first, then next.
    AffineTransform then(const AffineTransform& n) const {
        return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d,
                tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
    }
    double determinant() const { return a * d - b * c; }
    AffineTransform inverted() const {
        double det = determinant();
        AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
};

}  // namespace kavri
