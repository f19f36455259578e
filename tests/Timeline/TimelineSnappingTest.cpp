/*
 * Checks which times a dragged edge may snap to and when a snap is accepted. candidates gathers
 * the target times, alternatives keeps those near enough on screen and sorts them, and snappedStep
 * applies an edit step and reports a guide only if the edge really lands on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Timeline/TimelineSnapping.hpp"
#include "TimelineFixtures.hpp"

namespace kavri {
namespace {

namespace Snap = TimelineSnapping;

TEST(TimelineSnapping, TheSettingIsOnUntilStoredOff) {
    // Nothing is stored yet, so the first read shows the default. The toggle has to write false,
    // since an absent value means on.
    MemoryUserDefaults defaults;
    EXPECT_TRUE(Snap::isEnabled(defaults));
    Snap::toggle(defaults);
    EXPECT_EQ(defaults.get<bool>(Snap::kSettingKey), false);
    EXPECT_FALSE(Snap::isEnabled(defaults));
}

TEST(TimelineSnapping, TargetsAreZeroThePlayheadAndOtherClipEdges) {
    TimelineFixture f;
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid link = Uuid::random();
    const Uuid dragged = f.clip(media, TimelineMediaRole::video, 0, 10, 2, 0, link);
    const Uuid partner = f.clip(media, TimelineMediaRole::audio, 0, 10, 3, 0, link);
    f.clip(media, TimelineMediaRole::video, 1, 1, 3);
    f.clip(media, TimelineMediaRole::video, 2, 4, 1);
    // The dragged clips' own edges 10, 12 and 13 are left out. The time 4 ends one clip and starts
    // the next but is listed once. A negative or NaN playhead adds nothing.
    EXPECT_EQ(Snap::candidates(f.project, {dragged, partner}, 7), (std::vector<double>{0, 1, 4, 5, 7}));
    EXPECT_EQ(Snap::candidates(f.project, {dragged, partner}, -2), (std::vector<double>{0, 1, 4, 5}));
    EXPECT_EQ(Snap::candidates(f.project, {dragged, partner}, std::nan("")), (std::vector<double>{0, 1, 4, 5}));
}

TEST(TimelineSnapping, AlternativesWithinEightPointsNearestFirst) {
    // At 64 points per second 8 points are exactly 0.125 s; the third target lies 8.0001 points away.
    const auto within = Snap::alternatives({0}, {1.0, 1.125, 1.125 + 0.0001 / 64}, 1.0, 64);
    ASSERT_EQ(within.size(), 2u);
    EXPECT_EQ(within[0].guide, 1.0);
    EXPECT_NEAR(within[1].distance, 8, 1e-9);
    // Targets 3 and 3.0000005 points away are equally near: the smaller time wins.
    const auto tie = Snap::alternatives({0}, {2.0 - 0.03, 2.03 + 0.000000005}, 2.0, 100);
    ASSERT_EQ(tie.size(), 2u);
    EXPECT_DOUBLE_EQ(tie[0].guide, 1.97);
    // Offsets of the group: any edge may land; a value before 0 is never offered.
    const auto offsets = Snap::alternatives({0, 2}, {5}, 3.0625, 64);
    ASSERT_EQ(offsets.size(), 1u);
    // With offsets 0 and 2 the group's second edge can reach 5 if the group starts at 5 - 2 = 3,
    // which is 0.0625 s or 4 points away. Offset 0 would need a start of 5, far outside the 8
    // points.
    EXPECT_EQ(offsets[0], (Snap::Candidate{3, 5, 4}));
    EXPECT_TRUE(Snap::alternatives({0}, {0}, 0.01, 0).empty());
    EXPECT_TRUE(Snap::alternatives({0}, {0}, std::nan(""), 100).empty());
    EXPECT_TRUE(Snap::alternatives({0}, {0.05}, 0.02, 100).size() == 1);
    EXPECT_TRUE(Snap::alternatives({-1}, {0.5}, 1.5, 100).size() == 1);
    // The target is hit exactly, but the value would be 0.5 - 1 = -0.5, so it is dropped for being
    // before 0.
    EXPECT_TRUE(Snap::alternatives({1}, {0.5}, -0.5, 100).empty());
}

TEST(TimelineSnapping, AnEdgeSnapsOnlyWhereTheEditReallyLands) {
    TimelineFixture f(25);
    const Uuid shortMedia = f.asset(MediaKind::video, 6);
    const Uuid media = f.asset(MediaKind::video, 60);
    const Uuid clip = f.clip(shortMedia, TimelineMediaRole::video, 0, 0, 5, 0);  // 1 s of tail
    f.clip(media, TimelineMediaRole::video, 1, 5.52, 1);                          // 5.52 within the tail
    f.clip(media, TimelineMediaRole::video, 2, 7, 1);                             // 7 beyond the tail
    const TimelineEditSession trim(f.project, clip, TimelineEditOperation::trim(TimelineClipEdge::end), 0,
                                   TimelineEditTimingPolicy::frames);
    const auto snapped = Snap::snappedStep(trim, 0.48, 50, 0, true);  // 5.48 proposed, 2 points from 5.52
    EXPECT_EQ(snapped.guide, 5.52);
    EXPECT_NEAR(findClip(snapped.result.clips, clip)->duration, 5.52, 1e-9);
    // 7 is only 0.04 s or 2 points from the proposed 6.96, yet the source ends at 6. The edit
    // stops there, and showing a guide at 7 would promise a place the edge did not reach.
    const auto clamped = Snap::snappedStep(trim, 1.96, 50, 0, true);  // 6.96 proposed, 7 out of reach of the source
    EXPECT_EQ(clamped.guide, std::nullopt);
    EXPECT_NEAR(findClip(clamped.result.clips, clip)->duration, 6, 1e-9);
    EXPECT_EQ(Snap::snappedStep(trim, 0.48, 50, 0, false).guide, std::nullopt);
    // The same step that snapped the trim gives no guide for a ripple, even with snapping switched
    // on.
    const TimelineEditSession ripple(f.project, clip, TimelineEditOperation::ripple(TimelineClipEdge::end), 0,
                                     TimelineEditTimingPolicy::frames);
    EXPECT_EQ(Snap::snappedStep(ripple, 0.48, 50, 0, true).guide, std::nullopt);
}

}  // namespace
}  // namespace kavri
