/*
 * Checks a cubic timing curve with ends at (0, 0) and (1, 1), whose two inner control points are
 * x1, y1 and x2, y2. parameter turns a time into the curve's parameter, progress gives the height
 * at a time, and subcurve cuts out a time window and stretches it back to the unit square. Curves
 * that fail isValid can still be built and decoded, so progress and subcurve fall back to linear
 * timing for them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Motion/MotionTimingCurve.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MotionTimingCurve, ProgressAtTheMiddleMatchesEachPreset) {
    struct Case { MotionCurvePreset preset; double expected; };
    // Expected values have four decimals, hence the tolerance of half a unit in the last one.
    // accelerate and decelerate add up to 1, as do snap and delayed, which is what mirrored curves
    // give at the middle.
    for (const Case& c : {Case{MotionCurvePreset::linear, 0.5}, Case{MotionCurvePreset::smooth, 0.5},
                          Case{MotionCurvePreset::accelerate, 0.3154}, Case{MotionCurvePreset::decelerate, 0.6846},
                          Case{MotionCurvePreset::snap, 0.9718}, Case{MotionCurvePreset::delayed, 0.0282}}) {
        SCOPED_TRACE(std::string(toString(c.preset)));
        EXPECT_NEAR(curve(c.preset).progress(0.5), c.expected, 0.00005);
        EXPECT_TRUE(curve(c.preset).isValid());
    }
}

TEST(MotionTimingCurve, ProgressClampsTimeAndTreatsNonFiniteTimeAsStart) {
    const MotionTimingCurve smooth = curve(MotionCurvePreset::smooth);
    EXPECT_EQ(smooth.progress(-0.2), 0);
    EXPECT_EQ(smooth.progress(1.7), 1);
    EXPECT_EQ(smooth.progress(kNaN), 0);
    // Infinity is not clamped to the end as 1.7 is; it counts as non-finite and gives 0.
    EXPECT_EQ(smooth.progress(kInf), 0);
    EXPECT_EQ(smooth.progress(-kInf), 0);
}

TEST(MotionTimingCurve, InvalidCurveTimesLinearly) {
    const MotionTimingCurve outside{1.2, 0, 0.5, 1};
    EXPECT_FALSE(outside.isValid());
    EXPECT_DOUBLE_EQ(outside.progress(0.3), 0.3);
    EXPECT_DOUBLE_EQ(outside.progress(1.4), 1);
}

TEST(MotionTimingCurve, ValidityFollowsRangesAndRisingProgress) {
    struct Case { double x1, y1, x2, y2; bool valid; const char* why; };
    // Progress may not fall anywhere, and its slope follows the steps between the heights 0, y1,
    // y2 and 1. In the first row these are 0.5, 0 and 0.5, so at t = 0.5 the slope, without its
    // factor 3, is 0.25 * 0.5 + 0.25 * 0.5 = 0.25. In the third they are 2, -1 and 0, and progress
    // falls after t = 0.5.
    for (const Case& c : {
             Case{0, 0.5, 1, 0.5, true, "minimum of the slope is 0.25 at the vertex"},
             Case{0.2, -0.5, 0.8, 1, false, "falls at the start"},
             Case{0.3, 2, 0.7, 1, false, "overshoots and comes back"},
             Case{0.5, 0, 0.5, 8.5, false, "progress magnitude above 8"},
             Case{0, 0, 1, 1, true, "linear"},
             Case{1, 0, 0, 1, true, "time control points at the ends of their range"},
             Case{-0.01, 0, 1, 1, false, "time below 0"},
             Case{0.5, kNaN, 0.5, 1, false, "not finite"},
             Case{0.5, 0, kInf, 1, false, "infinite time"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(MotionTimingCurve::isValid(c.x1, c.y1, c.x2, c.y2), c.valid);
    }
}

TEST(MotionTimingCurve, ParameterInvertsTheTimeCoordinate) {
    const MotionTimingCurve c = curve(MotionCurvePreset::accelerate);
    EXPECT_EQ(c.parameter(-1), 0);
    EXPECT_EQ(c.parameter(2), 1);
    for (double x : {0.01, 0.25, 0.5, 0.9, 0.999}) {
        const double t = c.parameter(x);
        const double s = 1 - t;
        // Putting t back into the time polynomial must return x; the term for the start point is 0
        // and drops out.
        EXPECT_NEAR(3 * s * s * t * c.x1 + 3 * s * t * t * c.x2 + t * t * t, x, 1e-9);
    }
    // A flat start (x1 = 0 at t = 0) makes Newton's method stop; bisection still finds it.
    const MotionTimingCurve flat{0, 0, 0, 1};
    // With both time control points at 0 the time is t cubed, so 1e-6 belongs to t = 0.01.
    const double t = flat.parameter(1e-6);
    EXPECT_NEAR(t * t * t + 0 * t, 1e-6, 1e-9);
}

TEST(MotionTimingCurve, SplitHalvesMeetOnTheCurve) {
    const MotionTimingCurve::ControlPoints p{{{0, 0}, {0.42, 0}, {0.58, 1}, {1, 1}}};
    const auto [first, second] = MotionTimingCurve::splitControlPoints(p, 0.5);
    EXPECT_EQ(first[0], p[0]);
    EXPECT_EQ(second[3], p[3]);
    EXPECT_EQ(first[3], second[0]);
    // At the middle x = (0 + 3 * 0.42 + 3 * 0.58 + 1) / 8 = 0.5. The points next to the ends are
    // plain midpoints: 0.42 / 2 = 0.21 and (0.58 + 1) / 2 = 0.79.
    EXPECT_DOUBLE_EQ(first[3].x, 0.5);
    EXPECT_DOUBLE_EQ(first[3].y, 0.5);
    EXPECT_DOUBLE_EQ(first[1].x, 0.21);
    EXPECT_DOUBLE_EQ(second[2].x, 0.79);
}

TEST(MotionTimingCurve, SubcurveReproducesTheShapeOverItsWindow) {
    for (const MotionCurvePreset preset : {MotionCurvePreset::smooth, MotionCurvePreset::accelerate,
                                           MotionCurvePreset::snap, MotionCurvePreset::delayed}) {
        SCOPED_TRACE(std::string(toString(preset)));
        const MotionTimingCurve whole = curve(preset);
        const double a = 0.2;
        const double b = 0.7;
        const MotionTimingCurve part = whole.subcurve(a, b);
        const double pa = whole.progress(a);
        const double pb = whole.progress(b);
        for (double u : {0.1, 0.35, 0.5, 0.8}) {
            // The part runs from 0 to 1 in both directions, so the whole curve's progress is
            // rescaled to match: u = 0.5 stands for time 0.45, and its progress is measured from
            // pa in units of pb - pa.
            EXPECT_NEAR(part.progress(u), (whole.progress(a + u * (b - a)) - pa) / (pb - pa), 1e-6);
        }
    }
}

TEST(MotionTimingCurve, SubcurveEdgeCases) {
    const MotionTimingCurve odd{0.123456789, 0.3, 0.987654321, 0.9};
    ASSERT_TRUE(odd.isValid());
    EXPECT_EQ(odd.subcurve(0, 1), odd) << "the whole window gives the curve itself";
    EXPECT_EQ(odd.subcurve(0.4, 0.4), MotionTimingCurve::linear);
    // A window this narrow counts as empty; dividing by its width would magnify rounding errors.
    EXPECT_EQ(odd.subcurve(0.3, 0.3 + 5e-13), MotionTimingCurve::linear);
    EXPECT_EQ(odd.subcurve(0.6, 0.2), MotionTimingCurve::linear);
    EXPECT_EQ(odd.subcurve(kNaN, 0.5), MotionTimingCurve::linear);
    EXPECT_EQ((MotionTimingCurve{1.2, 0, 1, 1}.subcurve(0, 1)), MotionTimingCurve::linear) << "invalid curve";

    // x and y of each control point agree, so the part is still a straight line although its
    // numbers are not 0, 0, 1, 1.
    const MotionTimingCurve linearPart = MotionTimingCurve::linear.subcurve(0.2, 0.6);
    EXPECT_NEAR(linearPart.x1, 0.2865, 0.0001);
    EXPECT_NEAR(linearPart.y1, 0.2865, 0.0001);
    EXPECT_NEAR(linearPart.x2, 0.6564, 0.0001);
    EXPECT_NEAR(linearPart.y2, 0.6564, 0.0001);
}

TEST(MotionCurvePreset, RecognisesExactValuesOnlyAndNamesEachCase) {
    // This also proves that the presets differ from one another, since two alike could not both be
    // matched.
    for (const auto& [preset, raw] : kMotionCurvePresetRawValues) EXPECT_EQ(matchingPreset(curve(preset)), preset);
    MotionTimingCurve almost = curve(MotionCurvePreset::decelerate);
    almost.x2 = 0.5800001;
    EXPECT_EQ(matchingPreset(almost), std::nullopt);
    EXPECT_EQ(kCustomCurveName, "사용자 곡선");
    EXPECT_EQ(displayName(MotionCurvePreset::snap), "빠르게 멈추기");
    EXPECT_EQ(displayName(MotionCurvePreset::delayed), "늦게 출발");
}

TEST(MotionTimingCurve, JsonRoundTripAndRequiredKeys) {
    const MotionTimingCurve c{0.1, -0.5, 0.9, 1.25};
    const Json j = json::encode(c);
    EXPECT_EQ(j.size(), 4u);
    EXPECT_EQ(json::decode<MotionTimingCurve>(j), c);
    EXPECT_EQ(json::decodeText<MotionTimingCurve>(R"({"x1":2,"y1":0,"x2":0,"y2":9,"extra":true})"),
              (MotionTimingCurve{2, 0, 0, 9}))
        << "decoding checks forms, not ranges; unknown keys are ignored";
    try {
        json::decodeText<MotionTimingCurve>(R"({"x1":0,"y1":0,"x2":1})");
        FAIL();
    } catch (const JsonDecodingError& e) {
        EXPECT_EQ(e.kind(), JsonDecodingError::Kind::missingKey);
        EXPECT_EQ(e.path(), "y2");
    }
    EXPECT_THROW(json::decodeText<MotionTimingCurve>(R"({"x1":"0","y1":0,"x2":1,"y2":1})"), JsonDecodingError);
    EXPECT_THROW(json::encode(MotionTimingCurve{kNaN, 0, 1, 1}), JsonEncodingError);
}

}  // namespace
}  // namespace kavri
