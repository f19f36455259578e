/*
 * Checks the rules for a whole plan and for applying it to an open project. The project is checked
 * first, then the actions run in order, each on the result of the one before, and a refusal gives
 * up the whole plan. Overlaps on a track are judged against those the project already had. The
 * last tests go through StudioStore, where an accepted plan becomes one undo step and a refused or
 * empty one leaves no trace.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIEditApplication.hpp"
#include "AIEditing/AIEditFixtures.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

TEST(AIEditExecutor, RefusesOtherWorkspacesAndInvalidProjectsBeforeAnyAction) {
    StudioProject image = aiProject();
    image.workspace = Workspace::image;
    // The plan is empty, so the refusal comes from the workspace alone.
    EXPECT_EQ(planFailure(image, {}), kAIEditWorkspaceMessage);

    StudioProject late = aiProject();
    // 86,398 + 5 is 3 s past the 86,400 s of a day. The action names clip 0, so a clip the plan
    // does not touch can still stop it.
    late.clips.mutableAt(2).start = 86'398;  // passes the general check, ends after one day
    EXPECT_EQ(planFailure(late, {{A::Move{clipID(late, 0), 50, 0}}}), kAIEditClipTimeMessage);

    StudioProject loud = aiProject();
    loud.clips.mutableAt(0).volume = 4;  // allowed in a project, though a plan sets at most 2
    EXPECT_EQ(planFailure(loud, {{A::Move{clipID(loud, 0), 50, 0}}}), "passed");

    StudioProject longSource = aiProject();
    // 56 + 5 = 61 s runs past the 60 s source. The message names C2 although the plan trims
    // another clip.
    longSource.clips.mutableAt(2).sourceIn = 56;
    EXPECT_EQ(planFailure(longSource, {{A::Trim{clipID(longSource, 1), 0, 4}}}),
              std::string(kAIEditSourceRangePrefix) + "C2");
}

TEST(AIEditExecutor, AppliesAllOrNothingAndCountsChangingActions) {
    // One action with an unknown clip in the middle fails the plan, although the moves around it
    // are valid.
    const StudioProject p = aiProject();
    EXPECT_EQ(planFailure(p, {{A::Move{clipID(p, 0), 30, 0}}, {A::Split{Uuid::random(), 1}}, {A::Move{clipID(p, 1), 40, 0}}}),
              kAIEditMissingClipMessage);
    // The split at 32 only works after the move has put clip 0 at 30…35; at its old place, 0…5,
    // the cut would miss it. The left half then lasts 32 − 30 = 2 s. The trim changes nothing, so
    // the count is 2.
    const auto result = runPlan(p, {{A::Move{clipID(p, 0), 30, 0}},
                                    {A::Trim{clipID(p, 1), 0, 5}},  // unchanged
                                    {A::Split{clipID(p, 0), 32}}});  // sees the move
    EXPECT_EQ(result.actionCount, 2);
    EXPECT_EQ(result.project.clips[0].start, 30);
    EXPECT_EQ(result.project.clips[0].duration, 2);
}

TEST(AIEditExecutor, RefusesNewOverlapsOnOneTrack) {
    StudioProject p = aiProject();
    // Opens a gap from 10 to 20 s. Clip 1, 5 s long, moved to 15 ends exactly at 20, and touching
    // is not an overlap.
    p.clips.mutableAt(2).start = 20;
    struct Case { AIEditAction action; const char* message; const char* why; };
    const Case cases[] = {
        {{A::Trim{clipID(p, 0), 0, 5.0000005}}, "passed", "overlap within the tolerance"},
        {{A::Trim{clipID(p, 0), 0, 5.00001}}, kAIEditOverlapMessage, "overlap beyond the tolerance"},
        {{A::AddMedia{p.assets[0].id, 8, 0, 1}}, kAIEditOverlapMessage, "new clip over another"},
        {{A::AddMedia{p.assets[0].id, 8, 1, 1}}, "passed", "new clip on another track"},
        {{A::Move{clipID(p, 1), 15, 0}}, "passed", "moved into a gap"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(planFailure(p, {k.action}), k.message);
    }
}

// An old overlap may stay exactly as it is or disappear, but a changed interval counts as a new
// one, even if it is smaller. Moving C1 by one frame turns 4…5 into about 4.03…5 and is refused;
// so is trimming C0 to 4.5, which leaves 4…4.5.
TEST(AIEditExecutor, LetsAnOldOverlapStayOrGoButNotShift) {
    StudioProject p = aiProject();
    p.clips.mutableAt(1).start = 4;  // C0 and C1 overlap over 4…5
    p.clips.mutableAt(2).start = 20;
    const Uuid c1 = clipID(p, 1);
    struct Case { AIEditAction action; const char* message; const char* why; };
    const Case cases[] = {
        {{A::ClipAdjust{c1, {{"exposure", 1}}}}, "passed", "colour only"},
        {{A::Move{c1, 4 + 1.0 / 30, 0}}, kAIEditOverlapMessage, "moved by one frame"},
        {{A::Move{c1, 6, 0}}, "passed", "moved apart"},
        {{A::Trim{clipID(p, 0), 0, 4.5}}, kAIEditOverlapMessage, "common interval shrinks"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(planFailure(p, {k.action}), k.message);
    }
    // A video and an audio clip with track number 0 count as one track.
    StudioProject av = aiProject();
    MediaAsset sound;
    sound.name = "s.wav";
    sound.path = "/media/s.wav";
    sound.kind = MediaKind::audio;
    sound.duration = 60;
    av.assets.push_back(sound);
    TimelineClip music;
    music.assetID = sound.id;
    music.name = "M";
    music.duration = 10;
    av.clips.push_back(music);
    // The music already lies over the video clips. Trimming it to 9 s changes its overlap with C1
    // from 5…10 to 5…9, which is refused only if both kinds share the track.
    EXPECT_EQ(planFailure(av, {{A::Trim{music.id, 0, 9}}}), kAIEditOverlapMessage);
}

// A store holding the fixture project, with its settings in memory and its recovery files in a
// temporary folder. The store is declared last, so it is built after the queue, folder and
// defaults it relies on and destroyed before them.
struct WindowStore {
    ScopedMainQueue queue;
    testing::TemporaryFolder files;
    MemoryUserDefaults defaults;
    std::unique_ptr<StudioStore> store;
    WindowStore() {
        StudioStore::Options options;
        // The store gets a pointer, so defaults must outlive it.
        options.defaults = &defaults;
        options.recoveryDirectory = files / "Recovery";
        options.restoresLastSession = false;
        store = std::make_unique<StudioStore>(std::move(options));
        store->project = aiProject();
        // Makes the fixture the starting point of the history: undo returns to it, and there is
        // nothing to undo before a plan is applied.
        store->commitHistory();
    }
};

TEST(AIEditApplication, CommitsOneUndoStepAndKeepsThePlayheadOnTheTimeline) {
    WindowStore w;
    StudioStore& s = *w.store;
    const StudioProject before = *s.project;
    // Valid now, with the timeline ending at 15 s, but past the end once the last clip is cut to
    // 10…12.
    s.playheadTime = 14;
    const int count = applyAIEditPlan(s, "", {{A::Trim{clipID(before, 2), 0, 2}}, {A::Move{clipID(before, 0), 1, 1}},
                                              {A::ClipTransform{clipID(before, 1), {{"opacity", 0.5}}}}},
                                      before);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(s.project->clips[2].duration, 2);
    EXPECT_DOUBLE_EQ(*s.playheadTime, 12);  // the timeline now ends at 12 s
    EXPECT_EQ(*s.status, "AI 편집 3개 적용 · 실행 취소 한 번으로 복원");
    EXPECT_TRUE(*s.isDirty);
    // A single undo must take back the trim, the move and the opacity together.
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips, before.clips);
}

TEST(AIEditApplication, ChangesNothingWhenRefusedOrWhenNothingChanges) {
    WindowStore w;
    StudioStore& s = *w.store;
    const StudioProject requested = *s.project;
    // Known values for the playhead and status, so the checks at the end notice if one of the
    // calls below touches them.
    s.playheadTime = 3;
    s.status = "준비";

    EXPECT_EQ(applyAIEditPlan(s, "", {{A::Trim{clipID(requested, 0), 0, 5}}}, requested), 0);

    StudioProject labelled = requested;
    // Even a label colour, which no action here concerns, makes the project differ from the one
    // the plan was requested for.
    labelled.clips.mutableAt(0).labelColor = TimelineClipLabel::amber;
    EXPECT_EQ(failureOf([&] { applyAIEditPlan(s, "", {}, labelled); }), kAIEditProjectChangedMessage);
    s.isBusy = true;
    EXPECT_EQ(failureOf([&] { applyAIEditPlan(s, "", {}, requested); }), kAIEditBusyMessage);
    // Must be cleared, or the next call would be refused as busy and never reach the overlap
    // check.
    s.isBusy = false;
    EXPECT_EQ(failureOf([&] { applyAIEditPlan(s, "", {{A::Move{clipID(requested, 0), 7, 0}}}, requested); }),
              kAIEditOverlapMessage);

    // One set of checks covers the unchanged plan and the three refusals above.
    EXPECT_EQ(*s.project, requested);
    EXPECT_EQ(*s.status, "준비");
    EXPECT_EQ(*s.playheadTime, 3);
    EXPECT_FALSE(s.canUndo(s.session));
}

}  // namespace
}  // namespace kavri::test
