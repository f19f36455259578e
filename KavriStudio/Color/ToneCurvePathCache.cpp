#include "Color/ToneCurvePathCache.hpp"

#include <cmath>

namespace kavri {

namespace {

bool strictlyIncreasing(const std::vector<CurvePoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!(points[i].x > points[i - 1].x)) return false;
    return true;
}

// Slopes at each point that keep every segment monotone where the data is.
std::vector<double> tangents(const std::vector<CurvePoint>& p) {
    const std::size_t n = p.size();
    std::vector<double> h(n - 1), s(n - 1), m(n);
    for (std::size_t k = 0; k + 1 < n; ++k) {
        h[k] = p[k + 1].x - p[k].x;
        s[k] = (p[k + 1].y - p[k].y) / h[k];
    }
    m[0] = s[0];
    m[n - 1] = s[n - 2];
    for (std::size_t k = 1; k + 1 < n; ++k)
        m[k] = s[k - 1] * s[k] > 0
                   ? 3 * (h[k - 1] + h[k]) / ((2 * h[k] + h[k - 1]) / s[k - 1] + (h[k] + 2 * h[k - 1]) / s[k])
                   : 0;
    return m;
}

double hermite(const std::vector<CurvePoint>& p, const std::vector<double>& m, double x) {
    const std::size_t n = p.size();
    if (x <= p[0].x) return p[0].y + (x - p[0].x) * m[0];
    if (x >= p[n - 1].x) return p[n - 1].y + (x - p[n - 1].x) * m[n - 1];
    std::size_t k = 0;
    while (k + 2 < n && p[k + 1].x < x) ++k;
    const double h = p[k + 1].x - p[k].x;
    const double t = (x - p[k].x) / h;
    const double t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * p[k].y + h * (t3 - 2 * t2 + t) * m[k] + (3 * t2 - 2 * t3) * p[k + 1].y +
           h * (t3 - t2) * m[k + 1];
}

}  // namespace

double toneCurveValue(const std::vector<CurvePoint>& points, double x) {
    if (points.size() < 2 || !strictlyIncreasing(points)) return x;
    return hermite(points, tangents(points), x);
}

std::vector<CurvePoint> ToneCurvePathCache::path(const std::vector<CurvePoint>& points) {
    std::lock_guard guard(lock_);
    if (preparations_ > 0 && points == points_) return cached_;
    bool drawable = points.size() >= 2 && points.size() <= kMaxToneCurvePoints &&
                    strictlyIncreasing(points);
    for (const CurvePoint& p : points) drawable = drawable && std::isfinite(p.x) && std::isfinite(p.y);
    const std::vector<CurvePoint> drawn = drawable ? points : std::vector<CurvePoint>{{0, 0}, {1, 1}};
    const std::vector<double> m = tangents(drawn);
    std::vector<CurvePoint> shape;
    shape.reserve(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i) {
        const double x = static_cast<double>(i) / kSegments;
        shape.push_back({x, 1 - hermite(drawn, m, x)});
    }
    points_ = points;
    cached_ = std::move(shape);
    ++preparations_;
    return cached_;
}

int ToneCurvePathCache::preparations() const {
    std::lock_guard guard(lock_);
    return preparations_;
}

}  // namespace kavri
