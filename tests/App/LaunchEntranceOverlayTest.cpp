/*
 * Checks two calculations of the launch overlay, the mark's pose for given progress values and its
 * size for a given area, without creating an overlay.
 */
#include <gtest/gtest.h>

#include "App/LaunchEntranceOverlay.hpp"

namespace kavri {
namespace {

// `e` drives the entrance and `d` the exit. The expected numbers are linear in both, for instance
// scaleX = 0.76 + 0.24e - 0.12d, so an `e` of 1.05 gives 1.012. Blur would then be 8 * (1 - 1.05)
// = -0.4, hence the clamp to 0.
TEST(LaunchEntranceOverlay, TheMarkSurfacesStraightensAndLeavesAsTheProgressValuesSay) {
    struct Case {
        double e, d;
        bool reduced;
        double scaleX, scaleY, angle, offsetY, blur, opacity, ground;
        const char* why;
    };
    for (const Case& c : {
             Case{0, 0, false, 0.76, 1.1, -10, 8, 8, 0, 1, "before surfacing: narrow, tall, turned, low, blurred"},
             Case{1, 0, false, 1, 1, 0, 0, 0, 1, 1, "at rest"},
             Case{1, 1, false, 0.88, 1.04, 5, -3, 5, 0, 0, "leaving: wider, turned the other way, gone"},
             Case{1, 0.5, false, 0.94, 1.02, 2.5, -1.5, 2.5, 0.5, 0.5, "half way out: the mark fades with the square"},
             Case{1.05, 0, false, 1.012, 0.995, 0.5, -0.4, 0, 1, 1, "the rise overshoots; blur and opacity are clamped"},
             Case{0, 0.5, true, 1, 1, 0, 0, 0, 0.5, 0.5, "reduced motion: only the fade"},
         }) {
        SCOPED_TRACE(c.why);
        auto p = LaunchEntranceOverlay::pose(c.e, c.d, c.reduced);
        EXPECT_NEAR(p.scaleX, c.scaleX, 1e-9);
        EXPECT_NEAR(p.scaleY, c.scaleY, 1e-9);
        EXPECT_NEAR(p.angle, c.angle, 1e-9);
        EXPECT_NEAR(p.offsetY, c.offsetY, 1e-9);
        EXPECT_NEAR(p.blur, c.blur, 1e-9);
        EXPECT_NEAR(p.opacity, c.opacity, 1e-9);
        EXPECT_NEAR(p.groundOpacity, c.ground, 1e-9);
    }
}

// The sizes fit two fifths of the height: 600 gives 240, 930 would give 372 and is cut to 296, and
// 399 would give 159.6 and is raised to 160.
TEST(LaunchEntranceOverlay, TheMarkKeepsBetween160And296Points) {
    EXPECT_DOUBLE_EQ(LaunchEntranceOverlay::markSize({1440, 930}), 296);
    EXPECT_DOUBLE_EQ(LaunchEntranceOverlay::markSize({1200, 399}), 160);
    EXPECT_DOUBLE_EQ(LaunchEntranceOverlay::markSize({1200, 600}), 240);
}

}  // namespace
}  // namespace kavri
