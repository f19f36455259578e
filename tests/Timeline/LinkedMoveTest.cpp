/*
 * Tests moving and duplicating a clip together with the clips linked to it. Both operations take
 * the project and a clip identifier and return a result, leaving the project passed in as it was.
 * A move cuts away whatever the moved clips land on, within the same role and track, while a
 * duplicate is placed over its original without cutting it. The assertions follow identifiers and
 * links closely, since a cut or a copy creates new clips that must not pass for the old ones.
 */
#include <gtest/gtest.h>

#include "Timeline/ClipEdits.hpp"
#include "Timeline/LinkedMove.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

TEST(LinkedMove, OverwritesWhatTheMovedClipsCover) {
    struct Case {
        const char* name;
        // A frame lasts 0.04 s here. A clip from 3.96 s keeps exactly one frame before the cut at
        // 4 s, while one from 3.9601 s would keep 0.0399 s and disappears. Both end at 6 s, so
        // nothing remains on the right.
        double underStart, underDuration;
        int pieces;  // pieces of the clip beneath that remain
    };
    // The moved clip lands on 4 s … 6 s of V1 at 25 fps.
    const Case cases[] = {
        {"split around it", 2, 6, 2},
        {"covered entirely", 4.5, 1, 0},
        {"one frame left stays", 3.96, 2.04, 1},
        {"less than a frame left is dropped", 3.9601, 2.0399, 0},
        {"touching is not cut", 6, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f(25);
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        const Uuid under = f.clip(media, TimelineMediaRole::video, 0, c.underStart, c.underDuration, 10, link);
        f.clip(media, TimelineMediaRole::audio, 5, 0, 1, 0, link);
        f.edit(under).keyframes = {MotionKeyframe{}};
        const Uuid dragged = f.clip(media, TimelineMediaRole::video, 1, 20, 2);
        // It has the same track number and the same 4 to 6 s as the landing place but belongs to
        // the sound role, so the cut must pass it by.
        const Uuid otherRole = f.clip(media, TimelineMediaRole::audio, 0, 4, 2);
        const auto clips = linkedMove(f.project, dragged, 4, 0);
        int remaining = 0;
        for (const TimelineClip& clip : clips)
            remaining += clip.track == 0 && clip.mediaRole == TimelineMediaRole::video && clip.id != dragged;
        EXPECT_EQ(remaining, c.pieces);
        EXPECT_NE(findClip(clips, otherRole), nullptr);
        EXPECT_EQ(findClip(clips, dragged)->start, 4);
        // The clip ran from 2 to 8 s with its source from 10 s. The left piece keeps the
        // identifier, the link and 2 s; the right one begins at 6 s, 4 s into the clip, hence
        // source 10 + 4 = 14.
        if (c.pieces == 2) {
            const TimelineClip* left = findClip(clips, under);
            ASSERT_NE(left, nullptr);
            EXPECT_DOUBLE_EQ(left->duration, 2);
            EXPECT_EQ(left->linkID, link);
            const TimelineClip& right = clips[1];  // the pieces replace the clip in place
            EXPECT_NE(right.id, under);
            EXPECT_DOUBLE_EQ(right.start, 6);
            EXPECT_DOUBLE_EQ(right.sourceIn, 14);
            EXPECT_EQ(right.linkID, std::nullopt);
            ASSERT_FALSE(right.keyframes.empty());
            // The right piece is a new clip, so its keyframes need identifiers of their own;
            // otherwise two clips would hold keyframes that can't be told apart.
            EXPECT_NE(right.keyframes[0].id, findClip(f.project.clips, under)->keyframes[0].id);
        }
    }
}

TEST(LinkedMove, MovesTheGroupInTimeAndOnlyItsRoleAcrossTracks) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 3, 2, 0, link);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 1, 4, 0, link);
    const Uuid pictureBelow = f.clip(media, TimelineMediaRole::video, 2, 0, 10);
    const Uuid soundBeside = f.clip(media, TimelineMediaRole::audio, 0, 6, 4);
    // Moving the picture from 3 to 0 s would push the sound from 1 to -2 s. The whole group
    // therefore moves by only -1, which puts the sound at 0 and the picture at 2 and keeps them in
    // step.
    const auto clips = linkedMove(f.project, picture, 0, 2);
    EXPECT_EQ(findClip(clips, picture)->start, 2);
    EXPECT_EQ(findClip(clips, picture)->track, 2);
    EXPECT_EQ(findClip(clips, sound)->start, 0);
    EXPECT_EQ(findClip(clips, sound)->track, 0);
    // The picture now covers 2 to 4 s of track 2, and the left piece of the 10 s clip there keeps
    // its identifier with 2 s.
    EXPECT_DOUBLE_EQ(findClip(clips, pictureBelow)->duration, 2);
    EXPECT_EQ(findClip(clips, soundBeside)->start, 6);
    EXPECT_EQ(refusal([&] { linkedMove(f.project, picture, 3, 16); }), kTrackRangeMessage);
    // An unknown clip is no error: the list comes back unchanged, whereas a track out of range is
    // refused.
    EXPECT_EQ(linkedMove(f.project, Uuid::random(), 3, 1), f.project.clips);
}

TEST(LinkedMove, DuplicatesTheGroupOnTopOfItselfWithANewLink) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid picture = f.clip(media, TimelineMediaRole::video, 0, 3, 2, 0, link);
    f.clip(media, TimelineMediaRole::audio, 0, 3, 2, 0, link);
    const Uuid loose = f.clip(media, TimelineMediaRole::video, 1, 0, 1);
    f.edit(picture).keyframes = {MotionKeyframe{}};

    const auto pair = linkedDuplicate(f.project, picture);
    ASSERT_TRUE(pair);
    const auto& [project, copyID] = *pair;
    ASSERT_EQ(project.clips.size(), 5u);
    // The copies are appended after the three existing clips in group order, picture at index 3
    // and sound at 4. They share one new link, so moving a copy does not drag the originals along.
    const TimelineClip& copy = project.clips[3];
    EXPECT_EQ(copy.id, copyID);
    EXPECT_EQ(copy.start, 3);
    EXPECT_NE(copy.linkID, link);
    EXPECT_EQ(project.clips[4].linkID, copy.linkID);
    EXPECT_NE(copy.keyframes[0].id, f.project.clips[0].keyframes[0].id);
    // A clip without a link gets a copy without one, not a new link with a single member.
    EXPECT_EQ(linkedDuplicate(f.project, loose)->first.clips[3].linkID, std::nullopt);
    EXPECT_FALSE(linkedDuplicate(f.project, Uuid::random()));
}

}  // namespace
}  // namespace kavri
