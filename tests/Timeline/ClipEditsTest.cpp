/*
 * Covers splitting and moving clips, alone and in linked groups. splitClip returns the resulting
 * pieces and the id of the new right one, and moveClip returns a full clip list; the tests read
 * these results while the fixture's project keeps its original clips for comparison. Edits that
 * break a rule throw a message, caught by refusal, whereas input without meaning, such as NaN, is
 * quietly ignored.
 */
#include <gtest/gtest.h>

#include "Timeline/ClipEdits.hpp"
#include "Timeline/LinkedClips.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(ClipEdits, SplitsAtTheNearestFrameInsideTheClip) {
    struct Case {
        double at;
        double cut;  // 0 when refused
    };
    // The cut snaps to a 30 fps frame and must fall strictly inside the clip. 1.01 s is frame 30.3
    // and cuts at 1 s, and 0.02 s is frame 0.6 and cuts at 1/30. 0.01 s rounds to frame 0 and
    // 1.985 s to frame 60, the two ends of the clip, so a piece would be empty and the split is
    // refused.
    for (const Case& c : {Case{1.01, 1.0}, Case{0.02, 1.0 / 30}, Case{0.01, 0}, Case{1.985, 0}}) {
        SCOPED_TRACE(c.at);
        TimelineFixture f(30);
        const Uuid id = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 2, 3);
        if (c.cut == 0) {
            EXPECT_EQ(refusal([&] { splitClip(f.project, id, c.at); }), kSplitInsideFrameMessage);
            continue;
        }
        const auto split = splitClip(f.project, id, c.at);
        ASSERT_TRUE(split);
        ASSERT_EQ(split->clips.size(), 2u);
        EXPECT_EQ(split->clips[0].id, id);
        EXPECT_DOUBLE_EQ(split->clips[0].duration, c.cut);
        EXPECT_EQ(split->clips[1].id, split->selectedClipID);
        EXPECT_DOUBLE_EQ(split->clips[1].start, c.cut);
        EXPECT_DOUBLE_EQ(split->clips[1].duration, 2 - c.cut);
        // The right piece must continue where the left one stops in the media: the clip began at
        // source second 3, so a cut at 1 s makes it start at 4.
        EXPECT_DOUBLE_EQ(split->clips[1].sourceIn, 3 + c.cut);
    }
    TimelineFixture f(30);
    const Uuid id = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 2);
    // NaN and an unknown clip id give an empty result rather than a message.
    EXPECT_FALSE(splitClip(f.project, id, std::nan("")));
    EXPECT_FALSE(splitClip(f.project, Uuid::random(), 1));
}

TEST(ClipEdits, SplitsOutsideFadesOnly) {
    TimelineFixture f(30);
    const Uuid id = f.clip(f.asset(MediaKind::video, 60), TimelineMediaRole::video, 0, 0, 2);
    f.edit(id).fadeIn = 0.5;
    f.edit(id).fadeOut = 0.3;
    // The fades cover 0 to 0.5 and 1.7 to 2, so 0.4 and 1.8 fall inside them. A cut at exactly
    // 0.5, where the fade in has just ended, is allowed.
    EXPECT_EQ(refusal([&] { splitClip(f.project, id, 0.4); }), kSplitOutsideFadeMessage);
    EXPECT_EQ(refusal([&] { splitClip(f.project, id, 1.8); }), kSplitOutsideFadeMessage);
    const auto split = splitClip(f.project, id, 0.5);
    EXPECT_EQ(split->clips[0].fadeIn, 0.5);
    // Both sides of the cut get a zero fade, so the two pieces play on without a dip; the outer
    // fades stay with the piece that holds that end.
    EXPECT_EQ(split->clips[0].fadeOut, 0);
    EXPECT_EQ(split->clips[1].fadeIn, 0);
    EXPECT_EQ(split->clips[1].fadeOut, 0.3);
}

TEST(ClipEdits, SplittingALinkedGroupGivesTheRightSideANewLink) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 0, 4, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 0, 4, 0, link);
    const Uuid nearCut = f.clip(media, TimelineMediaRole::audio, 1, 1.99, 3, 0, link);  // starts 0.01 s before the cut
    const Uuid before = f.clip(media, TimelineMediaRole::audio, 2, 0, 1, 0, link);      // ends before the cut
    const Uuid still = f.clip(f.asset(MediaKind::image, 0), TimelineMediaRole::video, 1, 0, 4, 0, link);
    const auto split = splitClip(f.project, picture, 2);
    ASSERT_TRUE(split);
    const TimelineClip* right = findClip(split->clips, split->selectedClipID);
    ASSERT_NE(right, nullptr);
    // The right pieces share one new link, so they still move together but no longer with the left
    // ones, which keep the old link.
    const Uuid newLink = *right->linkID;
    EXPECT_NE(newLink, link);
    EXPECT_EQ(findClip(split->clips, picture)->linkID, link);
    EXPECT_EQ(findClip(split->clips, sound)->linkID, link);
    EXPECT_EQ(findClip(split->clips, before)->linkID, link);
    EXPECT_EQ(findClip(split->clips, nearCut)->linkID, newLink);
    EXPECT_DOUBLE_EQ(findClip(split->clips, nearCut)->duration, 3) << "not cut";
    int rightPieces = 0;
    for (const TimelineClip& c : split->clips) rightPieces += c.linkID == newLink;
    EXPECT_EQ(rightPieces, 4);  // picture, sound and still right pieces, and the clip near the cut
    // The still picture's right piece advances its animation origin rather than its source.
    for (const TimelineClip& c : split->clips)
        if (c.linkID == newLink && c.assetID == findClip(f.project.clips, still)->assetID) {
            EXPECT_EQ(c.sourceIn, 0);
            EXPECT_EQ(c.maskTimeOffset, 2.0);
        }
}

TEST(ClipEdits, MovesTheGroupWithinTimeZeroAndTracksOneToSixteen) {
    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 14, 3, 2, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 2, 1, 4, 0, link);
    // The requested move is 3 s earlier, but the linked sound starts at 1 s, so the whole group
    // moves by 1 s only and keeps its inner offsets.
    const auto earlier = moveClip(f.project, picture, 0, std::nullopt);
    EXPECT_EQ(findClip(earlier, picture)->start, 2) << "the group's earliest member stops at 0";
    EXPECT_EQ(findClip(earlier, sound)->start, 0);
    // The track change applies to the named clip only. Its linked sound stays on track 2, although
    // a change in time moves both.
    const auto up = moveClip(f.project, picture, 3, 15);
    EXPECT_EQ(findClip(up, picture)->track, 15);
    EXPECT_EQ(findClip(up, sound)->track, 2);
    // Tracks count from 0, so 15 is the last one and 16 and -1 are refused instead of being
    // clamped as time is.
    EXPECT_EQ(refusal([&] { moveClip(f.project, picture, 3, 16); }), kTrackRangeMessage);
    EXPECT_EQ(refusal([&] { moveClip(f.project, picture, 3, -1); }), kTrackRangeMessage);
    EXPECT_EQ(moveClip(f.project, picture, std::nan(""), 1), f.project.clips);
    // This clip fills 10 to 12 s on the same track. Moving the picture to 9 s would make it end at
    // 11 s, and the overlap is refused.
    f.clip(media, TimelineMediaRole::video, 14, 10, 2);
    EXPECT_EQ(refusal([&] { moveClip(f.project, picture, 9, std::nullopt); }), kTrackOverlapMessage);
}

}  // namespace
}  // namespace kavri
