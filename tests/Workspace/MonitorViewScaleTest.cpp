/*
 * Checks where a picture lands in a monitor at each view scale, which part of it stays visible,
 * and how the chosen scale is stored and named. The visible part is worked out from the placed
 * rectangle, so the first test feeds one result into the next call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Workspace/MonitorViewScale.hpp"

namespace kavri {
namespace {

using S = MonitorViewScale;

TEST(MonitorViewScale, PicturesFitFillOrDoubleInTheMonitor) {
    struct Case { S scale; Rect picture; Rect visible; };
    // Fit takes the smaller ratio, min(960 / 1920, 720 / 1080) = 0.5, so the picture is 540 high
    // with a gap of (720 − 540) / 2 = 90 above. The visible rectangle is in the picture's own
    // coordinates: fill starts at −160, so 160 of it is cut off.
    for (const Case& c : {Case{S::fit, {0, 90, 960, 540}, {0, 0, 960, 540}},
                          Case{S::fill, {-160, 0, 1280, 720}, {160, 0, 960, 720}},
                          Case{S::doubleFit, {-480, -180, 1920, 1080}, {480, 180, 960, 720}}}) {
        SCOPED_TRACE(std::string(rawValue(c.scale)));
        Rect picture = pictureRect(c.scale, 1920, 1080, 960, 720);
        EXPECT_EQ(picture, c.picture);
        EXPECT_EQ(visiblePictureRect(picture, 960, 720), c.visible);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A zero or NaN size gives the empty rectangle, so no infinite or NaN coordinates come out.
    for (Rect empty : {pictureRect(S::fit, 0, 1080, 960, 720), pictureRect(S::fill, 1920, nan, 960, 720),
                       pictureRect(S::fit, 1920, 1080, 0, 720)})
        EXPECT_EQ(empty, Rect{});
}

TEST(MonitorViewScale, TheStoredChoiceIsItsRawTextAndUnknownTextsFit) {
    MemoryUserDefaults defaults;
    EXPECT_EQ(storedMonitorViewScale(defaults), "fit");
    storeMonitorViewScale(defaults, S::fill);
    EXPECT_EQ(storedMonitorViewScale(defaults), "fill");
    EXPECT_EQ(monitorViewScale("fill"), S::fill);
    // Matching is case-sensitive, and a text that names no scale gives nullopt.
    EXPECT_EQ(monitorViewScale("Fill"), std::nullopt);
    EXPECT_EQ(label(S::doubleFit), "200%");
    EXPECT_EQ(helpText(S::doubleFit), "모니터 맞춤 크기의 2배");
    EXPECT_EQ(helpText(S::fill), "모니터 표시 배율");
}

}  // namespace
}  // namespace kavri
