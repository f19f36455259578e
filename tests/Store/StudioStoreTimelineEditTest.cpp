/*
 * Checks edits that cut, remove or move timeline clips: splitting, deleting, inspector fields,
 * deleting a gap and ripple trimming. The tests open a small project in a StoreHarness, call the
 * store and compare exact times, messages and undo counts. A successful edit is one undo step, and
 * a refused or ignored one adds none. Some refusals come from the video engine's limits, which are
 * narrower than the project's own rules, so a clip can be stored and still refuse further edits.
 */
#include <gtest/gtest.h>

#include "Model/ProjectValidation.hpp"
#include "StoreHarness.hpp"
#include "Timeline/ClipEdits.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineGaps.hpp"
#include "Timeline/TimelineRippleTrim.hpp"
#include "VideoEngine/TimelineValidation.hpp"

namespace kavri::test {
namespace {

TEST(StudioStoreTimelineEdit, SplitAndDeleteCommitOneStepEachWithTheLinkGroup) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    const Uuid link = Uuid::random();
    // The first picture clip and the sound clip form one link group, so deleting either must take
    // both.
    p.clips.mutableAt(0).linkID = link;
    p.clips.mutableAt(2).linkID = link;
    h.open(p);
    StudioStore& s = *h.store;
    const std::size_t count = s.project->clips.size();
    const TimelineClip first = s.project->clips[0];

    // A split exactly at the clip's start would leave an empty piece, so it is refused with a
    // message and no undo step.
    s.splitSelectedClipAtPlayhead(first.id, first.start);
    EXPECT_EQ(*s.error, std::optional<std::string>(kSplitInsideFrameMessage));
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    s.isBusy = true;
    s.deleteClip(first.id);
    EXPECT_EQ(s.project->clips.size(), count);
    s.isBusy = false;

    // The starts are copied out before the deletion, because indexes shift afterwards: old clip 1
    // becomes clip 0 and must keep its old start.
    const std::vector<double> startsBefore = [&] {
        std::vector<double> v;
        for (const TimelineClip& c : s.project->clips) v.push_back(c.start);
        return v;
    }();
    s.deleteClip(first.id);
    EXPECT_EQ(s.project->clips.size(), count - 2);
    EXPECT_EQ(s.project->clips[0].start, startsBefore[1]) << "no ripple";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    // Only the deletion that went through paused playback; the refused split and the deletion
    // while busy did not.
    EXPECT_EQ(h.count("pause"), 1);
    s.deleteClip(Uuid::random());
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    const TimelineClip other = s.project->clips[0];
    // The remaining clip runs from 5 to 10 s and is cut at 7.5 s. One clip becomes two, which is
    // count - 1 with the original three, and the later piece is selected.
    s.splitSelectedClipAtPlayhead(other.id, other.start + other.duration / 2);
    EXPECT_EQ(s.project->clips.size(), count - 1);
    EXPECT_EQ(**s.selectedClip, s.project->clips[1].id);
    EXPECT_EQ(h.undoCount(Workspace::video), 2u);

