/*
 * Checks how a list of keyframes becomes motion: evaluating it at a time, trimming it to a window,
 * inserting a key and reading it at a playhead. Several tests evaluate the list before and after
 * an edit and expect the same values, because trims and inserts cut the timing curves with
 * subcurve to keep the motion. A key's outgoingCurve times the stretch up to the next key, and
 * outside the keys the nearest value holds. Lists may come unsorted, but keys sharing a time keep
 * their stored order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Motion/MotionValue.hpp"

namespace kavri {
namespace {

// One number sets the whole pose: x = 100 gives y = -100 and scale = 2, so a mix-up between these
// properties shows in the results.
MotionKeyframe key(double time, double x, std::optional<MotionTimingCurve> curve = std::nullopt) {
    MotionKeyframe k;
    k.time = time;
    k.x = x;
    k.y = -x;
    k.scale = 1 + x / 100;
    k.opacity = 1;
    k.outgoingCurve = curve;
    return k;
}

// keys must not be empty, since evaluating an empty list gives nullopt and this dereferences it.
double xAt(const std::vector<MotionKeyframe>& keys, double t) { return evaluateKeyframes(keys, t)->x; }

TEST(MotionKeyframeEvaluation, InterpolatesBetweenKeysAndHoldsOutside) {
    const std::vector<MotionKeyframe> keys{key(0, 0), key(2, 100)};
    EXPECT_DOUBLE_EQ(xAt(keys, 1), 50);
    EXPECT_DOUBLE_EQ(evaluateKeyframes(keys, 1)->y, -50);
    EXPECT_DOUBLE_EQ(evaluateKeyframes(keys, 1)->scale, 1.5);
    EXPECT_DOUBLE_EQ(xAt(keys, -1), 0);
    EXPECT_DOUBLE_EQ(xAt(keys, 5), 100);
    EXPECT_DOUBLE_EQ(xAt(keys, std::numeric_limits<double>::quiet_NaN()), 0) << "NaN gives the first key";
    // Infinity gives the last key here, unlike MotionTimingCurve::progress, which takes it as the
    // start.
    EXPECT_DOUBLE_EQ(xAt(keys, std::numeric_limits<double>::infinity()), 100);
    EXPECT_EQ(evaluateKeyframes({}, 1), std::nullopt);
    EXPECT_DOUBLE_EQ(xAt({key(3, 42)}, -10), 42);
    EXPECT_DOUBLE_EQ(xAt({key(3, 42)}, 10), 42);
}

TEST(MotionKeyframeEvaluation, OnlyTheOutgoingCurveOfTheEarlierKeyTimesTheSegment) {
    const std::vector<MotionKeyframe> keys{key(0, 0, curve(MotionCurvePreset::smooth)),
                                           key(2, 100, curve(MotionCurvePreset::snap))};
    // At half time smooth gives 50; snap, on the last key, would give about 97, so it plays no
    // part.
    EXPECT_NEAR(xAt(keys, 1), 50, 1e-9);
    EXPECT_NEAR(xAt(keys, 0.5), 12.92, 0.005);
}

TEST(MotionKeyframeEvaluation, KeysAtTheSameTimeKeepTheirStoredOrder) {
    const MotionKeyframe z = key(0, 0), a = key(1, 10), b = key(1, 20), c = key(2, 40);
    // a and b make a jump: the value climbs from 0 towards 10, then goes on from 20. Ordering by
    // time must not swap them, or the motion would change.
    const std::vector<MotionKeyframe> keys{z, a, b, c};
    EXPECT_DOUBLE_EQ(xAt(keys, 0.5), 5) << "halfway between Z and A";
    EXPECT_DOUBLE_EQ(xAt(keys, 1), 20) << "B holds from the shared time on";
    EXPECT_DOUBLE_EQ(xAt(keys, 1.5), 30) << "halfway between B and C";
    EXPECT_EQ(evaluateKeyframes({c, z, key(1, 20)}, 0.5), evaluateKeyframes({z, key(1, 20), c}, 0.5))
        << "stored order does not matter for distinct times";
}

TEST(MotionKeyframeTrim, WindowKeepsTheMotionWithRelativeTimes) {
    const MotionKeyframe first = key(0, 0, curve(MotionCurvePreset::accelerate));
    const std::vector<MotionKeyframe> keys{first, key(4, 100)};
    // The window 1 to 3 covers a quarter to three quarters of the segment of length 4, hence
    // subcurve(0.25, 0.75), and its times are shifted back by 1.
    const auto trimmed = trimmedKeyframes(keys, std::nullopt, 1, 3);
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_DOUBLE_EQ(trimmed[0].time, 0);
    EXPECT_DOUBLE_EQ(trimmed[1].time, 2);
    EXPECT_DOUBLE_EQ(trimmed[0].x, xAt(keys, 1));
    EXPECT_DOUBLE_EQ(trimmed[1].x, xAt(keys, 3));
    ASSERT_TRUE(trimmed[0].outgoingCurve);
    EXPECT_EQ(*trimmed[0].outgoingCurve, curve(MotionCurvePreset::accelerate).subcurve(0.25, 0.75));
    EXPECT_FALSE(trimmed[1].outgoingCurve);
    for (double t : {1.2, 1.9, 2.6}) EXPECT_NEAR(xAt(trimmed, t - 1), xAt(keys, t), 1e-6);
}

TEST(MotionKeyframeTrim, BoundaryIdentifiersAndInnerKeys) {
    const MotionKeyframe atStart = key(1, 10, curve(MotionCurvePreset::smooth));
    const MotionKeyframe inner = key(2, 20, curve(MotionCurvePreset::decelerate));
    const std::vector<MotionKeyframe> keys{key(0, 0), atStart, inner, key(5, 50)};

    // Both boundaries become keys: the key at 1 moves to 0, the inner key from 2 to 1, and one at
    // 3 holds the value at 4. The inner segment ran from 2 to 5, so 2 of its 3 units remain, which
    // gives subcurve(0, 2/3).
    const auto reused = trimmedKeyframes(keys, std::nullopt, 1, 4);
    ASSERT_EQ(reused.size(), 3u);
    EXPECT_EQ(reused[0].id, atStart.id) << "a source key exactly at the start lends its identifier";
    EXPECT_EQ(reused[0].outgoingCurve, curve(MotionCurvePreset::smooth)) << "whole segment keeps its curve";
    EXPECT_EQ(reused[1].id, inner.id);
    EXPECT_DOUBLE_EQ(reused[1].time, 1);
    EXPECT_EQ(reused[1].outgoingCurve, curve(MotionCurvePreset::decelerate).subcurve(0, 2.0 / 3.0));

    const Uuid s = Uuid::random(), e = Uuid::random();
    // Given identifiers win over that of the source key at the start.
    const auto given = trimmedKeyframes(keys, std::pair{s, e}, 1, 4);
    EXPECT_EQ(given.front().id, s);
    EXPECT_EQ(given.back().id, e);

    EXPECT_TRUE(trimmedKeyframes(keys, std::nullopt, 2, 2).empty());
    EXPECT_TRUE(trimmedKeyframes({}, std::nullopt, 0, 1).empty());
}

TEST(MotionKeyframeTrim, SegmentsOutsideTheSourceKeysGetNoCurve) {
    const std::vector<MotionKeyframe> keys{key(2, 0, curve(MotionCurvePreset::smooth)), key(3, 10)};
    // The window reaches past the keys on both sides, giving times 0, 2, 3 and 5. The value is
    // constant in the outer stretches, so a curve would have nothing to time.
    const auto trimmed = trimmedKeyframes(keys, std::nullopt, 0, 5);
    ASSERT_EQ(trimmed.size(), 4u);
    EXPECT_FALSE(trimmed[0].outgoingCurve) << "before the first source key";
    EXPECT_EQ(trimmed[1].outgoingCurve, curve(MotionCurvePreset::smooth));
    EXPECT_FALSE(trimmed[2].outgoingCurve) << "after the last source key";
}

// Each segment's curve comes from the source key at or before its start, the last of several at
// one time, cut to where the segment ends.
TEST(MotionKeyframeTrim, SegmentsTakeTheCurveOfTheLastSourceKeyAtOrBeforeThem) {
    const MotionTimingCurve a = curve(MotionCurvePreset::accelerate);
    const MotionTimingCurve b = curve(MotionCurvePreset::smooth);
    const MotionTimingCurve c = curve(MotionCurvePreset::decelerate);
    const std::vector<MotionKeyframe> keys{key(0, 0, a), key(2, 20, b), key(2, 30, c), key(4, 50)};
    const auto trimmed = trimmedKeyframes(keys, std::nullopt, 1, 3);
    ASSERT_EQ(trimmed.size(), 4u);
    struct Case {
        std::size_t index;
        double time;
        std::optional<MotionTimingCurve> curve;
        const char* why;
    };
    // The two keys at time 2 both land at 1. The first spans no time, so its curve is the empty
    // window of c, which subcurve returns as linear rather than as no curve.
    for (const Case& k : {Case{0, 0, a.subcurve(0.5, 1), "start inside the first segment"},
                          Case{1, 1, c.subcurve(0, 0), "a key at a shared time takes the later key's curve"},
                          Case{2, 1, c.subcurve(0, 0.5), "the later key runs to the window's end"},
                          Case{3, 2, std::nullopt, "the end holds no curve"}}) {
        SCOPED_TRACE(k.why);
        EXPECT_DOUBLE_EQ(trimmed[k.index].time, k.time);
        EXPECT_EQ(trimmed[k.index].outgoingCurve, k.curve);
    }
}

// Trims run under every cut, trim and ripple of documents with tens of thousands of keys.
TEST(MotionKeyframeTrim, LongListsKeepTheMotionInsideTheWindow) {
    const MotionTimingCurve shapes[] = {curve(MotionCurvePreset::accelerate), curve(MotionCurvePreset::smooth),
                                        curve(MotionCurvePreset::decelerate)};
    std::vector<MotionKeyframe> keys;
    // Neighbouring keys always differ in x and use different curves, so picking the wrong segment
    // shows up.
    for (int i = 0; i < 3000; ++i) keys.push_back(key(i * 0.5, (i * 37) % 101, shapes[i % 3]));
    const double b = 100.2, c = 1200.7;
    const auto trimmed = trimmedKeyframes(keys, std::nullopt, b, c);
    // Keys stand 0.5 apart, so the first inside is number 201 at 100.5 and the last 2401 at
    // 1200.5: 2401 - 201 + 1 = 2201.
    ASSERT_EQ(trimmed.size(), 2203u) << "2,201 keys inside and the two boundaries";
    EXPECT_EQ(trimmed[1].id, keys[201].id);
    EXPECT_EQ(trimmed[2201].id, keys[2401].id);
    for (double t : {100.2, 100.3, 100.5, 433.37, 999.99, 1200.6, 1200.7}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(xAt(trimmed, t - b), xAt(keys, t), 1e-6);
    }
}

TEST(MotionKeyframeInsert, SplitsTheCurveSoTheMotionDoesNotChange) {
    // The keys are stored out of order, yet the result comes back sorted by time. The new key sits
    // halfway, so the earlier key keeps the first half of the curve and the new one takes the
    // second.
    const std::vector<MotionKeyframe> keys{key(2, 100), key(0, 0, curve(MotionCurvePreset::accelerate))};
    const Uuid id = Uuid::random();
    const auto inserted = keyframesInsertingKeyframe(keys, 2, {}, 1, id);
    ASSERT_EQ(inserted.size(), 3u);
    EXPECT_EQ(inserted[1].id, id);
    EXPECT_DOUBLE_EQ(inserted[1].time, 1);
    EXPECT_EQ(inserted[0].outgoingCurve, curve(MotionCurvePreset::accelerate).subcurve(0, 0.5));
    EXPECT_EQ(inserted[1].outgoingCurve, curve(MotionCurvePreset::accelerate).subcurve(0.5, 1));
    for (double t : {0.1, 0.5, 0.9, 1.3, 1.8}) EXPECT_NEAR(xAt(inserted, t), xAt(keys, t), 1e-6);
}

TEST(MotionKeyframeInsert, ClampsTimeAndSkipsNearbyKeys) {
    const std::vector<MotionKeyframe> keys{key(0, 0), key(1, 10), key(3, 30)};
    // A key 5e-9 away counts as already there and nothing is added; 2e-8 away is far enough for a
    // new one.
    EXPECT_EQ(keyframesInsertingKeyframe(keys, 3, {}, 1.000000005, Uuid::random()).size(), 3u);
    EXPECT_EQ(keyframesInsertingKeyframe(keys, 3, {}, 1.00000002, Uuid::random()).size(), 4u);

    const std::vector<MotionKeyframe> later{key(1, 10), key(2, 20)};
    // -3 is raised to 0, ahead of the first key, where the value held is that key's 10.
    const auto early = keyframesInsertingKeyframe(later, 3, {}, -3, Uuid::random());
    EXPECT_DOUBLE_EQ(early.front().time, 0);
    EXPECT_DOUBLE_EQ(early.front().x, 10);
    const auto beyond = keyframesInsertingKeyframe(later, 3, {}, 99, Uuid::random());
    EXPECT_DOUBLE_EQ(beyond.back().time, 3);
    EXPECT_FALSE(beyond.back().outgoingCurve);
    const auto nan = keyframesInsertingKeyframe(later, 3, {}, std::numeric_limits<double>::quiet_NaN(), Uuid::random());
    EXPECT_DOUBLE_EQ(nan.front().time, 0);
}

TEST(MotionKeyframeInsert, WithoutKeysTheNewKeyHoldsTheStaticValues) {
    const auto inserted = keyframesInsertingKeyframe({}, 5, MotionValue{12, 34, 0.5, 0.25}, 2, Uuid::random());
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ((MotionValue{inserted[0].x, inserted[0].y, inserted[0].scale, inserted[0].opacity}),
              (MotionValue{12, 34, 0.5, 0.25}));
    EXPECT_FALSE(inserted[0].outgoingCurve);
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

// The clip fields the keyframe helpers read.
struct Clip {
    // The clip spans 10 to 14, and no two defaults are alike, so a read of the wrong field gives a
    // different number.
    double start = 10;
    double duration = 4;
    double x = 7, y = 8, scale = 0.5, opacity = 0.25, volume = 0.9;
    std::vector<MotionKeyframe> keyframes;
};

TEST(MotionKeyframeKeyPath, MapsTheFourAnimatedPropertiesOnly) {
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::x), &MotionKeyframe::x);
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::y), &MotionKeyframe::y);
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::scale), &MotionKeyframe::scale);
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::opacity), &MotionKeyframe::opacity);
    // volume and start are doubles too, so their type does not rule them out; nullopt marks a
    // property that keyframes do not hold.
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::volume), std::nullopt);
    EXPECT_EQ(motionKeyframeKeyPath(&Clip::start), std::nullopt);
}

TEST(MotionValueAtPlayhead, ReadsKeyframesAtTheClampedClipTime) {
    Clip clip;
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 11, &Clip::x), 7) << "no keyframes: the clip's own value";
    clip.keyframes = {key(0, 0), key(2, 100)};
    // Playhead 11 less start 10 is clip time 1, halfway between the two keys.
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 11, &Clip::x), 50);
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 11, &Clip::y), -50);
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 3, &Clip::x), 0) << "playhead before the clip";
    // 99 - 10 = 89 is clamped to the duration 4, beyond the last key at 2, so that key's scale of
    // 1 + 100 / 100 = 2 holds.
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 99, &Clip::scale), 2) << "playhead past the clip";
    EXPECT_DOUBLE_EQ(motionValueAtPlayhead(clip, 11, &Clip::volume), 0.9) << "not a keyframed property";

    const auto inserted = keyframesInsertingKeyframe(Clip{}, 1, Uuid::random());
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_DOUBLE_EQ(inserted[0].opacity, 0.25);
}

}  // namespace
}  // namespace kavri
