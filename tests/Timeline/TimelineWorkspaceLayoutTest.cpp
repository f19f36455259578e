/*
 * Checks how a length is shared between the timeline and the content, first with the timeline at
 * the bottom and then at the side. The cases pass a total and a stored wish, and expect the wish
 * held within limits worked out from that total. In both layouts 8 points go to neither part, and
 * a wish that is not a finite number becomes the timeline's minimum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Timeline/TimelineWorkspaceLayout.hpp"

namespace kavri {
namespace {

using namespace TimelineWorkspaceLayout;

TEST(TimelineWorkspaceLayout, ABottomTimelineGetsItsHeightWithinTheContentsMinimum) {
    const double nan = std::nan("");
    struct Case {
        double height, stored;
        bool scopes;
        double timeline, content, minimum, maximum;
        const char* why;
    };
    // A height of 900 leaves 892 to share, so the maximum is 892 - 220 = 672, or 892 - 448 = 444
    // with the scopes.
    for (const Case& c : {Case{900, 300, false, 300, 592, 180, 672, "as stored"},
                          Case{900, 1000, false, 672, 220, 180, 672, "the content keeps 220"},
                          Case{900, nan, false, 180, 712, 180, 672, "unusable: the minimum"},
                          Case{900, 100, false, 180, 712, 180, 672, "below the minimum"},
                          Case{900, 300, true, 300, 592, 180, 444, "the scopes want 448"},
                          Case{5, 300, false, 0, 0, 0, 0, "too small for anything"}}) {
        SCOPED_TRACE(c.why);
        Bottom b = bottom(c.height, c.stored, c.scopes);
        EXPECT_NEAR(b.timelineHeight, c.timeline, 1e-9);
        EXPECT_NEAR(b.contentHeight, c.content, 1e-9);
        EXPECT_NEAR(b.minimumTimelineHeight, c.minimum, 1e-9);
        EXPECT_NEAR(b.maximumTimelineHeight, c.maximum, 1e-9);
    }
    // 500 leaves 492, short of 180 + 448 = 628, so both minimums shrink by 492 / 628.
    Bottom shrunk = bottom(500, 300, true);
    EXPECT_NEAR(shrunk.minimumTimelineHeight, 180 * 492.0 / 628, 1e-9);
    EXPECT_NEAR(shrunk.timelineHeight, 141.019, 1e-3);
    EXPECT_NEAR(shrunk.contentHeight, 350.981, 1e-3);

    // A content that needs more than its usual minimum (a monitor's rows around its picture)
    // keeps it, and below that it shrinks in proportion with the timeline as before.
    Bottom needy = bottom(819, 340, true, 534);
    // 819 leaves 811, and 811 - 534 = 277 caps the stored 340.
    EXPECT_NEAR(needy.contentHeight, 534, 1e-9);
    EXPECT_NEAR(needy.timelineHeight, 277, 1e-9);
    EXPECT_NEAR(needy.maximumTimelineHeight, 277, 1e-9);
    EXPECT_NEAR(needy.minimumTimelineHeight, 180, 1e-9);
    Bottom less = bottom(819, 340, true, 300);
    EXPECT_NEAR(less.timelineHeight, 340, 1e-9) << "a smaller wish leaves the 448";
    Bottom squeezed = bottom(500, 300, true, 534);
    EXPECT_NEAR(squeezed.minimumTimelineHeight, 180 * 492.0 / 714, 1e-9);
    EXPECT_NEAR(squeezed.contentHeight, 534 * 492.0 / 714, 1e-9);
}

TEST(TimelineWorkspaceLayout, ASideTimelineKeeps320PointsEitherWay) {
    struct Case {
        double width, stored, expected;
    };
    // The upper limit is width - 8 - 320: 572 for 900. For 600 it would be 272, and the timeline's
    // own 320 wins.
    for (const Case& c : {Case{1400, 500, 500}, Case{600, 500, 320}, Case{1400, std::numeric_limits<double>::infinity(), 320},
                          Case{1400, 100, 320}, Case{900, 700, 572}}) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(sideWidth(c.width, c.stored), c.expected);
    }
}

}  // namespace
}  // namespace kavri
