/*
 * Checks the arithmetic that places the four corner pin handles on a pad and reads them back.
 * pictureFrame insets the pad, drawnAt and cornerAt convert between normalized corners and pad
 * points through that frame, and grabbedCorner picks a handle in drawn points. Corners run top
 * left, top right, bottom right, bottom left, and the indices in both tests rely on that order.
 */
#include <gtest/gtest.h>

#include "Effects/CornerPinPad.hpp"

namespace kavri {
namespace {

TEST(CornerPinPad, CornersAreDrawnInsideTheMarginsAndMapBackHeldToTheirRange) {
    // The margins take 52 off the width and 44 off the height, so 252 by 185 leaves 200 by 141. A
    // width of 40 would give -12 and is held at 1, which keeps cornerAt from dividing by zero or a
    // negative width.
    const CornerPinPad::Frame frame = CornerPinPad::pictureFrame(252, 185);
    EXPECT_DOUBLE_EQ(frame.x, 26);
    EXPECT_DOUBLE_EQ(frame.y, 22);
    EXPECT_DOUBLE_EQ(frame.width, 200);
    EXPECT_DOUBLE_EQ(frame.height, 141);
    EXPECT_DOUBLE_EQ(CornerPinPad::pictureFrame(40, 185).width, 1) << "a pad narrower than its margins";

    EXPECT_EQ(CornerPinPad::drawnAt({1, 1}, frame), (Point{226, 163}));
    // A corner may lie outside the picture: 26 - 0.5 * 200 = -74.
    EXPECT_EQ(CornerPinPad::drawnAt({-0.5, 0}, frame), (Point{-74, 22}));
    EXPECT_EQ(CornerPinPad::cornerAt({126, 92.5}, frame), (NormalizedPoint{0.5, 0.5}));
    // Reading back holds each coordinate to -1…2, so a drag far off the pad still gives a corner
    // within the limits.
    EXPECT_EQ(CornerPinPad::cornerAt({-10000, 10000}, frame), (NormalizedPoint{-1, 2}));

    const auto identity = CornerPinPad::corners(std::nullopt);
    EXPECT_EQ(identity[2], (NormalizedPoint{1, 1}));
    // With no stored settings, moving starts from the identity corners and replaces one of them.
    EXPECT_EQ(CornerPinPad::moving(std::nullopt, 3, {0.1, 0.9}).bottomLeft, (NormalizedPoint{0.1, 0.9}));
    EXPECT_EQ(CornerPinPad::moving(std::nullopt, 7, {0.1, 0.9}).bottomLeft, (NormalizedPoint{0.1, 0.9}))
        << "any index past the third is the bottom left";
    EXPECT_EQ(CornerPinPad::moving(std::nullopt, 1, {0.8, 0.1}).topRight, (NormalizedPoint{0.8, 0.1}));
}

TEST(CornerPinPad, APressTakesTheNearestCornerWithinReachAndTheLowerIndexOnATie) {
    const CornerPinPad::Frame frame = CornerPinPad::pictureFrame(252, 185);
    const auto corners = CornerPinPad::corners(std::nullopt);
    struct Case {
        Point press;
        std::optional<int> corner;
        const char* why;
    };
    const Case cases[] = {
        {{26 + 28, 22}, 0, "exactly 28 points from the top left"},
        {{26 + 28.01, 22}, std::nullopt, "a hair beyond reach"},
        {{226, 163 - 5}, 2, "near the bottom right"},
        {{126, 92.5}, std::nullopt, "the middle is far from all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CornerPinPad::grabbedCorner(corners, frame, c.press), c.corner);
    }
    // On a pad one point wide the left and right corners are as near: the first in the order wins.
    const CornerPinPad::Frame narrow = CornerPinPad::pictureFrame(40, 185);
    // The frame runs from x 26 to 27, so 26.5 is half a point from both sides. The tie goes to 0
    // over 1 at the top and to 2 over 3 at the bottom, while x 26 is nearer to 3.
    EXPECT_EQ(CornerPinPad::grabbedCorner(corners, narrow, {26.5, 22}), 0);
    EXPECT_EQ(CornerPinPad::grabbedCorner(corners, narrow, {26.5, 163}), 2);
    EXPECT_EQ(CornerPinPad::grabbedCorner(corners, narrow, {26, 163}), 3);
}

}  // namespace
}  // namespace kavri
