/*
 * Evaluates, checks, cuts and stores cubic timing curves, and ties them to the named presets.
 * Progress is found in two steps: the time fraction is first turned into a curve parameter, then
 * the progress polynomial is taken at that parameter. Cutting uses the same inversion to find
 * where to split the control polygon, then rescales the piece to the unit square. Both rest on
 * time rising with the parameter, which holds while the inner times lie within 0…1. Invalid curves
 * are treated as linear in evaluation and cutting.
 */
#include "Motion/MotionTimingCurve.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, MotionTimingCurve& v);

namespace {

// One coordinate of the cubic with its end values fixed at 0 and 1, so the first Bernstein term
// drops out and the last is t cubed. With c1 = 0.42, c2 = 0.58 and t = 0.5 it gives 0.1575 +
// 0.2175 + 0.125 = 0.5.
double bezier(double t, double c1, double c2) {
    const double s = 1 - t;
    return 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t;
}

// The derivative of bezier for the time coordinate, used as the Newton slope.
double timeSlope(double t, double x1, double x2) {
    const double s = 1 - t;
    return 3 * s * s * x1 + 6 * s * t * (x2 - x1) + 3 * t * t * (1 - x2);
}

MotionTimingCurve::Point lerp(MotionTimingCurve::Point a, MotionTimingCurve::Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

bool MotionTimingCurve::isValid(double x1, double y1, double x2, double y2) {
    if (!std::isfinite(x1) || !std::isfinite(x2) || x1 < 0 || x1 > 1 || x2 < 0 || x2 > 1) return false;
    if (!std::isfinite(y1) || !std::isfinite(y2) || std::abs(y1) > 8 || std::abs(y2) > 8) return false;
    // q(t) is a third of Y'(t); its minimum over 0…1 decides whether progress ever falls.
    const double b = 2 * (y2 - 2 * y1);
    // These are the coefficients of q(t) = y1 + b·t + e·t², so q(0) is y1 and q(1) is 1 - y2.
    const double e = 3 * y1 - 3 * y2 + 1;
    double m = std::min(y1, 1 - y2);
    // Only a parabola opening upwards can dip below both its ends. For y1 = 1, y2 = 0 the vertex
    // is at 0.5, where q = 1 - 2 + 1 = 0: progress pauses there but does not fall, so the curve is
    // valid.
    if (e > 0) {
        const double vertex = -b / (2 * e);
        if (vertex > 0 && vertex < 1) m = std::min(m, y1 + b * vertex + e * vertex * vertex);
    }
    // The small tolerance keeps rounding from rejecting curves that just touch zero slope.
    return m >= -1e-9;
}

double MotionTimingCurve::parameter(double x, double x1, double x2) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, x1, x2) - x;
        if (std::abs(error) < 1e-12) return t;
        const double slope = timeSlope(t, x1, x2);
        // On a nearly flat stretch the division would throw t far away, so bisection takes over.
        if (slope < 1e-8) break;
        t -= error / slope;
        // Written as a negation so that NaN leaves the loop too.
        if (!(t > 0 && t < 1)) break;
    }
    // Bisection starts afresh from the whole range and needs only that time rises with t. Forty
    // halvings narrow it to about 1e-12.
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (bezier(mid, x1, x2) < x) lo = mid;
        else hi = mid;
    }
    return (lo + hi) * 0.5;
}

double MotionTimingCurve::progress(double u) const {
    if (!std::isfinite(u)) return 0;
    u = std::clamp(u, 0.0, 1.0);
    // The ends are returned exactly, before any solving, so a segment lands on its keys' values
    // without rounding error.
    if (u == 1) return 1;
    if (u == 0) return 0;
    if (!isValid()) return u;
    const double y = bezier(parameter(u), y1, y2);
    // isValid tolerates a tiny fall, so the result is still held to 0…1.
    if (y < 0) return 0;
    if (y >= 1) return 1;
    return y;
}

std::pair<MotionTimingCurve::ControlPoints, MotionTimingCurve::ControlPoints> MotionTimingCurve::splitControlPoints(
    const ControlPoints& p, double t) {
    const Point p01 = lerp(p[0], p[1], t);
    const Point p12 = lerp(p[1], p[2], t);
    const Point p23 = lerp(p[2], p[3], t);
    const Point p012 = lerp(p01, p12, t);
    const Point p123 = lerp(p12, p23, t);
    // The point on the curve at t; it ends the first half and starts the second, so the two join
    // exactly.
    const Point p0123 = lerp(p012, p123, t);
    return {ControlPoints{p[0], p01, p012, p0123}, ControlPoints{p0123, p123, p23, p[3]}};
}

