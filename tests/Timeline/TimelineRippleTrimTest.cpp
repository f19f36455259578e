/*
 * Checks the edit that removes the stretch between the playhead and the next or previous edit
 * point of a reference clip and closes the gap on every track. compute chooses the reference from
 * the selection or the clips under the playhead, finds the stretch, and returns a separate clip
 * list, or nothing when there is no stretch. The tests therefore look clips up by id in the result
 * and compare them with the project.
 */
#include <gtest/gtest.h>

#include "Timeline/TimelineRippleTrim.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

using Direction = TimelineRippleDirection;

// V1: 0–4 and 4–8; V2: a clip straddling 1–6 and a clip inside 2.5–3; A1: a later clip at 9.
struct Sequence {
    // The numbers after the track are start, duration and source in point. Tracks count from 0,
    // and inside sits on video track 2. The declaration order is also the order in project.clips,
    // which the lookup of clips[3] below depends on.
    TimelineFixture f{25};
    Uuid media = f.asset(MediaKind::video, 60);
    Uuid first = f.clip(media, TimelineMediaRole::video, 0, 0, 4, 10);
    Uuid second = f.clip(media, TimelineMediaRole::video, 0, 4, 4, 10);
    Uuid straddling = f.clip(media, TimelineMediaRole::video, 1, 1, 5, 0);
    Uuid inside = f.clip(media, TimelineMediaRole::video, 2, 2.5, 0.5, 0);
    Uuid later = f.clip(media, TimelineMediaRole::audio, 0, 9, 1, 0);
};

TEST(TimelineRippleTrim, RemovesTheStretchToTheNextEditPointOnEveryTrack) {
    Sequence s;
    // One keyframe is enough to see that the split-off tail gets a keyframe id of its own.
    s.f.edit(s.straddling).keyframes = {MotionKeyframe{}};
    const auto result = TimelineRippleResult::compute(s.f.project, s.first, Direction::next, 2);
    ASSERT_TRUE(result);
    // first ends at 4, so 2 to 4 goes: first keeps 0 to 2, second and later move 2 s earlier, and
    // inside, 2.5 to 3, vanishes whole.
    EXPECT_EQ(result->removedLower, 2);
    EXPECT_EQ(result->removedUpper, 4);
    EXPECT_EQ(result->targetTrack, 0);
    EXPECT_EQ(result->selectedClipID, s.first);
    EXPECT_EQ(findClip(result->clips, s.first)->duration, 2);
    EXPECT_EQ(findClip(result->clips, s.second)->start, 2);
    EXPECT_EQ(findClip(result->clips, s.inside), nullptr);
    EXPECT_EQ(findClip(result->clips, s.later)->start, 7);
    EXPECT_EQ(findClip(result->clips, s.straddling)->duration, 1);
    // straddling, 1 to 6, is split. The head 1 to 2 keeps the id at index 2, and the tail 4 to 6
    // follows it in the list and moves to 2. Its in point is 0 + (4 - 1) = 3.
    const TimelineClip& tail = result->clips[3];
    EXPECT_NE(tail.id, s.straddling);
    EXPECT_EQ(tail.start, 2);
    EXPECT_EQ(tail.duration, 2);
    EXPECT_EQ(tail.sourceIn, 3);
    EXPECT_NE(tail.keyframes[0].id, findClip(s.f.project.clips, s.straddling)->keyframes[0].id);
}

