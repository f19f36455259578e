/*
 * Builds small projects in memory and checks how empty stretches on a track are found and then
 * closed. The first test looks gaps up with timelineGap; the second passes such a gap to
 * clipsAfterGapDeletion, which either returns the clip list after the move or throws a StudioError
 * whose text is compared. A gap is a snapshot, so it must still match the project when it is used
 * for closing.
 */
#include <gtest/gtest.h>

#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineGaps.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

constexpr TimelineTrackKey kV1{TimelineMediaRole::video, 0};

TEST(TimelineGaps, FindsTheEmptyStretchAroundATime) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid first = f.clip(media, TimelineMediaRole::video, 0, 0, 2);
    const Uuid second = f.clip(media, TimelineMediaRole::video, 0, 5, 2);
    f.clip(media, TimelineMediaRole::audio, 0, 2, 3);  // the other role's lane does not fill the gap
    struct Case {
        double x;
        bool found;
    };
    // The video clips cover 0 to 2 and 5 to 7, so the gap includes its start, 2, but not its end,
    // 5. Time 8 lies past the last clip, where no later clip bounds a gap.
    for (const Case& c : {Case{3, true}, Case{2, true}, Case{1, false}, Case{5, false}, Case{8, false},
                          Case{-1, false}, Case{std::nan(""), false}}) {
        SCOPED_TRACE(c.x);
        const auto gap = timelineGap(f.project, kV1, c.x);
        ASSERT_EQ(gap.has_value(), c.found);
        if (!gap) continue;
        EXPECT_EQ(*gap, (TimelineGap{kV1, 2, 5, first, second}));
    }
    EXPECT_FALSE(timelineGap(f.project, TimelineTrackKey{TimelineMediaRole::video, 16}, 3));

    TimelineFixture g;
    const Uuid m = g.asset(MediaKind::video, 60);
    const Uuid late = g.clip(m, TimelineMediaRole::video, 0, 4, 2);
    EXPECT_EQ(timelineGap(g.project, kV1, 1), (TimelineGap{kV1, 0, 4, std::nullopt, late}));
    // The clip at 4 ends at 6, which leaves half a microsecond before this one.
    g.clip(m, TimelineMediaRole::video, 0, 6.0000005, 2);
    EXPECT_FALSE(timelineGap(g.project, kV1, 6.0000001)) << "not longer than a microsecond";
    g.clip(m, TimelineMediaRole::video, 0, 20, 1);
    EXPECT_TRUE(timelineGap(g.project, kV1, 15));
    // The emptied clip sits at 4, far from time 15, yet the lookup now fails there too.
    g.edit(late).duration = 0;
    EXPECT_FALSE(timelineGap(g.project, kV1, 15)) << "a clip of no length voids the lane's gaps";
}

TEST(TimelineGaps, ClosingAGapMovesEveryTrackOrRefuses) {
    struct Case {
        const char* name;
        double soundStart, soundDuration;
        bool splitLink;
        const char* message;
    };
    // The gap runs from 2 to 5. Sound over 1 to 2 only touches it, while 1 to 6 covers it. In the
    // linked case one partner lies before the gap and the other after it, so closing would shift
    // just one of them.
    const Case cases[] = {
        {"closes", 1, 1, false, ""},
        {"a clip on A1 overlaps", 1, 5, false, "A1 클립이 빈 구간과 겹칩니다. 겹치는 구간을 먼저 편집하세요."},
        {"a link spans the gap", 1, 1, true, kGapLinkSpansMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimelineFixture f;
        const Uuid media = f.asset(MediaKind::video, 60);
        const Uuid link = Uuid::random();
        f.clip(media, TimelineMediaRole::video, 0, 0, 2);
        const Uuid after = f.clip(media, TimelineMediaRole::video, 0, 5, 2, 0, c.splitLink ? std::optional(link) : std::nullopt);
        const Uuid sound = f.clip(media, TimelineMediaRole::audio, 0, c.soundStart, c.soundDuration, 0,
                                  c.splitLink ? std::optional(link) : std::nullopt);
        const Uuid other = f.clip(media, TimelineMediaRole::audio, 1, 6, 2);
        const TimelineGap gap = *timelineGap(f.project, kV1, 3);
        if (*c.message) {
            EXPECT_EQ(refusal([&] { clipsAfterGapDeletion(f.project, gap); }), c.message);
            continue;
        }
        const auto clips = clipsAfterGapDeletion(f.project, gap);
        // Closing takes out 3 seconds: 5 becomes 2 and, on another track, 6 becomes 3, while the
        // sound before the gap stays put.
        EXPECT_EQ(findClip(clips, after)->start, 2);
        EXPECT_EQ(findClip(clips, other)->start, 3);
        EXPECT_EQ(findClip(clips, sound)->start, 1);
    }
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    f.clip(media, TimelineMediaRole::video, 0, 5, 2);
    TimelineGap moved = *timelineGap(f.project, kV1, 3);
    // The project's gap still ends at 5, so this altered copy no longer matches it.
    moved.end = 4;
    EXPECT_EQ(refusal([&] { clipsAfterGapDeletion(f.project, moved); }), kGapChangedMessage);
}

}  // namespace
}  // namespace kavri
