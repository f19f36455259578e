/*
 * Checks keyframe editing on a motion clip through the store: adding, moving, shaping, deleting
 * and seeking to keys. Every command takes a context that names the project, session and clip it
 * was meant for, and does nothing once that context is out of date or the store is busy. Key times
 * count from the clip's start, while the playhead runs on the timeline, so most numbers here
 * differ by the clip's 10 s offset. An accepted change is one undo step unless an open gesture
 * collects it.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "Timeline/EffectKeyframeEdits.hpp"

namespace kavri::test {
namespace {

using P = EffectKeyframeProperty;

// The harness's video project in the motion workspace at 25 fps, its first clip (0–5 s) moved to
// start at 10 s and selected.
struct KeyframeStore {
    StoreHarness h;
    // Refers to the store that h owns. Members are initialised in the order they are declared, so
    // h has to come first, and the store must not be replaced while s is in use.
    StudioStore& s = *h.store;
    Uuid clipID;

    KeyframeStore() {
        StudioProject p = makeVideoProject();
        p.workspace = Workspace::motion;
        p.frameRate = 25;
        p.clips.mutableAt(0).start = 10;
        p.clips.mutableAt(1).start = 20;
        clipID = p.clips[0].id;
        h.open(p);
        s.selectedClip = clipID;
        h.settle();
    }
    // Dereferences without a check, so call it only while a picture clip is selected in the motion
    // workspace. It returns a copy, which lets a test keep a context and use it after it has gone
    // stale.
    EffectKeyframeContext context() const { return *s.effectKeyframeContext(); }
    // Looks the clip up again on each call, so checks after an edit see the current project. Do
    // not keep the reference across an edit.
    const TimelineClip& clip() const { return *s.selectedTimelineClip(); }
};

std::size_t undoSteps(const KeyframeStore& k) { return k.h.undoCount(Workspace::motion); }

TEST(StudioStoreEffectKeyframes, HasAContextOnlyForAPictureClipInTheMotionWorkspace) {
    KeyframeStore k;
    const std::optional<EffectKeyframeContext> context = k.s.effectKeyframeContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->projectID, k.s.project->id);
    EXPECT_EQ(context->sessionID, k.s.session);
    EXPECT_EQ(context->clipID, k.clipID);
    EXPECT_TRUE(k.s.isEffectKeyframeContextCurrent(*context));

    k.s.selectedClip = k.s.project->clips[2].id;  // the sound clip
    EXPECT_FALSE(k.s.effectKeyframeContext());
    k.s.selectedClip = std::nullopt;
    EXPECT_FALSE(k.s.effectKeyframeContext());
    k.s.selectedClip = k.clipID;
    k.s.isBusy = true;
    EXPECT_FALSE(k.s.isEffectKeyframeContextCurrent(*context));
    k.s.isBusy = false;
    StudioProject video = *k.s.project;
    video.workspace = Workspace::video;
    k.s.project = video;
    EXPECT_FALSE(k.s.effectKeyframeContext());
}

TEST(StudioStoreEffectKeyframes, AddingAtThePlayheadMakesThreeKeysAsOneUndoStep) {
    KeyframeStore k;
    // The clip starts at 10 s, so the playhead at 12 s means clip time 2. The first key added also
    // creates the keys at the clip's two ends, which gives 0, 2 and 5 s.
    k.s.playheadTime = 12;
    const std::optional<Uuid> added = k.s.addEffectKeyframe(k.context());
    ASSERT_TRUE(added);
    ASSERT_EQ(k.clip().keyframes.size(), 3u);
    EXPECT_EQ(k.clip().keyframes[1].time, 2);
    EXPECT_EQ(k.clip().keyframes[1].id, *added);
    EXPECT_EQ(undoSteps(k), 1u);

    // Again at a time that has a key: the same id, nothing committed.
    EXPECT_EQ(k.s.addEffectKeyframe(k.context(), 2.000000001), added);
    EXPECT_EQ(undoSteps(k), 1u);

    k.s.applyUndoRedo(false);
    EXPECT_TRUE(k.clip().keyframes.empty());
}

TEST(StudioStoreEffectKeyframes, AddBeforeTheClipUsesTheStartKeyAndAZeroLengthClipIsRefused) {
    KeyframeStore k;
    // 3 - 10 gives clip time -7, which is held at 0. That is where the start key goes, so only the
    // two end keys are made and the start key's id is returned.
    k.s.playheadTime = 3;
    const std::optional<Uuid> added = k.s.addEffectKeyframe(k.context());
    ASSERT_TRUE(added);
    EXPECT_EQ(k.clip().keyframes.size(), 2u);
    EXPECT_EQ(k.clip().keyframes[0].id, *added);

    StudioProject p = *k.s.project;
    // With no length, the start and end keys would fall on the same time. The store must refuse
    // with a message and leave the project as it was.
    p.clips.mutableAt(0).duration = 0;
    p.clips.mutableAt(0).keyframes.clear();
    k.s.project = p;
    const StudioProject before = *k.s.project;
    EXPECT_FALSE(k.s.addEffectKeyframe(k.context()));
    EXPECT_EQ(*k.s.error, std::optional<std::string>(kKeyframeTimeMessage));
    EXPECT_EQ(*k.s.project, before);
}

// Each row sets one value of the inner key at 2 s of keys 0, 2, 5 and checks the store's answer,
// the stored value and the message.
TEST(StudioStoreEffectKeyframes, ValueEditsStoreTheSnappedValueOrSayWhyNot) {
    KeyframeStore k;
    k.s.addEffectKeyframe(k.context(), 2);
    const Uuid start = k.clip().keyframes[0].id, inner = k.clip().keyframes[1].id, end = k.clip().keyframes[2].id;
    struct Case { Uuid id; P property; double value; bool accepted; double stored; const char* message; };
    // The rows share one store and run in order, so a refused row finds what earlier rows left.
    // The first moves the inner key from 2 s to 31/25 = 1.24 s, and the attempts at 0 and 5 s, its
    // neighbours' own times, must leave it at 1.24.
    const Case cases[] = {
        {inner, P::time, 1.234, true, 31.0 / 25, nullptr},  // 30.85 frames round to 31
        {inner, P::time, 0, false, 31.0 / 25, kKeyframeNeighbourTimeMessage},
        {inner, P::time, 5, false, 31.0 / 25, kKeyframeNeighbourTimeMessage},
        {start, P::time, 0.1, false, 0, kKeyframeFixedTimeMessage},
        {end, P::time, 4, false, 5, kKeyframeFixedTimeMessage},
        {inner, P::scale, 200, false, 1, kKeyframeScaleMessage},
        {inner, P::scale, 1.5, true, 1.5, nullptr},
        {inner, P::opacity, 1.2, false, 1, kKeyframeOpacityMessage},
        {inner, P::opacity, 0.25, true, 0.25, nullptr},
        {inner, P::x, 2'000'000, false, 0, kKeyframePositionMessage},
        {inner, P::y, -80, true, -80, nullptr},
        {Uuid::random(), P::x, 1, false, 0, kKeyframeValueMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.property)) + " " + std::to_string(c.value));
        // Cleared for each row, so a message found afterwards belongs to this row and not to an
        // earlier refusal.
        k.s.error = std::nullopt;
        const std::size_t undo = undoSteps(k);
        EXPECT_EQ(k.s.setEffectKeyframeValue(k.context(), c.id, c.property, c.value), c.accepted);
        EXPECT_EQ(*k.s.error, c.message ? std::optional<std::string>(c.message) : std::nullopt);
        EXPECT_EQ(undoSteps(k), undo + (c.accepted ? 1 : 0));
        const auto key = std::ranges::find(k.clip().keyframes, c.id, &MotionKeyframe::id);
        // The row with a random id has no key to look at, so only its answer, message and undo
        // count are checked.
        if (key != k.clip().keyframes.end()) {
            EXPECT_DOUBLE_EQ(keyframeValue(*key, c.property), c.stored);
        }
    }
}

TEST(StudioStoreEffectKeyframes, DeleteKeepsTheEndsAndCurvesSkipTheLastKey) {
    KeyframeStore k;
    k.s.addEffectKeyframe(k.context(), 2);
    const Uuid start = k.clip().keyframes[0].id, inner = k.clip().keyframes[1].id, end = k.clip().keyframes[2].id;

    k.s.setEffectKeyframeCurve(k.context(), inner, 0.42, 0, 0.58, 1);
    EXPECT_EQ(k.clip().keyframes[1].outgoingCurve, (MotionTimingCurve{0.42, 0, 0.58, 1}));
    // The state after the one valid curve. The last key has no segment after it to shape and x1 =
    // 1.5 is out of range, so both calls below must leave the project equal to this.
    const StudioProject curved = *k.s.project;
    k.s.setEffectKeyframeCurve(k.context(), end, 0.42, 0, 0.58, 1);
    k.s.setEffectKeyframeCurve(k.context(), start, 1.5, 0, 0.58, 1);  // x1 beyond 1: invalid
    EXPECT_EQ(*k.s.project, curved);

    EXPECT_FALSE(k.s.deleteEffectKeyframe(k.context(), start));
    EXPECT_EQ(*k.s.error, std::optional<std::string>(kKeyframeKeepEndsMessage));
    EXPECT_FALSE(k.s.deleteEffectKeyframe(k.context(), end));
    // An unknown id counts as already deleted: the answer is true, but nothing changes. Only the
    // two end keys are refused.
    EXPECT_TRUE(k.s.deleteEffectKeyframe(k.context(), Uuid::random()));
    EXPECT_EQ(*k.s.project, curved);
    const std::size_t undo = undoSteps(k);
    EXPECT_TRUE(k.s.deleteEffectKeyframe(k.context(), inner));
    EXPECT_EQ(k.clip().keyframes.size(), 2u);
    EXPECT_EQ(undoSteps(k), undo + 1);
}

TEST(StudioStoreEffectKeyframes, SeekingToTheEndKeyShowsTheClipsLastFrame) {
    KeyframeStore k;
    k.s.addEffectKeyframe(k.context(), 2);
    k.s.seekToEffectKeyframe(k.context(), k.clip().keyframes[2].id);
    // The end key lies at 10 + 5 = 15 s, where the clip is no longer shown. The seek stops one
    // frame earlier, at 15 - 1/25 = 14.96 s.
    EXPECT_DOUBLE_EQ(*k.s.playheadTime, 14.96);
    k.s.seekToEffectKeyframe(k.context(), k.clip().keyframes[1].id);
    EXPECT_DOUBLE_EQ(*k.s.playheadTime, 12);

    StudioProject p = *k.s.project;
    TimelineClip& shortClip = p.clips.mutableAt(0);
    shortClip.duration = 0.02;  // shorter than a frame
    shortClip.keyframes = insertingEffectKeyframe(shortClip, 0.02).clip.keyframes;
    k.s.project = p;
    k.s.seekToEffectKeyframe(k.context(), k.clip().keyframes.back().id);
    // One frame before the end would be 10.02 - 0.04 = 9.98 s, ahead of the clip, so the seek is
    // held at the clip's start.
    EXPECT_DOUBLE_EQ(*k.s.playheadTime, 10);
}

TEST(StudioStoreEffectKeyframes, EditsWithAContextFromBeforeAnUndoOrWhileBusyDoNothing) {
    KeyframeStore k;
    k.s.addEffectKeyframe(k.context(), 2);
    k.s.addEffectKeyframe(k.context(), 3);
    const EffectKeyframeContext stale = k.context();
    // This key, at 2 s, survives the undo below. The refusals therefore come from the stale
    // context and not from a missing key.
    const Uuid inner = k.clip().keyframes[1].id;
    k.s.applyUndoRedo(false);  // removes the key at 3 s, raises the cancellation revision
    const StudioProject after = *k.s.project;
    const double playhead = *k.s.playheadTime;

    EXPECT_FALSE(k.s.addEffectKeyframe(stale, 4));
    EXPECT_FALSE(k.s.setEffectKeyframeValue(stale, inner, P::x, 5));
    EXPECT_FALSE(k.s.deleteEffectKeyframe(stale, inner));
    k.s.setEffectKeyframeCurve(stale, inner, 0, 0, 0.58, 1);
    k.s.seekToEffectKeyframe(stale, inner);
    EXPECT_EQ(*k.s.project, after);
    EXPECT_EQ(*k.s.playheadTime, playhead);
    // A stale context is refused silently, unlike a bad value, which sets a message.
    EXPECT_FALSE(k.s.error->has_value());

    // Taken before the store becomes busy and used again afterwards: being busy blocks a context
    // for the moment but does not make it stale.
    const EffectKeyframeContext current = k.context();
    k.s.isBusy = true;
    EXPECT_FALSE(k.s.setEffectKeyframeValue(current, inner, P::x, 5));
    k.s.isBusy = false;
    EXPECT_TRUE(k.s.setEffectKeyframeValue(current, inner, P::x, 5));
}

TEST(StudioStoreEffectKeyframes, ChangesDuringAnOpenGestureJoinItsOneUndoStep) {
    KeyframeStore k;
    k.s.addEffectKeyframe(k.context(), 2);
    const Uuid inner = k.clip().keyframes[1].id;
    const std::size_t undo = undoSteps(k);
    k.s.beginEditing();
    k.s.setEffectKeyframeCurve(k.context(), inner, 0.2, 0, 0.58, 1);
    k.s.setEffectKeyframeCurve(k.context(), inner, 0.3, 0, 0.58, 1);
    // Both curve changes are in the project by now, but the history waits for endEditing and then
    // records them as one step.
    EXPECT_EQ(undoSteps(k), undo);
    k.s.endEditing();
    EXPECT_EQ(undoSteps(k), undo + 1);
}

}  // namespace
}  // namespace kavri::test
