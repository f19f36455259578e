/*
 * Checks which clips count as the captions of a track, and the actions that move or delete them
 * together. The project mixes real captions with clips that resemble them, so that a selection
 * that is too wide shows up. An action that changes something pauses playback and adds one undo
 * step; one that is refused or has nothing to do leaves project, playback and history alone. Tests
 * look clips up by name in the store's current project, so they see each edit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Store/CaptionTrackActions.hpp"
#include "Store/StoreHarness.hpp"
#include "Timeline/CaptionTrackSelection.hpp"
#include "VideoEngine/TimelineValidation.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::test {
namespace {

using kavri::testing::studioErrorText;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

CaptionStyle styled(const std::string& text) {
    CaptionStyle s;
    s.text = Text(text);
    return s;
}

// The video project of the harness with, on video track 1: captions at 0.5 s and 3 s (one second
// each), a title; on audio track 1 a caption
// clip in the audio role; on track 1 as well a role-less caption over the sound asset and a
// role-less caption over its picture.
StudioProject withTrackCaptions() {
    StudioProject p = makeVideoProject();
    MediaAsset picture = makeAsset(MediaKind::image, 320, 180, "자막.png");
    picture.purpose = MediaAssetPurpose::captionRender;
    p.assets.push_back(picture);
    // Bound after the picture is added, since a growing list could leave an earlier reference
    // dangling.
    const MediaAsset& sound = p.assets[1];
    const auto caption = [&](const MediaAsset& asset, double start, const char* name) {
        TimelineClip c = makeClip(asset, start, 1, name);
        c.track = 1;
        c.caption = styled(name);
        c.mediaRole = TimelineMediaRole::video;
        return c;
    };
    // The title differs from a real caption only in its flag, and it sits on the same track, so it
    // also serves as an obstacle for moves.
    TimelineClip title = caption(picture, 12, "제목");
    title.isTitle = true;
    TimelineClip audioRole = caption(sound, 0.2, "소리 자막");
    audioRole.mediaRole = TimelineMediaRole::audio;
    TimelineClip overSound = caption(sound, 8, "소리 자산 자막");
    // Without a role of its own, a clip is judged by its asset: over the sound it is no caption of
    // the track, over the picture below it is one.
    overSound.mediaRole.reset();
    TimelineClip roleless = caption(picture, 4.5, "역할 없는 자막");
    roleless.mediaRole.reset();
    // The order matters: the role-less caption over the picture comes last, and one test reaches
    // it through back(). Tests also compare id lists in this order.
    for (TimelineClip c : {caption(picture, 0.5, "첫 자막"), caption(picture, 3, "둘째 자막"), title, audioRole, overSound, roleless})
        p.clips.push_back(c);
    return p;
}

// Throws for an unknown name, so a wrong or deleted clip ends the test with that name as the
// message. The reference points into the current project; look the clip up again after an edit.
const TimelineClip& named(const StudioStore& s, const std::string& name) {
    for (const TimelineClip& clip : s.project->clips)
        if (clip.name == name) return clip;
    throw std::runtime_error(name);
}

std::vector<Uuid> idsOf(const StudioStore& s, std::initializer_list<const char*> names) {
    std::vector<Uuid> ids;
    for (const char* name : names) ids.push_back(named(s, name).id);
    return ids;
}

// The transport plays until an action pauses it.
void play(StoreHarness& h) { h.store->shuttleRate = 1.0; }
bool paused(const StoreHarness& h) { return *h.store->shuttleRate == 0; }

TEST(CaptionTrackActions, TakesOnlyTheTracksCaptions) {
    StoreHarness h;
    h.open(withTrackCaptions());
    StudioStore& s = *h.store;
    EXPECT_EQ(captionTrackClipIDs(s, 1), idsOf(s, {"첫 자막", "둘째 자막", "역할 없는 자막"}))
        << "no title, no audio-role clip, no role-less clip of a sound asset; in project order";
    EXPECT_TRUE(captionTrackClipIDs(s, 0).empty());

    StudioProject missing = *s.project;
    // Only the copy is changed. Its last clip is the role-less caption, which now points to an
    // asset that isn't in the project and must still count as a caption.
    missing.clips.mutableAt(missing.clips.size() - 1).assetID = Uuid::random();
    EXPECT_TRUE(isTrackCaption(missing, missing.clips.back())) << "a role-less caption whose picture is missing";

    const CaptionTrackSelection selection(*s.project, 1);
    EXPECT_EQ(selection.clips.size(), 3u);
    // The selection is ordered by id text, unlike the function above, which keeps project order.
    EXPECT_TRUE(std::ranges::is_sorted(selection.clips, {}, [](const TimelineClip& c) { return c.id.toString(); }));
    EXPECT_TRUE(selection.isCurrent(*s.project));
    EXPECT_EQ(studioErrorText([&] { CaptionTrackSelection(*s.project, 0); }), kCaptionTrackEmptyMessage);
    // Tracks 16 and −1 hold no captions either, but they get the message about choosing a track,
    // so the range is tested before the content.
    EXPECT_EQ(studioErrorText([&] { CaptionTrackSelection(*s.project, 16); }), kCaptionTrackChooseMessage);
    EXPECT_EQ(studioErrorText([&] { CaptionTrackSelection(*s.project, -1); }), kCaptionTrackChooseMessage);
}

TEST(CaptionTrackActions, MovesEveryCaptionOfTheTrackAsOneUndoStep) {
    StoreHarness h;
    h.open(withTrackCaptions());
    StudioStore& s = *h.store;
    play(h);
    const StudioProject before = *s.project;
    // Taken before the move, to show afterwards that a selection notices when its clips have
    // changed.
    const CaptionTrackSelection selection(before, 1);

    // The starts 0.5, 3 and 4.5 become 2.5, 5 and 6.5. The first caption's new place, 2.5 to 3.5,
    // overlaps the second one's old place, 3 to 4, so only the finished move may be tested for
    // overlaps, not each clip in turn.
    const std::vector<Uuid> moved = moveCaptionTrack(s, 1, 2);
    EXPECT_EQ(moved, idsOf(s, {"첫 자막", "둘째 자막", "역할 없는 자막"}));
    EXPECT_EQ(named(s, "첫 자막").start, 2.5);
    EXPECT_EQ(named(s, "둘째 자막").start, 5);
    EXPECT_EQ(named(s, "역할 없는 자막").start, 6.5);
    EXPECT_EQ(named(s, "둘째 자막").duration, 1) << "only starts change";
    EXPECT_EQ(named(s, "소리 자산 자막").start, 8);
    EXPECT_EQ(named(s, "제목").start, 12);
    EXPECT_EQ(named(s, "소리 자막").start, 0.2);
    EXPECT_TRUE(paused(h));
    EXPECT_FALSE(selection.isCurrent(*s.project)) << "the track's captions changed";
    EXPECT_EQ(h.undoCount(Workspace::video), 1u);

    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips, before.clips);
}

TEST(CaptionTrackActions, RefusesMovesOutsideTheDayOrTheVideoWorkspace) {
    struct Case {
        std::function<void(StudioStore&)> prepare;
        std::int64_t track;
        double offset;
        const char* message;
        const char* why;
    };
    // The captions span 0.5 s to 5.5 s. An offset of −0.6 would start the first at −0.1 s, 86 400
    // − 5.5 + 0.001 would end the last at 86 400.001 s, and 8 would put the last at 12.5 s, inside
    // the title from 12 to 13 s. NaN together with track 99 gives the offset message, which fixes
    // the order of the tests.
    const Case cases[] = {
        {{}, 1, kInfinity, kCaptionTrackOffsetMessage, "an infinite offset"},
        {{}, 99, std::nan(""), kCaptionTrackOffsetMessage, "NaN before any other test"},
        {{}, 16, 1, kCaptionTrackCheckMessage, "track 16"},
        {{}, -1, 1, kCaptionTrackCheckMessage, "track -1"},
        {{}, 1, -0.6, kCaptionTrackRangeMessage, "one caption would start before 0 s"},
        {{}, 1, 86'400 - 5.5 + 0.001, kCaptionTrackRangeMessage, "one would end a millisecond after 24 hours"},
        {{}, 1, 8, videoengine::kOverlapMessage, "onto the title of the same track"},
        {[](StudioStore& s) { s.exportInProgress = true; }, 1, 1, kCaptionTrackWorkspaceMessage, "while an export runs"},
        {[](StudioStore& s) { s.isBusy = true; }, 1, 1, kCaptionTrackWorkspaceMessage, "while busy"},
        {[](StudioStore& s) {
             // Assigned as a whole project, so the workspace changes without an edit that would
             // count as an undo step.
             StudioProject p = *s.project;
             p.workspace = Workspace::image;
             s.project = p;
         },
         1, 1, kCaptionTrackWorkspaceMessage, "in the image workspace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        h.open(withTrackCaptions());
        play(h);
        StudioStore& s = *h.store;
        // Most cases need no preparation, and calling an empty std::function would throw.
        if (c.prepare) c.prepare(s);
        const StudioProject before = *s.project;
        EXPECT_EQ(studioErrorText([&] { moveCaptionTrack(s, c.track, c.offset); }), c.message);
        // The project is compared as a whole, so a move that fails halfway can't leave some
        // captions shifted. Playback must go on, because the pause belongs to a move that
        // succeeds.
        EXPECT_EQ(*s.project, before);
        EXPECT_FALSE(paused(h));
        EXPECT_EQ(h.undoCount(Workspace::video), 0u);
    }
}

TEST(CaptionTrackActions, MovesToTheEdgesOfTheDay) {
    StoreHarness h;
    h.open(withTrackCaptions());
    StudioStore& s = *h.store;
    moveCaptionTrack(s, 1, -0.5);
    EXPECT_EQ(named(s, "첫 자막").start, 0);
    // Minus zero equals zero, so the line above can't tell them apart; the sign is tested on its
    // own.
    EXPECT_FALSE(std::signbit(named(s, "첫 자막").start));
    // The last caption now lasts from 4 s to 5 s.
    moveCaptionTrack(s, 1, 86'400 - 5);
    // The last caption starts at 4 + 86 395 = 86 399 s and ends exactly at 24 hours, which is
    // still allowed; the test above refuses a millisecond more.
    EXPECT_EQ(named(s, "역할 없는 자막").start + 1, 86'400);
}

// An empty track is no error here: the actions return an empty list, although building a selection
// from such a track throws.
TEST(CaptionTrackActions, DoesNothingForAZeroOffsetOrATrackWithoutCaptions) {
    StoreHarness h;
    h.open(withTrackCaptions());
    StudioStore& s = *h.store;
    play(h);
    const StudioProject before = *s.project;
    EXPECT_TRUE(moveCaptionTrack(s, 1, 0).empty());
    EXPECT_TRUE(moveCaptionTrack(s, 2, 3).empty());
    EXPECT_TRUE(deleteCaptionTrack(s, 2).empty());
    EXPECT_EQ(*s.project, before);
    EXPECT_FALSE(paused(h));
    EXPECT_EQ(h.undoCount(Workspace::video), 0u);
}

TEST(CaptionTrackActions, DeletesTheTracksCaptionsAsOneUndoStep) {
    StoreHarness h;
    h.open(withTrackCaptions());
    StudioStore& s = *h.store;
    play(h);
    const StudioProject before = *s.project;
    // Collected before the deletion, because looking up a deleted clip by name throws.
    const std::vector<Uuid> ids = idsOf(s, {"첫 자막", "둘째 자막", "역할 없는 자막"});
    EXPECT_EQ(deleteCaptionTrack(s, 1), ids);
    // No remaining clip may have one of the ids, and the count below shows that nothing else went
    // with them.
    for (const TimelineClip& clip : s.project->clips) EXPECT_EQ(std::ranges::find(ids, clip.id), ids.end());
    EXPECT_EQ(s.project->clips.size(), before.clips.size() - 3);
    EXPECT_TRUE(paused(h));
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->clips, before.clips);
}

TEST(CaptionTrackActions, DeletesATrackThatHoldsTheWholeTimeline) {
    StoreHarness h;
    StudioProject p = withTrackCaptions();
    // Positions 3 and 4 follow the three clips of the harness project. With just these two kept,
    // the deletion leaves an empty timeline, which must be accepted.
    p.clips = {p.clips[3], p.clips[4]};  // the two captions of track 1
    h.open(p);
    EXPECT_EQ(deleteCaptionTrack(*h.store, 1).size(), 2u);
    EXPECT_TRUE(h.store->project->clips.empty());
}

}  // namespace
}  // namespace kavri::test
