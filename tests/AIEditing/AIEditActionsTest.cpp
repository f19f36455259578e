/*
 * Runs small AI edit plans on a three-clip project and checks the resulting clips down to single
 * seconds, fades and keyframes. A test changes its own copy of the fixture first, then either
 * takes the new project from runPlan or compares the text from planFailure, which is "passed" when
 * the plan goes through. Results are read by clip index, which works because edited clips keep
 * their place and new ones are appended. Cut and clip start times are timeline seconds, while
 * keyframe and automation times count from the clip's start.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditFixtures.hpp"

namespace kavri::test {
namespace {

// Sets only time and x and leaves the other fields at their defaults, so interpolation can be read
// from x alone.
MotionKeyframe key(double time, double x) {
    MotionKeyframe k;
    k.time = time;
    k.x = x;
    return k;
}

// The id is random on purpose of being unique per point, so tests compare interpolated gain, not
// whole points.
AudioGainPoint gain(double time, double value) { return AudioGainPoint{Uuid::random(), time, value}; }

// The head shift is the source change divided by the playback rate: (12 − 10) / 2 = 1 s. Fades,
// motion and gain automation must move by that 1 s, not by the 2 s of source, or they would slip
// against the picture.
TEST(AIEditTrim, MovesContentByTheHeadShiftInTimelineSeconds) {
    StudioProject p = aiProject();
    TimelineClip& c = p.clips.mutableAt(0);
    c.sourceIn = 10;
    c.playbackRate = 2;
    c.duration = 5;
    c.fadeIn = 1.5;
    c.keyframes = {key(0, 0), key(4, 40)};
    c.audioAutomation = ClipAudioAutomation{};
    c.audioAutomation->manual = {gain(0, 0), gain(4, 1)};
    p.clips.mutableAt(1).start = 20;  // room for the clip to stay long
    p.clips.mutableAt(2).start = 30;
    const Uuid id = c.id;

    // Source In 10 → 12 at rate 2 is one timeline second.
    const StudioProject out = runPlan(p, {{A::Trim{id, 12, 5}}}).project;
    const TimelineClip& t = out.clips[0];
    // Trimming the head leaves the clip where it starts on the timeline; only what it shows there
    // changes.
    EXPECT_EQ(t.start, 0);
    EXPECT_EQ(t.sourceIn, 12);
    // 1.5 s of fade less the 1 s that was cut off.
    EXPECT_DOUBLE_EQ(t.fadeIn, 0.5);
    // Stops the test here if no keyframe is left, because front() on an empty list is undefined.
    ASSERT_FALSE(t.keyframes.empty());
    EXPECT_DOUBLE_EQ(t.keyframes.front().time, 0);
    EXPECT_DOUBLE_EQ(t.keyframes.front().x, 10);  // the motion at old time 1
    // The gain rose from 0 to 1 over 4 s, so old time 1, now time 0, holds 0.25.
    EXPECT_DOUBLE_EQ(AudioGainPoint::interpolatedGain(t.audioAutomation->manual, 0), 0.25);
}

// The tail cut is the old duration less the head shift and the new duration. With 5 s before, the
// first case cuts 5 − (1 + 4) = 0 s, so the fade-out stays at 2. The third cuts 5 − (−2 + 1.5) =
// 5.5 s, more than the whole fade-out, which stops at 0 instead of going negative.
TEST(AIEditTrim, AdjustsFadesByHeadShiftAndTailCut) {
    struct Case { double sourceIn, duration, fadeIn, fadeOut; const char* why; };
    const Case cases[] = {
        {3, 4, 1, 2, "head 1 s later: fade-in shortens by 1, the tail is kept"},
        {2, 3, 2, 0, "tail cut by 2 s: fade-out shortens by 2"},
        {0, 1.5, 1.5, 0, "head 2 s earlier: fade-in kept, capped at the new duration"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        StudioProject p = aiProject();
        TimelineClip& c = p.clips.mutableAt(1);
        c.sourceIn = 2;
        c.fadeIn = 2;
        c.fadeOut = 2;
        const StudioProject out = runPlan(p, {{A::Trim{c.id, k.sourceIn, k.duration}}}).project;
        EXPECT_DOUBLE_EQ(out.clips[1].fadeIn, k.fadeIn);
        EXPECT_DOUBLE_EQ(out.clips[1].fadeOut, k.fadeOut);
    }
}

// A still has no source time to skip, so its source In must be 0, yet its motion is trimmed like
// that of a video.
TEST(AIEditTrim, TreatsStillsAndUnchangedWindows) {
    StudioProject p = aiProject();
    const MediaAsset still = addStill(p);
    TimelineClip& c = p.clips.mutableAt(2);
    c.assetID = still.id;
    c.keyframes = {key(0, 0), key(5, 50)};
    const Uuid id = c.id;
    EXPECT_EQ(planFailure(p, {{A::Trim{id, 0.5, 3}}}), kAIEditStillSourceInMessage);
    const auto shortened = runPlan(p, {{A::Trim{id, 0, 3}}});
    EXPECT_EQ(shortened.actionCount, 1);
    // The key at 5 s lies past the new end, so the motion now closes with a key at 3 s holding the
    // value it had there: 50 × 3 / 5 = 30.
    EXPECT_DOUBLE_EQ(shortened.project.clips[2].keyframes.back().time, 3);
    EXPECT_DOUBLE_EQ(shortened.project.clips[2].keyframes.back().x, 30);
    // Clip 0 already has source In 0 and duration 5, so this valid action changes nothing and is
    // not counted.
    const auto same = runPlan(p, {{A::Trim{clipID(p, 0), 0, 5}}});
    EXPECT_EQ(same.actionCount, 0);
    EXPECT_EQ(same.project, p);
}

TEST(AIEditSplit, SnapsToFramesAndRefusesCutsInsideFadesOrTooNearTheEnds) {
    struct Case { double time; double fadeIn; const char* message; const char* why; };
    // The second clip starts at 5 s; 30 frames per second.
    const Case cases[] = {
        {5.02, 0, "passed", "snaps to one frame after the start"},
        {5.01, 0, kAIEditSplitFrameMessage, "snaps to the start"},
        {9.99, 0, kAIEditSplitFrameMessage, "snaps to the end"},
        {6.0, 1, "passed", "exactly at the end of the fade-in"},
        {5.5, 1, kAIEditSplitFadeMessage, "inside the fade-in"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        StudioProject p = aiProject();
        p.clips.mutableAt(1).fadeIn = k.fadeIn;
        EXPECT_EQ(planFailure(p, {{A::Split{clipID(p, 1), k.time}}}), k.message);
    }
}

TEST(AIEditSplit, KeepsTheLeftHalfInPlaceAndAppendsTheRightHalf) {
    StudioProject p = aiProject();
    TimelineClip& c = p.clips.mutableAt(0);
    c.sourceIn = 1;
    c.fadeIn = 0.5;
    c.fadeOut = 0.5;
    c.keyframes = {key(0, 0), key(4, 40)};
    const Uuid id = c.id;
    const StudioProject out = runPlan(p, {{A::Split{id, 2}}}).project;
    // The right half is added after the three old clips, so it is read at index 3 and the indexes
    // of the others hold.
    ASSERT_EQ(out.clips.size(), 4u);
    const TimelineClip& left = out.clips[0];
    const TimelineClip& right = out.clips[3];
    EXPECT_EQ(left.id, id);
    EXPECT_DOUBLE_EQ(left.duration, 2);
    // The fades on both sides of the cut are 0, and the clip's former fade-out passes to the right
    // half.
    EXPECT_EQ(left.fadeOut, 0);
    EXPECT_NE(right.id, id);
    EXPECT_DOUBLE_EQ(right.start, 2);
    EXPECT_DOUBLE_EQ(right.duration, 3);
    // The left half uses 2 s of source from 1, so the right half goes on at 3.
    EXPECT_DOUBLE_EQ(right.sourceIn, 3);
    EXPECT_EQ(right.fadeIn, 0);
    EXPECT_EQ(right.fadeOut, 0.5);
    ASSERT_FALSE(right.keyframes.empty());
    EXPECT_DOUBLE_EQ(right.keyframes.front().time, 0);
    // Motion went from 0 to 40 over 4 s; at the cut it was 20, which becomes the right half's
    // value at its own time 0.
    EXPECT_DOUBLE_EQ(right.keyframes.front().x, 20);
    // Keys copied to the right half need new ids, or one id would name two keyframes.
    for (const MotionKeyframe& k : right.keyframes)
        for (const MotionKeyframe& l : left.keyframes) EXPECT_NE(k.id, l.id);

    // A still's right half keeps source In 0.
    StudioProject s = aiProject();
    s.clips.mutableAt(0).assetID = addStill(s).id;
    // A video clip cut here would continue at source 2.
    EXPECT_EQ(runPlan(s, {{A::Split{clipID(s, 0), 2}}}).project.clips[3].sourceIn, 0);
}

TEST(AIEditKeyframe, SnapsAndReplacesOrInsertsInTimeOrder) {
    StudioProject p = aiProject();
    MotionKeyframe existing = key(2, 5);
    // Gives the old key a curve, so that the test can tell an updated key from a new one put in
    // its place.
    existing.outgoingCurve = MotionTimingCurve{};
    p.clips.mutableAt(0).keyframes = {key(0, 0), existing, key(4, 0)};
    const Uuid id = clipID(p, 0);

    // 2.0004 s is frame 60.012 and snaps to 2 s, where a key exists. That key takes the new values
    // but keeps its id and outgoing curve.
    const TimelineClip replaced = runPlan(p, {{A::Keyframe{id, 2.0004, 9, 8, 2, 0.5}}}).project.clips[0];
    ASSERT_EQ(replaced.keyframes.size(), 3u);
    EXPECT_EQ(replaced.keyframes[1].id, existing.id);
    EXPECT_EQ(replaced.keyframes[1].outgoingCurve, existing.outgoingCurve);
    EXPECT_EQ(replaced.keyframes[1].x, 9);
    EXPECT_EQ(replaced.keyframes[1].time, 2);

    // No key sits at 3 s, so one is inserted between those at 2 and 4, without a curve.
    const TimelineClip inserted = runPlan(p, {{A::Keyframe{id, 3, 1, 1, 1, 1}}}).project.clips[0];
    ASSERT_EQ(inserted.keyframes.size(), 4u);
    EXPECT_EQ(inserted.keyframes[2].time, 3);
    EXPECT_FALSE(inserted.keyframes[2].outgoingCurve);

    // At exactly the duration on the frame grid it passes; past it, or snapped past it, it fails.
    EXPECT_EQ(planFailure(p, {{A::Keyframe{id, 5, 0, 0, 1, 1}}}), "passed");
    // 5.01 would snap back to 5, which is allowed, so the time as given must be checked as well as
    // the snapped one.
    EXPECT_EQ(planFailure(p, {{A::Keyframe{id, 5.01, 0, 0, 1, 1}}}), kAIEditKeyframeTimeMessage);
    StudioProject offGrid = aiProject();
    offGrid.clips.mutableAt(2).duration = 4.99;
    // Here the given time equals the duration, but 4.99 × 30 = 149.7 snaps to frame 150, 5 s, past
    // the clip's end.
    EXPECT_EQ(planFailure(offGrid, {{A::Keyframe{clipID(offGrid, 2), 4.99, 0, 0, 1, 1}}}), kAIEditKeyframeTimeMessage);
}

TEST(AIEditAddMedia, AppendsANewClipOfTheAsset) {
    StudioProject p = aiProject();
    p.frameRate = 25;
    const MediaAsset still = addStill(p, "사진.png");
    // A still has no length of its own, so the plan must name a duration.
    EXPECT_EQ(planFailure(p, {{A::AddMedia{still.id, 20, 1, std::nullopt}}}), kAIEditStillDurationMessage);
    EXPECT_EQ(planFailure(p, {{A::AddMedia{Uuid::random(), 20, 1, 5}}}), kAIEditMissingAssetMessage);

    const TimelineClip added = runPlan(p, {{A::AddMedia{still.id, 20, 1, 5}}}).project.clips.back();
    EXPECT_EQ(added.name, "사진.png");
    EXPECT_EQ(added.duration, 5);
    EXPECT_EQ(added.sourceIn, 0);
    EXPECT_EQ(added.track, 1);
    // The new clip starts without these optional parts, so it takes over nothing from other clips.
    EXPECT_FALSE(added.effects || added.masks || added.playbackRate || added.colorGraph || added.linkID);

    // With no duration given, a video takes its asset's full 60 s. The start snaps on this
    // project's 25 frame grid: 1.234 × 25 = 30.85 becomes frame 31, 1.24 s.
    const TimelineClip video = runPlan(p, {{A::AddMedia{p.assets[0].id, 1.234, 2, std::nullopt}}}).project.clips.back();
    EXPECT_DOUBLE_EQ(video.start, 1.24);
    EXPECT_EQ(video.duration, 60);
}

// The linked partner must stay where it is: a plan moves only the clip it names. Comparing whole
// clips also catches a change to some other field.
TEST(AIEditMove, ChangesOnlyStartAndTrackOfTheNamedClip) {
    StudioProject p = aiProject();
    p.clips.mutableAt(0).linkID = Uuid::random();
    p.clips.mutableAt(1).linkID = p.clips[0].linkID;
    const StudioProject out = runPlan(p, {{A::Move{clipID(p, 0), 30.01, 3}}}).project;
    TimelineClip expected = p.clips[0];
    expected.start = 30;
    expected.track = 3;
    EXPECT_EQ(out.clips[0], expected);
    EXPECT_EQ(out.clips[1], p.clips[1]);
}

// x sets the clip's base value; the keyframe's own x of 3 stays as it was.
TEST(AIEditTransform, SetsTheNamedFieldsAndLeavesAnimation) {
    StudioProject p = aiProject();
    p.clips.mutableAt(0).keyframes = {key(0, 3)};
    const TimelineClip out =
        runPlan(p, {{A::ClipTransform{clipID(p, 0), {{"volume", 2}, {"x", -40}, {"fadeOut", 1}}}}}).project.clips[0];
    EXPECT_EQ(out.volume, 2);
    EXPECT_EQ(out.x, -40);
    EXPECT_EQ(out.fadeOut, 1);
    EXPECT_EQ(out.keyframes, p.clips[0].keyframes);
    // Fades are checked against the clip by the project check.
    EXPECT_EQ(planFailure(p, {{A::ClipTransform{clipID(p, 0), {{"fadeIn", 6}}}}}), kAIEditTransformRangeMessage);
    // Without the plan check, an unknown name is still refused.
    StudioProject copy = p;
    EXPECT_EQ(failureOf([&] { AIEditExecutor::apply(A{A::ClipTransform{clipID(p, 0), {{"rotation", 1}}}}, copy); }),
              kAIEditUnknownTransformMessage);
}

}  // namespace
}  // namespace kavri::test
