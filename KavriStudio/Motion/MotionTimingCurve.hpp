#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// A cubic progress curve from (0, 0) to (1, 1) given by its two inner control points; the first
// coordinate is the elapsed fraction of a segment, the second the fraction of the change made.
struct MotionTimingCurve {
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    using ControlPoints = std::array<Point, 4>;

    double x1 = 0;
    double y1 = 0;
    double x2 = 1;
    double y2 = 1;

    static const MotionTimingCurve linear;

    // Inner times within 0…1, progress magnitudes at most 8, and progress never falling.
    static bool isValid(double x1, double y1, double x2, double y2);
    bool isValid() const { return isValid(x1, y1, x2, y2); }

    // The curve parameter whose time coordinate is x (Newton steps, then bisection).
    static double parameter(double x, double x1, double x2);
    double parameter(double x) const { return parameter(x, x1, x2); }

    // Progress at time fraction u; an invalid curve times linearly, a non-finite u gives 0.
    double progress(double u) const;

    // The curve's shape between time fractions a and b, rescaled to run from (0, 0) to (1, 1).
    MotionTimingCurve subcurve(double a, double b) const;

    // de Casteljau split of a four-point polygon at parameter t: the two halves.
    static std::pair<ControlPoints, ControlPoints> splitControlPoints(const ControlPoints& points, double t);

    friend bool operator==(const MotionTimingCurve&, const MotionTimingCurve&) = default;
};

inline constexpr MotionTimingCurve MotionTimingCurve::linear{0, 0, 1, 1};

void to_json(Json& j, const MotionTimingCurve& v);
void print_json(JsonPrinter& j, const MotionTimingCurve& v);
void from_json(const Json& j, MotionTimingCurve& v);

// The named curves, in the order every menu lists them.
enum class MotionCurvePreset { linear, smooth, accelerate, decelerate, snap, delayed };
KAVRI_ENUM(MotionCurvePreset, {MotionCurvePreset::linear, "linear"}, {MotionCurvePreset::smooth, "smooth"},
           {MotionCurvePreset::accelerate, "accelerate"}, {MotionCurvePreset::decelerate, "decelerate"},
           {MotionCurvePreset::snap, "snap"}, {MotionCurvePreset::delayed, "delayed"})

MotionTimingCurve curve(MotionCurvePreset preset);
std::string_view displayName(MotionCurvePreset preset);
// The first preset whose four values equal the curve's exactly; none for a custom curve.
std::optional<MotionCurvePreset> matchingPreset(const MotionTimingCurve& curve);

// What a curve matching no preset is called.
inline constexpr std::string_view kCustomCurveName = "사용자 곡선";

}  // namespace kavri
