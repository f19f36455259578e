/*
 * Pins the quick motion helpers and the keyframe curve helpers to exact results. Values go
 * straight into free functions and the answers are compared, with no state shared between tests,
 * so order does not matter. The early tests follow an effect from the chosen tile to its summary
 * text and limits; the later ones go from keyframes to neighbouring pairs, then to edits of a
 * curve and its comparison with constant speed. Many expected values are Korean interface strings
 * or symbol names, so a change of wording has to be made here as well.
 */
#include <gtest/gtest.h>

#include "Motion/MotionKeyframeSegments.hpp"
#include "Motion/QuickMotionPresets.hpp"

namespace kavri {
namespace {

// The expected lengths fit the smaller of the wanted length and half the clip: 0.6 becomes 0.25 on
// a 0.5 s clip and stays 0.6 on a 2 s clip, while the existing 1.5 becomes 1.0 on 2 s. In the
// first row the second 0.25 is the starting distance, which only happens to equal the halved clip.
TEST(QuickMotionPresets, TilesBuildNewEffectsOrReshapeTheCurrentOne) {
    // Each field differs from what a new effect gets, so the third row can tell kept values from
    // replaced ones: 0.8, false and the snap curve survive, while the kind, 1.5 and 100 by 50 do
    // not.
    QuickMotionEffect existing{MotionPresetKind::left, 1.5, 0.8, 100, 50, false, curve(MotionCurvePreset::snap)};
    struct Case {
        const char* why;
        MotionPresetPhase phase;
        std::optional<QuickMotionEffect> current;
        double clip;
        QuickMotionEffect expected;
    };
    const std::vector<Case> cases{
        {"new entrance on a short clip", MotionPresetPhase::entrance, std::nullopt, 0.5,
         {MotionPresetKind::bottom, 0.25, 0.25, 1920, 1080, true, {0, 0, 0.58, 1}}},
        {"new exit", MotionPresetPhase::exit, std::nullopt, 2,
         {MotionPresetKind::bottom, 0.6, 0.25, 1920, 1080, true, {0.42, 0, 1, 1}}},
        {"existing effect keeps distance, fade and curve", MotionPresetPhase::entrance, existing, 2,
         {MotionPresetKind::bottom, 1.0, 0.8, 1920, 1080, false, curve(MotionCurvePreset::snap)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(quickMotionPresetEffect(MotionPresetKind::bottom, c.phase, c.current, c.clip, 1920, 1080), c.expected);
    }
    // These lookups use the first two rows by position, so new rows belong after them.
    EXPECT_EQ(motionCurveName(cases[0].expected.curve), "천천히 멈추기");
    EXPECT_EQ(motionCurveName(cases[1].expected.curve), "점점 빠르게");
    // A difference of 1e-7 in one control value is already enough to lose the preset's name.
    EXPECT_EQ(motionCurveName({0, 0, 0.5800001, 1}), "사용자 곡선");
}

TEST(QuickMotionPresets, LabelsAndSymbolsFollowTheDirectionOfTravel) {
    // The kind names a side, not a direction: an entrance from the left travels right, and an exit
    // to the left travels left.
    EXPECT_EQ(quickMotionKindSymbol(MotionPresetKind::left, MotionPresetPhase::entrance), "arrow.right");
    EXPECT_EQ(quickMotionKindSymbol(MotionPresetKind::left, MotionPresetPhase::exit), "arrow.left");
    EXPECT_EQ(quickMotionKindSymbol(MotionPresetKind::small, MotionPresetPhase::entrance),
              "arrow.up.left.and.arrow.down.right");
    EXPECT_EQ(quickMotionKindSymbol(MotionPresetKind::small, MotionPresetPhase::exit),
              "arrow.down.right.and.arrow.up.left");
    EXPECT_EQ(quickMotionPresetBlockTitle(MotionPresetPhase::exit), "퇴장 효과");

    QuickMotionEffect left{MotionPresetKind::left, 0.6, 0.25, 1920, 1080, true, MotionTimingCurve::linear};
    // The printed length comes from the second argument, not from the effect's own 0.6, as the
    // 1.25 below shows.
    EXPECT_EQ(quickMotionPhaseSummary(left, 0.6), "왼쪽 · 0.6초");
    EXPECT_EQ(quickMotionPhaseSummary(left, 1.25), "왼쪽 · 1.25초");
    EXPECT_EQ(quickMotionPhaseSummary(left, 0), "없음") << "a motion outside the clip";
    EXPECT_EQ(quickMotionPhaseSummary(std::nullopt, 1), "없음");
    EXPECT_EQ(quickMotionSecondsText(2), "2");
}

TEST(QuickMotionPresets, LengthsAndDistancesAreClampedAndTheSliderFitsTheClip) {
    // The floor is above zero, so a zero or negative request still gives a motion of some length;
    // the ceiling is the clip length passed second.
    EXPECT_EQ(clampedQuickMotionDuration(0, 3), 0.001);
    EXPECT_EQ(clampedQuickMotionDuration(-2, 3), 0.001);
    EXPECT_EQ(clampedQuickMotionDuration(5, 3), 3);
    EXPECT_EQ(clampedQuickMotionDistance(2.5), 2);
    EXPECT_EQ(clampedQuickMotionDistance(-1), 0);
    // For a clip shorter than 0.01 the lower end follows the clip and the upper end stays at 0.01,
    // so the slider range never collapses to a point here. The extra parentheses keep the macro
    // from splitting at the comma in the braces.
    EXPECT_EQ(quickMotionLengthRange(0.005), (std::pair{0.005, 0.01}));
    EXPECT_EQ(quickMotionLengthRange(30), (std::pair{0.01, 10.0}));
}

TEST(MotionKeyframeSegments, ListsNeighboursInTimeOrderAndFallsBackToTheFirst) {
    MotionKeyframe a, b, c;
    // The times are out of order on purpose: sorted they run b, a, c, which gives the pairs b–a
    // and a–c.
    a.time = 2;
    b.time = 0.5;
    c.time = 3;
    const auto segments = motionKeyframeSegments({a, b, c});
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].first.id, b.id);
    EXPECT_EQ(segments[0].second.id, a.id);
    EXPECT_EQ(segments[0].label(), "0.50–2.00 초");
    EXPECT_EQ(segments[0].curve(), MotionTimingCurve::linear) << "no curve times linearly";
    // A key selects the segment it opens, so a finds a–c although it also closes b–a.
    EXPECT_EQ(currentMotionKeyframeSegment(segments, a.id)->first.id, a.id);
    EXPECT_EQ(currentMotionKeyframeSegment(segments, c.id)->first.id, b.id) << "the last key opens no segment";
    EXPECT_EQ(currentMotionKeyframeSegment(segments, std::nullopt)->first.id, b.id);
    EXPECT_TRUE(motionKeyframeSegments({a}).empty());
    // With no segments there is no first one to fall back to, so the result is empty and must be
    // tested before it is dereferenced.
    EXPECT_FALSE(currentMotionKeyframeSegment({}, a.id));
}

TEST(MotionKeyframeSegments, TypedControlValuesAreClampedAndMustKeepTheCurveValid) {
    const MotionTimingCurve linear = MotionTimingCurve::linear;
    // The linear curve is {0, 0, 1, 1}; one value is replaced and the other three stay. An x of
    // 1.5 is held to 1.
    EXPECT_EQ(curveWithControlValue(linear, MotionControlPoint::x1, 1.5), (MotionTimingCurve{1, 0, 1, 1}));
    EXPECT_EQ(curveWithControlValue(linear, MotionControlPoint::y2, 0.5), (MotionTimingCurve{0, 0, 1, 0.5}));
    // 20 is held to 8, where progress overshoots and comes back: refused.
    EXPECT_FALSE(curveWithControlValue(linear, MotionControlPoint::y2, 20));
    EXPECT_FALSE(curveWithControlValue(linear, MotionControlPoint::y1, -0.5)) << "progress would dip below zero";
    // Infinity is refused outright, not held to the nearest limit as 1.5 is.
    EXPECT_FALSE(curveWithControlValue(linear, MotionControlPoint::x2, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(controlValue({0.1, 0.2, 0.3, 0.4}, MotionControlPoint::y2), 0.4);
}

TEST(MotionAccelerationComparison, RunsForTheClampedDurationThenRestsAtTheEnd) {
    EXPECT_EQ(motionAccelerationRunLength(0), 0.3);
    EXPECT_EQ(motionAccelerationRunLength(25), 10);
    // NaN has no place in the range, yet must not leak into the timing, so it ends at the upper
    // limit.
    EXPECT_EQ(motionAccelerationRunLength(std::numeric_limits<double>::quiet_NaN()), 10);
    const MotionTimingCurve delayed = curve(MotionCurvePreset::delayed);
    struct Case {
        double elapsed;
        double constant;
    };
    // One cycle lasts 1.7 s, a 1 s run and a 0.7 s rest: 1.2 falls in the rest and holds 1, 1.7
    // starts again at 0, and 2.2 is 0.5 into the second run.
    for (const Case& c : {Case{0, 0}, Case{0.5, 0.5}, Case{1.2, 1}, Case{1.7, 0}, Case{2.2, 0.5}}) {
        SCOPED_TRACE(c.elapsed);
        const auto at = motionAccelerationPositions(delayed, 1, c.elapsed);
        EXPECT_NEAR(at.constant, c.constant, 1e-9) << "1 s run, 0.7 s rest, then again";
        // The curved position is the curve evaluated at the constant one, so both share one clock
        // and rest together.
        EXPECT_NEAR(at.curved, delayed.progress(at.constant), 1e-12);
    }
    EXPECT_LT(motionAccelerationPositions(delayed, 1, 0.5).curved, 0.1) << "a delayed start lags behind";
    EXPECT_GT(motionAccelerationPositions(curve(MotionCurvePreset::snap), 1, 0.2).curved, 0.6);
}

}  // namespace
}  // namespace kavri
