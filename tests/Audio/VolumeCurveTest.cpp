/*
 * Checks how gain curves are interpolated, cut and multiplied together into the single volume
 * curve of a clip. effectiveVolumeCurve combines the clip volume, its fades and the manual and
 * ducking curves into points joined by straight lines. Where two factors change at once the
 * product bends, so the span is halved until the error is within the tolerance. The tests cover
 * exact results, the tolerance itself and the refusals for spans that are too short or curves with
 * too many points.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "Audio/VolumeCurve.hpp"

namespace kavri {
namespace {

AudioGainPoint point(double time, double gain) { return {Uuid::random(), time, gain}; }

struct TimeGain { double time, gain; };

// The size is asserted first because the loop indexes expected by the length of curve. A fatal
// failure leaves only this helper; the calling test goes on.
void expectCurve(const std::vector<AudioGainPoint>& curve, const std::vector<TimeGain>& expected) {
    ASSERT_EQ(curve.size(), expected.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_DOUBLE_EQ(curve[i].time, expected[i].time);
        EXPECT_NEAR(curve[i].gain, expected[i].gain, 1e-12);
    }
}

TEST(InterpolatedGain, HoldsTheEndsAndInterpolatesBetween) {
    // An empty curve means unchanged volume, so it gives 1 and not 0. A single point holds its
    // gain at all times.
    EXPECT_EQ(AudioGainPoint::interpolatedGain({}, 12), 1);
    EXPECT_EQ(AudioGainPoint::interpolatedGain({point(4, 0.3)}, -7), 0.3);
    EXPECT_EQ(AudioGainPoint::interpolatedGain({point(4, 0.3)}, 70), 0.3);

    const std::vector<AudioGainPoint> ramp{point(0, 1), point(2, 0)};
    struct Case { double time, gain; };
    // At 0.5 s a quarter of the ramp from 1 to 0 is done, giving 0.75. Times before the first
    // point or after the last take the gain of that end.
    for (const Case& c : {Case{0.5, 0.75}, Case{-1, 1}, Case{3, 0}, Case{2, 0}, Case{1, 0.5}}) {
        SCOPED_TRACE(c.time);
        EXPECT_DOUBLE_EQ(AudioGainPoint::interpolatedGain(ramp, c.time), c.gain);
    }

    // Many points: the bisection must find the right pair and a point's own time gives its gain.
    std::vector<AudioGainPoint> zigzag;
    // Even seconds are 0 and odd ones 1, so choosing a neighbouring pair gives a wrong value: 7.25
    // lies a quarter of the way from 1 down to 0 and must give 0.75.
    for (int i = 0; i <= 10; ++i) zigzag.push_back(point(i, i % 2 == 0 ? 0 : 1));
    EXPECT_DOUBLE_EQ(AudioGainPoint::interpolatedGain(zigzag, 7), 1);
    EXPECT_DOUBLE_EQ(AudioGainPoint::interpolatedGain(zigzag, 7.25), 0.75);
    EXPECT_DOUBLE_EQ(AudioGainPoint::interpolatedGain(zigzag, 2.5), 0.5);
}

TEST(CurveSegment, CutsRebasesAndGivesNewIds) {
    const std::vector<AudioGainPoint> curve{point(0, 1), point(1, 0.5), point(3, 1)};
    const auto cut = AudioGainPoint::segment(curve, 0.5, 2);
    // The cut from 0.5 to 2 s is shifted to start at 0. Its ends are interpolated, both to 0.75,
    // and the inner point at 1 s moves to 0.5 s.
    expectCurve(cut, {{0, 0.75}, {0.5, 0.5}, {1.5, 0.75}});
    std::unordered_set<Uuid> ids;
    for (const auto& p : cut) ids.insert(p.id);
    for (const auto& p : curve) EXPECT_FALSE(ids.contains(p.id));
    // A set drops duplicates, so equal sizes prove that the new ids also differ from each other.
    EXPECT_EQ(ids.size(), cut.size());

    EXPECT_TRUE(AudioGainPoint::segment({}, 0, 1).empty());
    // A span with no length or with its ends reversed gives an empty curve, not an error.
    EXPECT_TRUE(AudioGainPoint::segment(curve, 2, 2).empty());
    EXPECT_TRUE(AudioGainPoint::segment(curve, 2, 1).empty());
    // A point exactly at either end is represented by the end points, not copied.
    expectCurve(AudioGainPoint::segment(curve, 1, 3), {{0, 0.5}, {2, 1}});
}

TEST(EffectiveVolumeCurve, PlainClipIsTwoPointsAtItsVolume) {
    VolumeCurveClip clip{5, 0.8, 0, 0, std::nullopt};
    expectCurve(effectiveVolumeCurve(clip, 0.0001), {{0, 0.8}, {5, 0.8}});
}

TEST(EffectiveVolumeCurve, FadesBreakWithoutSubdivision) {
    // The fade is the only factor that changes, so the product is already made of straight lines
    // and needs no extra points. With overlapping fades the smaller ramp applies: at 1.5 s both
    // are 0.75, and the result is 0.75, not their product.
    expectCurve(effectiveVolumeCurve(VolumeCurveClip{10, 1, 2, 0, std::nullopt}, 0.0001), {{0, 0}, {2, 1}, {10, 1}});
    // The two ramps cross at 1.5 s, so it becomes a breakpoint of its own.
    expectCurve(effectiveVolumeCurve(VolumeCurveClip{3, 1, 2, 2, std::nullopt}, 0.0001),
                {{0, 0}, {1, 0.5}, {1.5, 0.75}, {2, 0.5}, {3, 0}});
}

TEST(EffectiveVolumeCurve, HalvesSpansWhereTwoFactorsChangeTogether) {
    // The fade rises as t / 2 while the manual curve falls as 1 - t / 2, so the product is a
    // parabola. Its error against a straight line is the span squared over 16: about 0.00024 for
    // 1/16 s, too much, and 0.00006 for 1/32 s, within 0.0001. That gives 64 spans over 2 s and 65
    // points.
    VolumeCurveClip clip{2, 1, 2, 0, ClipAudioAutomation{true, {point(0, 1), point(2, 0)}, std::nullopt}};
    const auto curve = effectiveVolumeCurve(clip, 0.0001);
    ASSERT_EQ(curve.size(), 65u);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const double t = i * 0.03125;
        SCOPED_TRACE(t);
        EXPECT_DOUBLE_EQ(curve[i].time, t);
        EXPECT_NEAR(curve[i].gain, (t / 2) * (1 - t / 2), 1e-15);
    }
    // At 1/32 s the product is 0.015625 * 0.984375, which a double holds exactly.
    EXPECT_EQ(curve[1].gain, 0.015380859375);
}

TEST(EffectiveVolumeCurve, MultipliesVolumeManualAndDucking) {
    AudioDuckingCurve ducking;
    ducking.points = {point(1, 1), point(3, 0.5)};
    ducking.sourceClipIDs = {Uuid::random()};
    // The lone manual point holds 2 throughout, so volume times manual is 1 and the result follows
    // the ducking. At 2 s that is halfway from 1 to 0.5, hence 0.75. The manual point still adds a
    // breakpoint there.
    VolumeCurveClip clip{4, 0.5, 0, 0, ClipAudioAutomation{true, {point(2, 2)}, ducking}};
    // Only the ducking changes inside each span, so no subdivision is needed.
    expectCurve(effectiveVolumeCurve(clip, 0.0001), {{0, 1}, {1, 1}, {2, 0.75}, {3, 0.5}, {4, 0.5}});
}

TEST(EffectiveVolumeCurve, DisabledAutomationCountsAsNone) {
    const VolumeCurveClip plain{3, 0.7, 1, 1, std::nullopt};
    VolumeCurveClip off = plain;
    // These points would change both the gains and the breakpoints if they were used. Comparing
    // sizes first shows that their times are ignored too.
    off.audioAutomation = ClipAudioAutomation{false, {point(0.5, 4), point(1, 0)}, std::nullopt};
    const auto a = effectiveVolumeCurve(plain, 0.0001);
    const auto b = effectiveVolumeCurve(off, 0.0001);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].gain, b[i].gain);
    }
}

TEST(EffectiveVolumeCurve, StaysWithinToleranceOfTheTrueProduct) {
    ClipAudioAutomation automation{true, {point(0, 0.2), point(1.7, 3.5), point(4, 0.1)}, AudioDuckingCurve{}};
    automation.ducking->points = {point(0.3, 1), point(2.9, 0.2)};
    const VolumeCurveClip clip{4, 0.9, 1.3, 2.2, automation};
    const double tolerance = 0.001;
    const auto curve = effectiveVolumeCurve(clip, tolerance);
    // The step does not line up with the breakpoints, so most samples fall between curve points,
    // where the error is largest. The factor 1.0001 allows for rounding.
    for (double t = 0; t <= 4; t += 0.0007) {
        const double truth = clip.volume * AudioGainPoint::interpolatedGain(automation.manual, t) *
                             AudioGainPoint::interpolatedGain(automation.ducking->points, t) * clipFadeFactor(clip, t);
        EXPECT_NEAR(AudioGainPoint::interpolatedGain(curve, t), truth, tolerance * 1.0001) << "at " << t;
    }
    // Times must rise strictly; two points at the same time would leave no span to interpolate
    // across.
    for (std::size_t i = 1; i < curve.size(); ++i) EXPECT_LT(curve[i - 1].time, curve[i].time);
}

// An empty string means the curve was built; otherwise it is the text of the StudioError.
std::string failure(const VolumeCurveClip& clip, double tolerance) {
    try {
        effectiveVolumeCurve(clip, tolerance);
    } catch (const StudioError& e) {
        return e.what();
    }
    return "";
}

TEST(EffectiveVolumeCurve, RefusesSpansTooShortOrTooDeepToHalve) {
    // Two factors change within 1/60,000 s: the span cannot be halved.
    VolumeCurveClip tight{1, 1, 0.00001, 0, ClipAudioAutomation{true, {point(0, 0), point(0.00001, 4)}, std::nullopt}};
    EXPECT_EQ(failure(tight, 0.0001), kVolumeKeyframesTooCloseMessage);
    // A zero tolerance never settles on a bending span: it runs out of depth.
    VolumeCurveClip bend{2, 1, 2, 0, ClipAudioAutomation{true, {point(0, 1), point(2, 0)}, std::nullopt}};
    EXPECT_EQ(failure(bend, 0), kVolumeKeyframesTooCloseMessage);
}

TEST(EffectiveVolumeCurve, RefusesCurvesOfMoreThan32768Points) {
    ClipAudioAutomation automation{true, {}, std::nullopt};
    // One point per millisecond up to 39.999 s, inside the 40 s clip. All have distinct times, so
    // the 40000 breakpoints exceed the limit without any halving.
    for (int i = 0; i < 40000; ++i) automation.manual.push_back(point(i * 0.001, i % 2 == 0 ? 1.0 : 0.5));
    EXPECT_EQ(failure(VolumeCurveClip{40, 1, 0, 0, automation}, 0.0001), kVolumeCurveTooComplexMessage);
    // The first point coincides with the clip start, and the clip end at 40 s adds one more, so
    // 32767 manual points make exactly 32768, the largest curve accepted.
    automation.manual.resize(32767);
    EXPECT_EQ(failure(VolumeCurveClip{40, 1, 0, 0, automation}, 0.0001), "");
}

// Shares no base with VolumeCurveClip; having fields with these names is enough for
// effectiveVolumeCurve to accept it.
struct FakeClip {
    double duration = 2;
    double volume = 0.5;
    double fadeIn = 0;
    double fadeOut = 1;
    std::optional<ClipAudioAutomation> audioAutomation;
};

TEST(EffectiveVolumeCurve, ReadsAnyClipValueWithTheNeededFields) {
    // The volume stays at 0.5 until the fade-out starts at 1 s, one second before the end, and
    // then falls to 0.
    expectCurve(effectiveVolumeCurve(FakeClip{}, 0.0001), {{0, 0.5}, {1, 0.5}, {2, 0}});
}

}  // namespace
}  // namespace kavri