    // The pieces of a clip the video engine refuses are refused with its reason.
    StudioProject loud = *s.project;
    loud.clips.mutableAt(0).volume = 5;  // beyond the engine's limit; the project rules allow it
    loud.clips.mutableAt(0).name = "큰소리";
    s.applyDocumentEdit(loud);
    const StudioProject before = *s.project;
    s.splitSelectedClipAtPlayhead(s.project->clips[0].id, s.project->clips[0].start + 1);
    EXPECT_EQ(*s.error, std::optional<std::string>(std::string(videoengine::kClipValuesMessagePrefix) + "큰소리"));
    EXPECT_EQ(*s.project, before);
}

// The inspector's fields change the selected clip through the check every clip edit passes: a
// clip the video engine refuses is refused with its reason, whichever field moves it.
TEST(StudioStoreTimelineEdit, TheInspectorsFieldsPassTheVideoEnginesClipCheck) {
    // A pointer to member lets one table drive fields of different meaning through the same
    // setter.
    struct Case {
        double TimelineClip::*field;
        double value;
        const char* why;
    };
    const Case cases[] = {
        {&TimelineClip::start, 12, "start"},
        {&TimelineClip::duration, 3, "duration"},
        {&TimelineClip::sourceIn, 2, "source in point"},
        {&TimelineClip::opacity, 0.5, "a motion value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each field is tried first on an acceptable clip, which proves that the value itself is
        // allowed. The refusal in the second round can then only come from the volume.
        for (const bool loud : {false, true}) {
            StoreHarness h;
            h.timeline->editsClips = true;
            StudioProject p = makeVideoProject();
            TimelineClip& clip = p.clips.mutableAt(1);
            clip.name = "큰소리";
            if (loud) clip.volume = 5;  // beyond the engine's limit; the project rules allow it
            h.open(p);
            StudioStore& s = *h.store;
            s.selectedClip = p.clips[1].id;
            const StudioProject before = *s.project;
            s.setSelectedClipTiming(c.field, TimelineEditTimingPolicy::frames, c.value);
            if (!loud) {
                EXPECT_EQ(*s.error, std::nullopt);
                EXPECT_EQ(s.project->clips[1].*c.field, c.value) << "the field's own edit ran";
                EXPECT_EQ(h.undoCount(Workspace::video), 1u);
                continue;
            }
            EXPECT_EQ(*s.error, std::optional<std::string>(std::string(videoengine::kClipValuesMessagePrefix) + "큰소리"));
            EXPECT_EQ(*s.project, before);
            EXPECT_EQ(h.undoCount(Workspace::video), 0u);
        }
    }
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// A gap is picked by track and time, and deleting it pulls the later clip forward. The selection
// belongs to the project as it was when picked, so even an edit that leaves the gap's times alone
// makes it unusable.
TEST(StudioStoreTimelineEdit, AGapIsSelectedDeletedOnceAndGoesStaleWithAnyChange) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.clips = {};
    const MediaAsset video = p.assets[0];
    for (double start : {0.0, 5.0}) {
        TimelineClip clip = makeClip(video, start, 2);
        clip.mediaRole = TimelineMediaRole::video;
        p.clips.push_back(clip);
    }
    h.open(p);
    StudioStore& s = *h.store;
    const TimelineTrackKey v1{TimelineMediaRole::video, 0};

    // The clips cover 0–2 and 5–7 s: 1 s lies inside a clip and selects nothing, while 3 s lies in
    // the gap from 2 to 5 s.
    EXPECT_FALSE(s.selectTimelineGap(v1, 1));
    ASSERT_TRUE(s.selectTimelineGap(v1, 3));
    EXPECT_EQ(s.currentTimelineGap()->end, 5);
    s.playheadTime = 6;
    s.deleteTimelineSelection();
    EXPECT_EQ(s.project->clips[1].start, 2);
    // The playhead goes to the start of the removed gap, not back by its length: from 6 s to 2 s,
    // not 3 s.
    EXPECT_EQ(*s.playheadTime, 2);
    EXPECT_EQ(*s.status, "빈 구간 삭제");
    EXPECT_FALSE(s.selectedTimelineGap->has_value());
    EXPECT_FALSE(s.selectedClip->has_value());
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    // Any change of the project leaves a selection stale.
    TimelineClip third = makeClip(video, 10, 1);
    third.mediaRole = TimelineMediaRole::video;
    StudioProject more = *s.project;
    more.clips.push_back(third);
    s.applyDocumentEdit(more);
    // After the deletion the clips end at 4 s and the third starts at 10 s, so 6 s falls in a new
    // gap.
    ASSERT_TRUE(s.selectTimelineGap(v1, 6));
    StudioProject nudged = *s.project;
    // Opacity has no effect on the gap's times, which shows that any difference in the project
    // counts.
    nudged.clips.mutableAt(0).opacity = 0.5;
    const std::optional<TimelineGapSelection> stale = *s.selectedTimelineGap;
    s.applyDocumentEdit(nudged);
    EXPECT_FALSE(s.currentTimelineGap());
    // Putting the old selection back by hand shows that the deletion checks for itself and does
    // not rely on the selection having been cleared.
    s.selectedTimelineGap = stale;
    s.deleteSelectedTimelineGap();
    EXPECT_EQ(*s.error, std::optional<std::string>(kGapChangedMessage));
    EXPECT_EQ(s.project->clips[2].start, 10);
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

// Trimming towards the previous side removes the stretch from the last cut up to the given time,
// on all tracks at once. With no stretch to remove it only reports so.
TEST(StudioStoreTimelineEdit, RippleTrimReportsItsStretchOrThatThereIsNone) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    p.frameRate = 24;
    p.clips = {};
    const MediaAsset video = p.assets[0];
    for (int track : {0, 1}) {
        TimelineClip clip = makeClip(video, 0, 4);
        clip.mediaRole = TimelineMediaRole::video;
        clip.track = track;
        p.clips.push_back(clip);
    }
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = std::nullopt;
    // The clips begin at 0, so there is nothing before that time to trim.
    s.rippleTrim(TimelineRippleDirection::previous, 0);
    EXPECT_EQ(*s.status, kRippleTrimNothingStatus);
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);

    s.rippleTrim(TimelineRippleDirection::previous, 0.5);
    // Half a second at 24 frames per second is 12 frames. The status counts tracks from 1, so
    // track index 1 appears as 2; with nothing selected, the clip on that upper track was taken as
    // the base and becomes selected.
    EXPECT_EQ(*s.status, "트랙 2 기준 · 12프레임 리플 트림 · 모든 트랙 동기화");
    EXPECT_EQ(s.project->clips[0].duration, 3.5);
    // The removed stretch ran from 0 to 0.5 s, and the playhead lands on its start.
    EXPECT_EQ(*s.playheadTime, 0);
    EXPECT_EQ(**s.selectedClip, s.project->clips[1].id);
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    s.isBusy = true;
    s.rippleTrim(TimelineRippleDirection::next, 1);
    EXPECT_EQ(s.project->clips[0].duration, 3.5);
}

}  // namespace
}  // namespace kavri::test
