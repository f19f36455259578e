/*
 * Checks the conversion between clip seconds, counted from the clip's left edge, and the source
 * clock on which effect ranges are stored. A clock second is the clock's start plus the rate times
 * the clip second. The tests read that clock from a clip, view stored ranges in clip seconds, and
 * turn an edge typed in clip seconds back into a stored range. A clip without a usable clock gives
 * an empty optional.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Timeline/EffectClipClock.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

using Edge = EffectRangeEdge;

// A 5 s clip whose clock starts at `clockStart` and runs at `rate`, at `fps`.
EffectClipClock clockOf(double clockStart, double rate, int fps, double duration = 5) {
    TimelineFixture f(fps);
    const Uuid media = f.asset(MediaKind::video, 600);
    // The clip sits at 3 s on the timeline, and that 3 appears in none of the expected values: the
    // clock does not depend on where the clip is placed.
    const Uuid id = f.clip(media, TimelineMediaRole::video, 0, 3, duration, clockStart);
    if (rate != 1) f.edit(id).playbackRate = rate;
    std::optional<EffectClipClock> clock = effectClipClock(*findClip(f.project.clips, id), f.project);
    EXPECT_TRUE(clock.has_value());
    // Falls back to a default clock, so a missing one is reported as a failed check instead of
    // reading an empty optional.
    return clock.value_or(EffectClipClock{});
}

TEST(EffectClipClock, ReadsTheClipsSourceClockAndItsFrameStep) {
    const EffectClipClock c = clockOf(12, 2, 25);
    // The frame step is 1 / 25 = 0.04 in clip seconds, not scaled by the rate of 2. The clock's
    // end is 12 + 2 × 5 = 22.
    EXPECT_EQ(c, (EffectClipClock{12, 2, 5, 0.04}));
    EXPECT_DOUBLE_EQ(c.clockEnd(), 22);
    EXPECT_DOUBLE_EQ(clockOf(0, 1, 0).frameStep, 1) << "a frame rate below 2 counts as 1";
    EXPECT_DOUBLE_EQ(clockOf(0, 1, 1, 0.5).frameStep, 0.5) << "never more than the clip";

    TimelineFixture f(30);
    const Uuid media = f.asset(MediaKind::video, 600);
    // This clock would run from 999999 to 1000004.
    const Uuid id = f.clip(media, TimelineMediaRole::video, 0, 0, 5, 999999);
    EXPECT_FALSE(effectClipClock(*findClip(f.project.clips, id), f.project)) << "past the clock's limit";
    // Put back to 0 so that the zero length is the one cause of the next refusal.
    f.edit(id).sourceIn = 0;
    f.edit(id).duration = 0;
    EXPECT_FALSE(effectClipClock(*findClip(f.project.clips, id), f.project));
}

TEST(EffectClipClock, ClipLocalViewClampsToTheClipAndOverlapNeedsSharedTime) {
    const EffectClipClock c = clockOf(12, 2, 25);
    // Clock seconds 15 to 18 become (15 − 12) / 2 = 1.5 and (18 − 12) / 2 = 3. A range wholly
    // after the clip collapses to its end, 5 to 5. No range and a reversed one both show the whole
    // clip, yet neither counts as overlapping below.
    EXPECT_EQ(clipLocalRange(std::nullopt, c), (EffectClipLocalRange{0, 5}));
    EXPECT_EQ(clipLocalRange(EffectTimeRange{12, 22}, c), (EffectClipLocalRange{0, 5}));
    EXPECT_EQ(clipLocalRange(EffectTimeRange{15, 18}, c), (EffectClipLocalRange{1.5, 3}));
    EXPECT_EQ(clipLocalRange(EffectTimeRange{2, 40}, c), (EffectClipLocalRange{0, 5}));
    EXPECT_EQ(clipLocalRange(EffectTimeRange{30, 40}, c), (EffectClipLocalRange{5, 5}));
    EXPECT_EQ(clipLocalRange(EffectTimeRange{5, 3}, c), (EffectClipLocalRange{0, 5})) << "an invalid range shows the whole clip";
    EXPECT_TRUE(rangeOverlapsClip(EffectTimeRange{15, 18}, c));
    EXPECT_FALSE(rangeOverlapsClip(EffectTimeRange{22, 30}, c)) << "starts where the clip's clock ends";
    EXPECT_FALSE(rangeOverlapsClip(EffectTimeRange{2, 12}, c)) << "ends where it starts";
    EXPECT_FALSE(rangeOverlapsClip(EffectTimeRange{5, 3}, c));
    EXPECT_FALSE(rangeOverlapsClip(std::nullopt, c));
}

// Edges typed in clip seconds of a 5 s clip at 25 fps on a clock starting at 0 with rate 1.
TEST(EffectClipClock, EditedEdgesKeepAFrameBetweenThemAndStayOnTheClip) {
    const EffectClipClock c = clockOf(0, 1, 25);
    struct Case { EffectTimeRange range; Edge edge; double value; std::optional<EffectTimeRange> result; const char* why; };
    // With a step of 0.04, a start pushed past the end at 3 stops at 2.96, and an end pulled
    // before the start at 1 stops at 1.04. In the row from 4.99 to 5 the end is edited but has no
    // room to move, so the start gives way to 4.96.
    const Case cases[] = {
        {{0, 3}, Edge::start, 4, EffectTimeRange{2.96, 3}, "a start past the end stops a frame before it"},
        {{1, 2}, Edge::end, 4, EffectTimeRange{1, 4}, "an end inside the clip"},
        {{1, 2}, Edge::start, -2, EffectTimeRange{0, 2}, "a negative start means the clip's start"},
        {{1, 2}, Edge::end, 99, EffectTimeRange{1, 5}, "an end past the clip stops at its end"},
        {{1, 2}, Edge::end, 0, EffectTimeRange{1, 1.04}, "an end before the start keeps a frame"},
        {{4.99, 5}, Edge::end, 5, EffectTimeRange{4.96, 5}, "a start in the last frame is pulled back"},
        {{1, 2}, Edge::start, std::numeric_limits<double>::quiet_NaN(), std::nullopt, "no number"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        const std::optional<EffectTimeRange> got = editedRange(k.range, k.edge, k.value, c);
        ASSERT_EQ(got.has_value(), k.result.has_value());
        if (!got) continue;
        EXPECT_NEAR(got->start, k.result->start, 1e-9);
        EXPECT_NEAR(got->end, k.result->end, 1e-9);
    }
    // On a clock of rate 2 from 12 s the clip seconds are converted back.
    const std::optional<EffectTimeRange> scaled = editedRange({12, 22}, Edge::start, 1.5, clockOf(12, 2, 25));
    ASSERT_TRUE(scaled);
    EXPECT_NEAR(scaled->start, 15, 1e-9);
    EXPECT_NEAR(scaled->end, 22, 1e-9);
}

}  // namespace
}  // namespace kavri
