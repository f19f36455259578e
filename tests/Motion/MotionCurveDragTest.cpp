/*
 * Feeds a drag of a curve's handles with pointer events and checks the curve that comes back. The
 * first update of a press stores the starting range and plot size in origin, and later updates
 * measure their translation from that start. A result pairs the new curve with a flag that is true
 * just for the change that begins the edit; an empty result means the event was refused or changed
 * nothing. Cancelling during a press blocks updates until reset.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Motion/MotionCurveDrag.hpp"

namespace kavri {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// With values from 0 to 1 across this plot, 20 units right add 0.1 to x and 10 units up add 0.1 to
// y. dy grows downwards, so a negative dy raises the handle.
const MotionCurveDrag::Size kPlot{200, 100};

TEST(MotionCurveDrag, MovesTheHandleByTheTranslationSinceThePress) {
    struct Case {
        const char* why;
        int handle;
        double dx, dy;
        MotionTimingCurve expected;
    };
    const MotionTimingCurve start{0.4, 0.2, 0.6, 0.8};
    const std::vector<Case> cases{
        {"right and up moves handle 1", 1, 20, -10, {0.5, 0.3, 0.6, 0.8}},
        {"handle 2 alone", 2, -20, 10, {0.4, 0.2, 0.5, 0.7}},
        {"far left clamps x to 0", 1, -1000, 0, {0, 0.2, 0.6, 0.8}},
        {"far right clamps x to 1", 2, 1000, 0, {0.4, 0.2, 1, 0.8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MotionCurveDrag drag;
        const auto result = drag.update(c.handle, c.dx, c.dy, kPlot, start);
        ASSERT_TRUE(result.has_value());
        EXPECT_NEAR(result->first.x1, c.expected.x1, 1e-12);
        EXPECT_NEAR(result->first.y1, c.expected.y1, 1e-12);
        EXPECT_NEAR(result->first.x2, c.expected.x2, 1e-12);
        EXPECT_NEAR(result->first.y2, c.expected.y2, 1e-12);
        EXPECT_TRUE(result->second) << "the first change begins the edit";
    }
}

TEST(MotionCurveDrag, KeepsTheStartOfTheDragForItsWholeLength) {
    MotionCurveDrag drag;
    const MotionTimingCurve start{0.4, 0.2, 0.6, 0.72};
    ASSERT_FALSE(drag.update(1, 0, 0, kPlot, start)) << "the press changes nothing";
    ASSERT_TRUE(drag.origin.has_value());
    EXPECT_EQ(drag.origin->range, (MotionCurveDrag::Range{0, 1}));

    // Raise y1 above the old maximum: later steps still count from the press, on the press's
    // range and size.
    auto first = drag.update(1, 0, -100, kPlot, start);
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->first.y1, 1.2, 1e-12);
    EXPECT_TRUE(first->second);
    // The new size and the raised curve passed here must not count: 0.2 + 110/100 gives 1.3, while
    // a height of 50 would give 0.2 + 110/50 = 2.4 even on the old range.
    auto second = drag.update(1, 0, -110, {400, 50}, first->first);
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->first.y1, 1.3, 1e-12) << "range 0…1 and height 100 of the press";
    EXPECT_FALSE(second->second) << "only the first change begins";
    EXPECT_FALSE(drag.update(2, 10, 0, kPlot, second->first)) << "the other handle is ignored mid-drag";
    EXPECT_EQ(MotionCurveDrag::valueRange(second->first).upper, second->first.y1);
}

TEST(MotionCurveDrag, RefusesBadEventsAndInvalidOrUnchangedCurves) {
    const MotionTimingCurve start{0.4, 0.2, 0.6, 0.8};
    struct Case {
        const char* why;
        int handle;
        double dx, dy;
        MotionCurveDrag::Size size;
        MotionTimingCurve curve;
    };
    // x is clamped into 0 to 1, but y is not: 200 down would take y1 to 0.2 - 2 = -1.8, and the
    // whole change is refused.
    const std::vector<Case> cases{
        {"no such handle", 3, 10, 10, kPlot, start},
        {"non-finite translation", 1, kNaN, 0, kPlot, start},
        {"empty plot", 1, 10, 0, {0, 100}, start},
        {"invalid current curve", 1, 10, 0, kPlot, {1.5, 0, 1, 1}},
        {"progress would dip below zero", 1, 0, 200, kPlot, start},
        {"no change", 1, 0, 0, kPlot, start},
        {"far up would overshoot", 2, 0, -100000, kPlot, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MotionCurveDrag drag;
        EXPECT_FALSE(drag.update(c.handle, c.dx, c.dy, c.size, c.curve));
        EXPECT_FALSE(drag.editing);
    }
}

TEST(MotionCurveDrag, CancellingDuringAPressRefusesTheRestOfIt) {
    const MotionTimingCurve start{0.4, 0.2, 0.6, 0.8};
    MotionCurveDrag drag;
    ASSERT_TRUE(drag.update(1, 20, 0, kPlot, start));
    // cancel reports whether an edit was open, so the caller knows to close it. reset then finds
    // none left and returns false, but it lifts the block that isIgnoring marks.
    EXPECT_TRUE(drag.cancel(true)) << "the edit it began must be ended";
    EXPECT_TRUE(drag.isIgnoring);
    EXPECT_FALSE(drag.update(1, 40, 0, kPlot, start));
    EXPECT_FALSE(drag.reset()) << "nothing was being edited any more";
    EXPECT_TRUE(drag.update(1, 40, 0, kPlot, start)) << "a new press works";

    MotionCurveDrag idle;
    EXPECT_FALSE(idle.cancel(false));
    EXPECT_FALSE(idle.isIgnoring) << "a cancellation without a press leaves the drag ready";
}

}  // namespace
}  // namespace kavri