TEST(TimelineRippleTrim, FindsEditPointsInEachDirectionOrNothing) {
    struct Case {
        const char* name;
        Direction direction;
        double time;
        double lower, upper;  // upper 0 when nothing is removed
    };
    // second covers 6 as well, but going back from 6 gives 1 to 6: in that direction a clip ending
    // at the playhead still counts as under it.
    const Case cases[] = {
        // Without a selection the picture on the highest track under the playhead, V2's 1–6, is
        // the reference: its edit points are 0, 1 and 6.
        {"next from inside the reference", Direction::next, 4, 4, 6},
        {"previous from inside the reference", Direction::previous, 4, 1, 4},
        {"previous at 0", Direction::previous, 0, 0, 0},
        {"next after the last edit point", Direction::next, 10, 0, 0},
        {"previous from an edit point", Direction::previous, 6, 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sequence s;
        const auto result = TimelineRippleResult::compute(s.f.project, std::nullopt, c.direction, c.time);
        if (c.time == 4) {
            EXPECT_EQ(result->targetTrack, 1);
        }
        ASSERT_EQ(result.has_value(), c.upper != 0);
        if (!result) continue;
        EXPECT_EQ(result->removedLower, c.lower);
        EXPECT_EQ(result->removedUpper, c.upper);
    }
}

TEST(TimelineRippleTrim, PrefersOrdinaryPicturesOnTheHighestTrackAsTheReference) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, 0, 10);
    const Uuid title = f.clip(media, TimelineMediaRole::video, 3, 0, 10);
    f.edit(title).isTitle = true;
    const Uuid low = f.clip(media, TimelineMediaRole::video, 0, 0, 10);
    const Uuid high = f.clip(media, TimelineMediaRole::video, 1, 0, 10);
    // title is on the highest track yet loses, because priority is compared before the track and
    // the lower number wins.
    EXPECT_EQ(TimelineRippleResult::referenceClip(f.project, std::nullopt, Direction::next, 2)->id, high);
    EXPECT_EQ(TimelineRippleResult::referenceClip(f.project, low, Direction::next, 2)->id, low) << "selected and covering";
    f.edit(high).isEnabled = false;
    EXPECT_EQ(TimelineRippleResult::referenceClip(f.project, std::nullopt, Direction::next, 2)->id, low);
    EXPECT_EQ(TimelineRippleResult::referencePriority(*findClip(f.project.clips, sound), f.project), 2);
    EXPECT_EQ(TimelineRippleResult::referencePriority(*findClip(f.project.clips, title), f.project), 1);
    // In the audio workspace sound comes before pictures, although low is still enabled and covers
    // the time.
    f.project.workspace = Workspace::audio;
    EXPECT_EQ(TimelineRippleResult::referenceClip(f.project, std::nullopt, Direction::next, 2)->id, sound);
}

TEST(TimelineRippleTrim, SnapsNearbyClipsToTheStretchStartAndRenewsDividedLinks) {
    TimelineFixture f(25);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid cut = f.clip(media, TimelineMediaRole::video, 0, 0, 6, 0, link);
    const Uuid partner = f.clip(media, TimelineMediaRole::audio, 0, 0, 6, 0, link);
    f.clip(media, TimelineMediaRole::video, 0, 6, 2);
    // Half a frame at 25 fps is 0.02 s. The stretch 2 to 6 is 4 s long, so 6.01 would land on 2.01
    // and is pulled to 2, while 6.03 lands on 2.03.
    const Uuid near = f.clip(media, TimelineMediaRole::video, 1, 6.01, 1);  // within half a frame of 6
    const Uuid far = f.clip(media, TimelineMediaRole::video, 2, 6.03, 1);
    const Uuid divided = Uuid::random();
    // stays lies before the stretch and moves after it, so they drift apart and the moved clip
    // gets a new link. cut and partner are trimmed alike and keep theirs.
    const Uuid stays = f.clip(media, TimelineMediaRole::audio, 1, 0, 1, 0, divided);
    const Uuid moves = f.clip(media, TimelineMediaRole::audio, 2, 7, 1, 0, divided);
    const auto result = TimelineRippleResult::compute(f.project, cut, Direction::next, 2);
    ASSERT_TRUE(result);
    EXPECT_EQ(findClip(result->clips, near)->start, 2);
    EXPECT_NEAR(findClip(result->clips, far)->start, 2.03, 1e-9);
    EXPECT_EQ(findClip(result->clips, stays)->linkID, divided);
    EXPECT_NE(findClip(result->clips, moves)->linkID, divided);
    EXPECT_EQ(findClip(result->clips, cut)->linkID, link);
    EXPECT_EQ(findClip(result->clips, partner)->linkID, link);
    EXPECT_EQ(findClip(result->clips, cut)->duration, 2);
}

}  // namespace
}  // namespace kavri
