/*
 * Checks the zoom arithmetic of the timeline: the range of 0.000001 to 8, and the zoom and scroll
 * that a click, a marquee and a pinch lead to. Zoom 1 is 50 points a second, and a new scroll is
 * chosen so that a given time keeps or takes its place in the view.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Timeline/TimelineZoom.hpp"

namespace kavri {
namespace {

TEST(TimelineZoom, StaysWithinItsRangeAndTurnsUnusableValuesIntoOne) {
    EXPECT_DOUBLE_EQ(TimelineZoom::clamped(std::numeric_limits<double>::infinity()), 1);
    EXPECT_DOUBLE_EQ(TimelineZoom::clamped(std::nan("")), 1);
    EXPECT_DOUBLE_EQ(TimelineZoom::clamped(100), 8);
    EXPECT_DOUBLE_EQ(TimelineZoom::clamped(0), 0.000001);
    EXPECT_DOUBLE_EQ(TimelineZoom::contentWidth(1, 10), 632);
}

TEST(TimelineZoom, AClickKeepsTheClickedTimeInPlace) {
    // 2 s at zoom 1 is 100 points; with the view scrolled 40 points it stood 76 points in.
    TimelineZoom::Change in = TimelineZoom::click(1, false, 100, 50, 40);
    EXPECT_DOUBLE_EQ(in.zoom, 2);
    // The clicked time, 100 / 50 = 2 s, lies at 200 points once the zoom is 2, so the scroll
    // becomes 140.
    EXPECT_DOUBLE_EQ(200 - in.scrollX, 100 - 40);
    EXPECT_DOUBLE_EQ(TimelineZoom::click(1, true, 100, 50, 40).zoom, 0.5);
    EXPECT_DOUBLE_EQ(TimelineZoom::click(8, false, 100, 400, 0).zoom, 8) << "never beyond the range";
}

TEST(TimelineZoom, AMarqueeFillsTheVisibleWidthLessTheInsetsInEitherDirection) {
    TimelineZoom::Change forward = TimelineZoom::marquee(100, 300, 50, 832);
    TimelineZoom::Change backward = TimelineZoom::marquee(300, 100, 50, 832);
    EXPECT_EQ(forward, backward);
    // The 832 visible points less 32 of insets leave 800 for the 200 dragged over.
    EXPECT_DOUBLE_EQ(forward.zoom, 800.0 / 200);
    EXPECT_DOUBLE_EQ(forward.scrollX, 2 * 50 * forward.zoom);
    EXPECT_DOUBLE_EQ(TimelineZoom::marquee(-100, 100, 50, 832).scrollX, 0) << "starts no earlier than time 0";
}

TEST(TimelineZoom, APinchZoomsAboutThePointerWithinLimits) {
    EXPECT_FALSE(TimelineZoom::pinch(1, 0, 100, 0).has_value()) << "no change, no scroll";
    EXPECT_FALSE(TimelineZoom::pinch(1, std::nan(""), 100, 0).has_value());
    // A zoom of 0 is refused here, while clamped() raises it to the smallest zoom.
    EXPECT_FALSE(TimelineZoom::pinch(0, 1, 100, 0).has_value());
    auto big = TimelineZoom::pinch(0.001, 100, 100, 0);
    ASSERT_TRUE(big.has_value());
    EXPECT_NEAR(big->zoom, 0.001 * std::exp(4), 1e-12) << "at most e^4 a pinch";
    // e^4 is about 54.6, so here the range limits the result before the pinch limit does.
    EXPECT_DOUBLE_EQ(TimelineZoom::pinch(1, 100, 100, 0)->zoom, 8) << "and never beyond the range";
    auto anchored = TimelineZoom::pinch(2, std::log(2), 216, 600);
    ASSERT_TRUE(anchored.has_value());
    EXPECT_DOUBLE_EQ(anchored->zoom, 4);
    // The time under the pointer: (216 + 600 - 16) / 100 = 8 s, at 200 points a second again 216 in.
    EXPECT_DOUBLE_EQ(8 * 200 + 16 - anchored->scrollX, 216);
}

}  // namespace
}  // namespace kavri
