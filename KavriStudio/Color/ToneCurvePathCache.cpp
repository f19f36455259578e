/*
 * Samples a tone curve into a polyline for drawing and keeps the latest result under a mutex, so
 * that asking again with an equal point list skips the sampling. Both the single value and the
 * polyline take their curve from AdvancedColorEngine.
 */
#include "Color/ToneCurvePathCache.hpp"

#include <cmath>

#include "Color/AdvancedColorEngine.hpp"

namespace kavri {

namespace {

bool strictlyIncreasing(const std::vector<CurvePoint>& points) {
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!(points[i].x > points[i - 1].x)) return false;
    return true;
}

}  // namespace

double toneCurveValue(const std::vector<CurvePoint>& points, double x) { return AdvancedColorEngine::curveValue(points, x); }

std::vector<CurvePoint> ToneCurvePathCache::path(const std::vector<CurvePoint>& points) {
    std::lock_guard guard(lock_);
    // The counter matters on the first call: an empty list equals the initial points_ and would
    // otherwise return an empty shape.
    if (preparations_ > 0 && points == points_) return cached_;
    bool drawable = points.size() >= 2 && points.size() <= kMaxToneCurvePoints &&
                    strictlyIncreasing(points);
    for (const CurvePoint& p : points) drawable = drawable && std::isfinite(p.x) && std::isfinite(p.y);
    const std::vector<CurvePoint> drawn = drawable ? points : std::vector<CurvePoint>{{0, 0}, {1, 1}};
    const AdvancedColorEngine::PreparedCurve curve(drawn);
    std::vector<CurvePoint> shape;
    shape.reserve(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i) {
        const double x = static_cast<double>(i) / kSegments;
        shape.push_back({x, 1 - curve.value(x)});
    }
    // The key is the list as passed, not the diagonal drawn in its place, so an undrawable list
    // can be found again too.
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
