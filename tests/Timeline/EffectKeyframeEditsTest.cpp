/*
 * Checks the three edits of a clip's motion keyframes: inserting, changing one value, and
 * removing. Each takes the clip and returns a changed copy, or throws with the message for the
 * value at fault. The keys at the clip's start and end are fixed in time and cannot be removed,
 * while inner keys must lie strictly between their neighbours. New times for inner keys are first
 * snapped to the frame rate and then compared with those neighbours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Timeline/EffectKeyframeEdits.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

using P = EffectKeyframeProperty;
using kavri::testing::studioErrorText;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

MotionKeyframe key(double time, double x = 0, double scale = 1) {
    MotionKeyframe k;
    k.time = time;
    k.x = x;
    k.scale = scale;
    return k;
}

// A 5 s clip at x 40 with keys at 0, 2 and 5 s (the inner one at x 100).
TimelineClip keyedClip() {
    TimelineClip clip;
    clip.duration = 5;
    clip.x = 40;
    clip.keyframes = {key(0, 40), key(2, 100), key(5, 40)};
    return clip;
}

TEST(EffectKeyframeInsert, AddsStartEndAndPlayheadKeysCarryingTheClipsMotion) {
    // The clip has no keys yet, so one insertion must also create the start and end keys. All
    // three take the clip's own x and scale, so the picture does not move until one of them is
    // changed.
    TimelineClip clip;
    clip.duration = 5;
    clip.x = 12;
    clip.scale = 0.5;
    const InsertedEffectKeyframe inserted = insertingEffectKeyframe(clip, 2);
    ASSERT_EQ(inserted.clip.keyframes.size(), 3u);
    EXPECT_EQ(inserted.clip.keyframes[0].time, 0);
    EXPECT_EQ(inserted.clip.keyframes[1].time, 2);
    EXPECT_EQ(inserted.clip.keyframes[2].time, 5);
    // The id returned belongs to the key at the playhead, not to the end keys added along with it.
    EXPECT_EQ(inserted.keyframeID, inserted.clip.keyframes[1].id);
    for (const MotionKeyframe& k : inserted.clip.keyframes) {
        EXPECT_EQ(k.x, 12);
        EXPECT_EQ(k.scale, 0.5);
    }
}

TEST(EffectKeyframeInsert, ClampsTheTimeAndReusesAKeyAlreadyThere) {
    const TimelineClip clip = keyedClip();
    struct Case { double time; std::size_t index; std::size_t count; const char* why; };
    // Times outside the clip are clamped, so −3 lands on the key at 0 and 9 on the key at 5. A
    // time 5e-9 s from an existing key reuses it, since a second key that close would be hard to
    // tell from the first. Just the last row makes the list longer.
    for (const Case& c : {Case{-3, 0, 3, "before the clip: the start key"}, Case{9, 2, 3, "after it: the end key"},
                          Case{2.000000005, 1, 3, "within 1e-8 of the inner key"},
                          Case{3.5, 2, 4, "a new key between 2 and 5 s"}}) {
        SCOPED_TRACE(c.why);
        const InsertedEffectKeyframe inserted = insertingEffectKeyframe(clip, c.time);
        ASSERT_EQ(inserted.clip.keyframes.size(), c.count);
        EXPECT_EQ(inserted.keyframeID, inserted.clip.keyframes[c.index].id);
    }
    // Landing on an existing key changes nothing at all, not even its values.
    EXPECT_EQ(insertingEffectKeyframe(clip, 2).clip, clip);
    EXPECT_NEAR(insertingEffectKeyframe(clip, 3.5).clip.keyframes[2].x, 70, 1e-9);  // halfway from 100 to 40
}

TEST(EffectKeyframeInsert, RefusesATimeOrDurationItCannotUse) {
    // Finite times beyond the clip are clamped, but a clip of no length has no room between a
    // start and an end key, and NaN or infinity names no usable position.
    TimelineClip empty;
    empty.duration = 0;
    EXPECT_EQ(studioErrorText([&] { insertingEffectKeyframe(empty, 1); }), kKeyframeTimeMessage);
    EXPECT_EQ(studioErrorText([&] { insertingEffectKeyframe(keyedClip(), kNaN); }), kKeyframeTimeMessage);
    EXPECT_EQ(studioErrorText([&] { insertingEffectKeyframe(keyedClip(), kInf); }), kKeyframeTimeMessage);
    TimelineClip endless = keyedClip();
    // An endless clip would need its end key at infinity, so it is refused even for an ordinary
    // time.
    endless.duration = kInf;
    EXPECT_EQ(studioErrorText([&] { insertingEffectKeyframe(endless, 1); }), kKeyframeTimeMessage);
}

TEST(EffectKeyframeSet, AcceptsValuesAtTheLimitsAndRefusesBeyondThemWithTheirMessages) {
    const TimelineClip clip = keyedClip();
    const Uuid start = clip.keyframes[0].id, inner = clip.keyframes[1].id, end = clip.keyframes[2].id;
    // A null `error` means the value is accepted, and only then is `stored` compared.
    struct Case { Uuid id; P property; double value; const char* error; double stored; const char* why; };
    // At 30 fps, 1.234 s is frame 37.02 and becomes 37, 1.25 s is frame 37.5 and becomes 38, and
    // 0.01 s is frame 0.3 and becomes 0, which is the start key's time. A time of 6 is refused
    // here, whereas inserting would clamp it. On the start and end keys the time is locked but the
    // other values can change.
    const Case cases[] = {
        {inner, P::scale, 0.01, nullptr, 0.01, "1 %"},
        {inner, P::scale, 100, nullptr, 100, "10,000 %"},
        {inner, P::scale, 0.0099, kKeyframeScaleMessage, 0, "below 1 %"},
        {inner, P::scale, 100.01, kKeyframeScaleMessage, 0, "above 10,000 %"},
        {inner, P::opacity, 0, nullptr, 0, "transparent"},
        {inner, P::opacity, 1, nullptr, 1, "opaque"},
        {inner, P::opacity, 1.0001, kKeyframeOpacityMessage, 0, "above 100 %"},
        {inner, P::opacity, -0.01, kKeyframeOpacityMessage, 0, "below 0 %"},
        {inner, P::x, -1'000'000, nullptr, -1'000'000, "x at the edge"},
        {inner, P::x, -1'000'000.5, kKeyframePositionMessage, 0, "x beyond"},
        {start, P::y, 1'000'000.5, kKeyframePositionMessage, 0, "y beyond on the start key"},
        {start, P::y, 25, nullptr, 25, "the start key's other values change"},
        {inner, P::x, kNaN, kKeyframeValueMessage, 0, "not a number"},
        {inner, P::x, kInf, kKeyframeValueMessage, 0, "infinite"},
        {Uuid::random(), P::x, 1, kKeyframeValueMessage, 0, "no such key"},
        {start, P::time, 0.000000001, nullptr, 0, "start time within 1e-8: unchanged"},
        {start, P::time, 0.1, kKeyframeFixedTimeMessage, 0, "start time moved"},
        {end, P::time, 4, kKeyframeFixedTimeMessage, 0, "end time moved"},
        {inner, P::time, 1.234, nullptr, 37.0 / 30, "snapped to frame 37"},
        {inner, P::time, 1.25, nullptr, 38.0 / 30, "frame 37.5 rounds away from zero"},
        {inner, P::time, 0, kKeyframeNeighbourTimeMessage, 0, "onto the start"},
        {inner, P::time, 5, kKeyframeNeighbourTimeMessage, 0, "onto the end"},
        {inner, P::time, 0.01, kKeyframeNeighbourTimeMessage, 0, "snaps to 0"},
        {inner, P::time, 6, kKeyframeNeighbourTimeMessage, 0, "beyond the clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<TimelineClip> changed;
        const std::string error = studioErrorText([&] { changed = settingEffectKeyframe(clip, c.id, c.property, c.value, 30); });
        if (c.error) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        ASSERT_TRUE(changed);
        // Finds the key by id, since an edit returns the list in time order and an index could
        // point at another key.
        const auto k = std::ranges::find(changed->keyframes, c.id, &MotionKeyframe::id);
        ASSERT_NE(k, changed->keyframes.end());
        EXPECT_DOUBLE_EQ(keyframeValue(*k, c.property), c.stored);
    }
    // The frame rate is checked even for x, which needs no snapping.
    EXPECT_EQ(studioErrorText([&] { settingEffectKeyframe(clip, inner, P::x, 1, 0); }), kKeyframeValueMessage);
    EXPECT_EQ(studioErrorText([&] { settingEffectKeyframe(clip, inner, P::x, 1, kNaN); }), kKeyframeValueMessage);
}

TEST(EffectKeyframeSet, KeepsAnInnerKeyStrictlyBetweenItsNeighboursAndTheListInTimeOrder) {
    TimelineClip clip = keyedClip();
    // Position 2 is between the keys at 2 and 5 s, so the list stays in time order.
    clip.keyframes.insert(clip.keyframes.begin() + 2, key(3));  // 0, 2, 3, 5
    const Uuid second = clip.keyframes[1].id, third = clip.keyframes[2].id;
    // Sharing a neighbour's time is refused as well; the times must differ.
    EXPECT_EQ(studioErrorText([&] { settingEffectKeyframe(clip, third, P::time, 2, 30); }), kKeyframeNeighbourTimeMessage);
    // 2.01 × 30 = 60.3 snaps to frame 60. Comparing before snapping would accept 2.01 and then
    // store two keys at 2 s.
    EXPECT_EQ(studioErrorText([&] { settingEffectKeyframe(clip, third, P::time, 2.01, 30); }), kKeyframeNeighbourTimeMessage)
        << "2.01 s snaps onto the previous key at 2 s";
    EXPECT_EQ(studioErrorText([&] { settingEffectKeyframe(clip, second, P::time, 3.5, 30); }), kKeyframeNeighbourTimeMessage)
        << "a time may not pass the next key";
    // 2.5 s is exactly frame 75, so the time is stored as given.
    const TimelineClip moved = settingEffectKeyframe(clip, third, P::time, 2.5, 30);
    ASSERT_EQ(moved.keyframes.size(), 4u);
    EXPECT_EQ(moved.keyframes[2].id, third);
    EXPECT_EQ(moved.keyframes[2].time, 2.5);

    // A list stored out of order comes back ordered after any change.
    TimelineClip shuffled = clip;
    // Gives the order 5, 2, 3, 0.
    std::swap(shuffled.keyframes[0], shuffled.keyframes[3]);
    // Changing x is enough to have the list sorted, although no time was edited.
    const TimelineClip sorted = settingEffectKeyframe(shuffled, second, P::x, 7, 30);
    for (std::size_t i = 1; i < sorted.keyframes.size(); ++i) EXPECT_LT(sorted.keyframes[i - 1].time, sorted.keyframes[i].time);
}

TEST(EffectKeyframeRemove, KeepsTheStartAndEndKeys) {
    const TimelineClip clip = keyedClip();
    EXPECT_EQ(studioErrorText([&] { removingEffectKeyframe(clip, clip.keyframes[0].id); }), kKeyframeKeepEndsMessage);
    EXPECT_EQ(studioErrorText([&] { removingEffectKeyframe(clip, clip.keyframes[2].id); }), kKeyframeKeepEndsMessage);
    // Removing an unknown id returns the clip as it was, whereas setting a value on one throws.
    EXPECT_EQ(removingEffectKeyframe(clip, Uuid::random()), clip);
    const TimelineClip removed = removingEffectKeyframe(clip, clip.keyframes[1].id);
    ASSERT_EQ(removed.keyframes.size(), 2u);
    // The keys left over keep their ids, so references to them held elsewhere still match.
    EXPECT_EQ(removed.keyframes[0].id, clip.keyframes[0].id);
    EXPECT_EQ(removed.keyframes[1].id, clip.keyframes[2].id);
}

}  // namespace
}  // namespace kavri
