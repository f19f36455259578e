/*
 * Checks the arithmetic that divides a workspace window between its content, the docks at its
 * sides and bottom, and the right-hand adjustments group. Minimum sizes come first, then the
 * functions that turn a window size and a stored size into shown sizes plus the lower and upper
 * limits for a divider. The last test covers the way back, where a dragged divider writes its size
 * into the layout. Stored sizes are limited here by the room available, while the fixed ranges are
 * applied by normalisation.
 */
#include "Workspace/CreativePanelWorkspaceLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavri {
namespace {

namespace L = CreativePanelWorkspaceLayout;
using P = TimelinePlacement;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so an ordinary clamp can pass it straight through. The cases
// that use it require a usable size all the same.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CreativePanelWorkspaceLayout, TheContentKeepsRoomForTheTimelineAndTheScopes) {
    struct Case { Workspace workspace; P timeline; bool scopes; double width, height; const char* why; };
    // The scopes add 228 to the height whatever the workspace: 220 + 228 = 448 in audio and 300 +
    // 228 = 528 in raw. A timeline matters only outside the photo workspaces, where one below adds
    // 188 to the height and one at a side widens 320 to 646.
    for (const Case& c : {Case{Workspace::video, P::bottom, false, 320, 408, "timeline below"},
                          Case{Workspace::video, P::left, false, 646, 220, "timeline at a side"},
                          Case{Workspace::audio, P::right, true, 646, 448, "scopes add 228"},
                          Case{Workspace::motion, P::floating, false, 320, 220, "timeline in its window"},
                          Case{Workspace::image, P::left, false, 320, 300, "no timeline in the photo workspaces"},
                          Case{Workspace::raw, P::bottom, true, 320, 528, "scopes over a photo"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(L::contentMinimumWidth(c.workspace, c.timeline), c.width);
        EXPECT_EQ(L::contentMinimumHeight(c.workspace, c.timeline, c.scopes), c.height);
    }
    EXPECT_EQ(L::minimumWidth(320, false, false), 320) << "no dock: the content alone";
    EXPECT_EQ(L::minimumWidth(320, false, true), 628) << "a right column adds 300 and its divider";
    // Each column adds its own minimum and a divider of 8: 280 + 8 on the left and 300 + 8 on the
    // right.
    EXPECT_EQ(L::minimumWidth(646, true, true), 646 + 288 + 308);
}

TEST(CreativePanelWorkspaceLayout, SideDocksGiveWayToTheContentDownToTheirMinimums) {
    CreativePanelLayout layout;  // left 300, right 330
    struct Case { double width; bool left, right; double leftWidth, rightWidth, leftUpper, rightUpper; const char* why; };
    // A dock's upper limit is the window less the content, the other dock and the dividers. At
    // 1000 the left gets 1000 - 320 - 330 - 16 = 334. At 900 the same sum gives 234, below the
    // left minimum, so 280 holds and the content has to give up room. With one dock only one
    // divider counts: 700 - 320 - 8 = 372.
    for (const Case& c : {Case{1600, true, true, 300, 330, 1600 - 320 - 346, 1600 - 320 - 316, "room for both"},
                          Case{1000, true, true, 300, 330, 334, 364, "the stored widths fit"},
                          Case{900, true, true, 280, 300, 280, 300, "too narrow: the minimums hold"},
                          Case{700, false, true, 0, 330, 0, 372, "right alone reserves one divider"},
                          Case{700, true, false, 300, 0, 372, 0, "left alone"}}) {
        SCOPED_TRACE(c.why);
        L::Sides s = L::sides(c.width, 320, c.left, c.right, layout);
        EXPECT_DOUBLE_EQ(s.leftWidth, c.leftWidth);
        EXPECT_DOUBLE_EQ(s.rightWidth, c.rightWidth);
        EXPECT_DOUBLE_EQ(s.leftUpper, c.leftUpper);
        EXPECT_DOUBLE_EQ(s.rightUpper, c.rightUpper);
    }
    // A width set above the stored maximum on a wide window is shown as it is.
    layout.leftWidth = 1200;
    // Only the room limits the width here, and 3000 - 320 - 8 = 2672 leaves plenty. The stored
    // maximum of 900 belongs to normalized.
    EXPECT_DOUBLE_EQ(L::sides(3000, 320, true, false, layout).leftWidth, 1200);
}

TEST(CreativePanelWorkspaceLayout, AShortColumnShrinksTheContentAndTheBottomDockTogether) {
    struct Case { double height, contentMinimum, stored; double dock, content, lower, upper; const char* why; };
    // The divider takes 8 first, so 308 leaves 300 for minimums of 220 and 180. Both shrink by 300
    // / 400, to 165 and 135, and the limits meet so that the divider can't move. At 900 there are
    // 892 to share, and the dock may grow to 892 - 220 = 672.
    for (const Case& c : {
             Case{308, 220, 400, 135, 165, 135, 135, "300 of room for 400: both scaled by 0.75"},
             Case{308, 220, kNaN, 135, 165, 135, 135, "a stored size that is not a number shows at the lower bound"},
             Case{900, 220, 240, 240, 652, 180, 672, "room enough: the stored size"},
             Case{900, 220, 50, 180, 712, 180, 672, "never below the dock's minimum"},
             Case{900, 220, kInfinity, 180, 712, 180, 672, "nor infinite"},
             Case{900, 220, 5000, 672, 220, 180, 672, "the content keeps its minimum"},
             Case{-5, 220, 240, 0, 0, 0, 0, "a negative height counts as none"},
             Case{6, 220, 240, 0, 0, 0, 0, "thinner than the divider"},
             Case{100, kNaN, 240, 92, 0, 92, 92, "no usable content minimum: only the dock's counts"}}) {
        SCOPED_TRACE(c.why);
        L::Below b = L::below(c.height, c.contentMinimum, L::kMinimumBottomHeight, c.stored);
        EXPECT_NEAR(b.dockHeight, c.dock, 1e-9);
        EXPECT_NEAR(b.contentHeight, c.content, 1e-9);
        EXPECT_NEAR(b.lower, c.lower, 1e-9);
        EXPECT_NEAR(b.upper, c.upper, 1e-9);
    }
}

TEST(CreativePanelWorkspaceLayout, TheRightColumnSplitKeepsSomeOfBothGroups) {
    struct Case { double height, stored; double dock, group, lower, upper; const char* why; };
    // In the short column the 92 left after the divider are split 42 to 58, giving 38.64 and
    // 53.36; this isn't the ratio of the minimums 160 and 220. In the tall one the dock's upper
    // limit is 992 - 220 = 772. A stored NaN goes to 230 here, whereas in the bottom dock it ends
    // at the lower limit.
    for (const Case& c : {Case{100, 230, 38.64, 53.36, 38.64, 38.64, "a short column: both limits meet"},
                          Case{1000, 230, 230, 762, 160, 772, "the stored height"},
                          Case{1000, 100, 160, 832, 160, 772, "the dock keeps 160"},
                          Case{1000, 900, 772, 220, 160, 772, "the adjustments keep 220"},
                          Case{1000, kNaN, 230, 762, 160, 772, "not a number: the reset height"},
                          Case{4, 230, 0, 0, 0, 0, "no room at all"}}) {
        SCOPED_TRACE(c.why);
        L::RightSplit s = L::rightSplit(c.height, c.stored);
        EXPECT_NEAR(s.dockHeight, c.dock, 1e-9);
        EXPECT_NEAR(s.groupHeight, c.group, 1e-9);
        EXPECT_NEAR(s.lower, c.lower, 1e-9);
        EXPECT_NEAR(s.upper, c.upper, 1e-9);
    }
}

TEST(CreativePanelWorkspaceLayout, ADividerWritesOnlyItsEdgesSizeAndLeavesTheRangesToNormalisation) {
    CreativePanelLayout layout;
    L::setDockSize(layout, P::left, 950);
    L::setDockSize(layout, P::right, 310);
    L::setDockSize(layout, P::bottom, 200);
    // Floating panels have no dock edge, so 999 must not turn up in any of the sizes checked
    // below.
    L::setDockSize(layout, P::floating, 999);
    L::setRightGroupHeight(layout, 40);
    EXPECT_EQ(layout.leftWidth, 950) << "above the stored maximum until normalised";
    EXPECT_EQ(layout.rightWidth, 310);
    EXPECT_EQ(layout.bottomHeight, 200);
    EXPECT_EQ(layout.rightGroupHeight, 40);
    CreativePanelLayout normalized = layout.normalized();
    EXPECT_EQ(normalized.leftWidth, 900);
    EXPECT_EQ(normalized.rightGroupHeight, 160);
    EXPECT_EQ(normalized.panels, CreativePanelLayout().panels) << "floating changes nothing";
}

}  // namespace
}  // namespace kavri
