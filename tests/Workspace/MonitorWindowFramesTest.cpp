/*
 * Checks that a monitor window's frame is brought back onto the screens, and that a change of
 * placement reshapes it around its centre and keeps it on screen. Both are calculations on
 * rectangles passed in, so the tests need no real display.
 */
#include <gtest/gtest.h>

#include "Workspace/MonitorWindowFrames.hpp"

namespace kavri {
namespace {

TEST(MonitorWindowFrames, RestoredFramesStayOnTheScreens) {
    const Rect laptop{0, 25, 1440, 875};
    const Rect side{1440, 0, 1920, 1080};
    struct Case {
        const char* name;
        std::vector<Rect> screens;
        Rect frame;
        Rect expected;
    };
    // A frame off every screen goes to the first one, at its far corner: x = 1440 − 640 = 800 and
    // y = 25 + 875 − 480 = 420. The floor of 320 × 300 gives way when the screen itself is
    // smaller.
    const Case cases[] = {
        {"no screens", {}, {5000, 5000, 10, 10}, {5000, 5000, 10, 10}},
        {"fits as it is", {laptop}, {100, 100, 640, 480}, {100, 100, 640, 480}},
        {"too large for the screen", {laptop}, {0, 0, 5000, 4000}, {0, 25, 1440, 875}},
        {"below the size floor", {laptop}, {100, 100, 200, 100}, {100, 100, 320, 300}},
        {"off every screen", {laptop, side}, {9000, 9000, 640, 480}, {800, 420, 640, 480}},
        {"on the second screen", {laptop, side}, {3000, 500, 640, 480}, {2720, 500, 640, 480}},
        {"screen smaller than the floor", {{0, 0, 300, 200}}, {0, 0, 640, 480}, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clampFrameToVisibleScreens(c.screens, c.frame), c.expected);
    }
}

TEST(MonitorWindowFrames, PortraitAndLandscapeReshapeAroundTheOldCentre) {
    const std::vector<Rect> screens{{0, 0, 1920, 1080}};
    const Rect current{500, 200, 800, 600};  // centre (900, 500)
    // Half of 420 × 760 taken from the centre gives (900 − 210, 500 − 380) = (690, 120). The frame
    // near the bottom edge has its centre at (200, 950), which would give (−10, 570); the screen
    // limits that to (0, 1080 − 760) = (0, 320).
    EXPECT_EQ(monitorFrameForPlacement(MonitorPlacement::portrait, current, screens), (Rect{690, 120, 420, 760}));
    EXPECT_EQ(monitorFrameForPlacement(MonitorPlacement::landscape, current, screens), (Rect{490, 250, 820, 500}));
    EXPECT_EQ(monitorFrameForPlacement(MonitorPlacement::floating, current, screens), current);
    // Near the bottom edge the portrait frame is pushed up onto the screen.
    EXPECT_EQ(monitorFrameForPlacement(MonitorPlacement::portrait, {0, 800, 400, 300}, screens),
              (Rect{0, 320, 420, 760}));
}

}  // namespace
}  // namespace kavri