MotionTimingCurve MotionTimingCurve::subcurve(double a, double b) const {
    if (!isValid() || !std::isfinite(a) || !std::isfinite(b)) return linear;
    a = std::clamp(a, 0.0, 1.0);
    b = std::clamp(b, 0.0, 1.0);
    // An empty, reversed or vanishingly short range has no shape to keep.
    if (!(a + 1e-12 < b)) return linear;
    if (a == 0 && b == 1) return *this;
    const double ta = parameter(a);
    const double tb = parameter(b);
    ControlPoints q = splitControlPoints({Point{0, 0}, Point{x1, y1}, Point{x2, y2}, Point{1, 1}}, tb).first;
    // The first split left only the piece from 0 to tb, whose own parameter runs 0…1 again, so ta
    // must be rescaled: 0.25 within 0.5 is a split at 0.5.
    if (ta > 0) q = splitControlPoints(q, ta / tb).second;
    const double dx = q[3].x - q[0].x;
    const double dy = q[3].y - q[0].y;
    // A piece with almost no time or progress cannot be divided by its size below.
    if (!(dx > 1e-12 && dy > 1e-12)) return linear;
    // The times are clamped because rounding could push them just outside 0…1, which isValid
    // rejects. Cutting the linear curve to 0…0.5 gives {0, 0, 0.5, 0.5}: still a straight line,
    // but no longer equal to the preset's values, so matchingPreset finds none.
    return MotionTimingCurve{std::clamp((q[1].x - q[0].x) / dx, 0.0, 1.0), (q[1].y - q[0].y) / dy,
                             std::clamp((q[2].x - q[0].x) / dx, 0.0, 1.0), (q[2].y - q[0].y) / dy};
}

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeMotionTimingCurve(J& j, const MotionTimingCurve& v) {
    json::put(j, "x1", v.x1);
    json::put(j, "y1", v.y1);
    json::put(j, "x2", v.x2);
    json::put(j, "y2", v.y2);
}

void to_json(Json& j, const MotionTimingCurve& v) {
    j = Json::object();
    writeMotionTimingCurve(j, v);
}
void print_json(JsonPrinter& j, const MotionTimingCurve& v) { writeMotionTimingCurve(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readMotionTimingCurve(const J& j, MotionTimingCurve& v) {
    // The four values are taken as read, with no isValid check; progress and subcurve handle an
    // invalid curve as linear.
    json::requireObject(j);
    v.x1 = json::required<double>(j, "x1");
    v.y1 = json::required<double>(j, "y1");
    v.x2 = json::required<double>(j, "x2");
    v.y2 = json::required<double>(j, "y2");
}

void from_json(const Json& j, MotionTimingCurve& v) { readMotionTimingCurve(j, v); }
void from_json(const JsonView& j, MotionTimingCurve& v) { readMotionTimingCurve(j, v); }

MotionTimingCurve curve(MotionCurvePreset preset) {
    switch (preset) {
        case MotionCurvePreset::linear: return {0, 0, 1, 1};
        case MotionCurvePreset::smooth: return {0.42, 0, 0.58, 1};
        case MotionCurvePreset::accelerate: return {0.42, 0, 1, 1};
        case MotionCurvePreset::decelerate: return {0, 0, 0.58, 1};
        case MotionCurvePreset::snap: return {0.16, 1, 0.3, 1};
        case MotionCurvePreset::delayed: return {0.7, 0, 0.84, 0};
    }
    // Reached only by a value outside the enumeration.
    return MotionTimingCurve::linear;
}

std::string_view displayName(MotionCurvePreset preset) {
    switch (preset) {
        case MotionCurvePreset::linear: return "일정하게";
        case MotionCurvePreset::smooth: return "부드럽게";
        case MotionCurvePreset::accelerate: return "점점 빠르게";
        case MotionCurvePreset::decelerate: return "천천히 멈추기";
        case MotionCurvePreset::snap: return "빠르게 멈추기";
        case MotionCurvePreset::delayed: return "늦게 출발";
    }
    return {};
}

std::optional<MotionCurvePreset> matchingPreset(const MotionTimingCurve& c) {
    for (const auto& [preset, raw] : kMotionCurvePresetRawValues) {
        const MotionTimingCurve p = curve(preset);
        // Exact comparison: a chosen preset writes exactly these values.
        if (p.x1 == c.x1 && p.y1 == c.y1 && p.x2 == c.x2 && p.y2 == c.y2) return preset;
    }
    return std::nullopt;
}

}  // namespace kavri
