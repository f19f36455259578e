/*
 * Checks the geometry of dragging a crop frame, with crops and pointer positions given as
 * fractions of the picture. photoCropHandle() decides from the press what a drag will do;
 * PhotoCropGesture then holds the press, the original crop, the handle and the canvas geometry,
 * and crop() turns a pointer position into the new crop. Free and ratio-locked drags are tested
 * apart because they size the frame differently. The last test covers the mapping between canvas,
 * layer and view.
 */
#include <gtest/gtest.h>

#include "Store/PhotoCropGesture.hpp"

namespace kavri {
namespace {

using Handle = PhotoCropGesture::Handle;

// The whole layer fitted in its canvas: 4:3 pictures get a 1000 × 750 frame, square ones 1000 × 1000.
MaskCanvasGeometry fourByThree() { return {1000, 750, Rect{0, 0, 1000, 750}}; }
MaskCanvasGeometry square() { return {1000, 1000, Rect{0, 0, 1000, 1000}}; }

// Edges come from sums and differences of fractions, so they are compared with a small tolerance.
// The ratio must come back exactly as it was given.
void expectCrop(const ImageCrop& actual, const ImageCrop& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
    EXPECT_EQ(actual.aspectRatio, expected.aspectRatio);
}

TEST(PhotoCropGesture, APressGrabsTheNearestCornerWithinReachElseMovesInsideOrDrawsOutside) {
    struct Case {
        ImageCrop crop;
        CropPoint press;
        Handle handle;
        const char* why;
    };
    // Corners are tried first, even for a press just outside the frame: (0.2, 0.17) is 0.03 from a
    // corner and grabs it. At (0.7, 0.5) the nearest corner is 0.2 away, which is out of reach,
    // and as the right edge does not count as inside, the press draws. In the tie, the press is
    // 0.01 from both top corners.
    const Case cases[] = {
        {{}, {0.5, 0.5}, Handle::move, "the middle of the full crop is 0.707 from every corner"},
        {{}, {0.03, 0.02}, Handle::topLeft, "0.036 from the top left corner"},
        {{}, {0.97, 0.98}, Handle::bottomRight, "near the bottom right corner"},
        {{0.2, 0.2, 0.5, 0.5, {}}, {0.7, 0.2}, Handle::topRight, "on the top right corner"},
        {{0.2, 0.2, 0.5, 0.5, {}}, {0.21, 0.69}, Handle::bottomLeft, "near the bottom left corner"},
        {{0.2, 0.2, 0.5, 0.5, {}}, {0.2, 0.17}, Handle::topLeft, "beside the frame but within reach of a corner"},
        {{0.2, 0.2, 0.5, 0.5, {}}, {0.1, 0.5}, Handle::draw, "outside the frame"},
        {{0.2, 0.2, 0.5, 0.5, {}}, {0.7, 0.5}, Handle::draw, "the right edge itself is outside"},
        {{0.45, 0.45, 0.02, 0.02, {}}, {0.46, 0.45}, Handle::topLeft, "a tie goes to the earlier corner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(photoCropHandle(c.crop, c.press), c.handle);
    }
}

TEST(PhotoCropGesture, FreeDragsMoveResizeOrDrawWithinThePicture) {
    struct Case {
        ImageCrop original;
        Handle handle;
        // The drag is measured from start, which need not lie exactly on the corner that was
        // grabbed.
        CropPoint start, to;
        ImageCrop expected;
        const char* why;
    };
    const ImageCrop middle{0.2, 0.2, 0.5, 0.5, {}};
    // The pushed-back move would put x at 0.1 + 0.7 = 0.8, but a width of 0.5 allows at most 0.5.
    // In the overshoot the left edge would land at 0.2 - 0.23 = -0.03; it stops at 0 while the
    // width stays 0.73, so the right edge moves from 0.7 to 0.73. The never-flipping corner stops
    // 0.001 short of the fixed corner at 0.7.
    const Case cases[] = {
        {{0.1, 0.1, 0.5, 0.5, {}}, Handle::move, {0.5, 0.5}, {0.6, 0.7}, {0.2, 0.3, 0.5, 0.5, {}}, "a move keeps the size"},
        {{0.1, 0.1, 0.5, 0.5, {}}, Handle::move, {0.3, 0.3}, {1, 0.3}, {0.5, 0.1, 0.5, 0.5, {}}, "a move is pushed back inside"},
        {middle, Handle::topLeft, {0.2, 0.2}, {1, 1}, {0.699, 0.699, 0.001, 0.001, {}}, "a corner never flips"},
        {middle, Handle::topLeft, {0.23, 0.23}, {0, 0.23}, {0, 0.2, 0.73, 0.5, {}},
         "an overshoot past the edge moves the opposite edge out"},
        {middle, Handle::bottomRight, {0.7, 0.7}, {0.9, 0.8}, {0.2, 0.2, 0.7, 0.6, {}}, "the bottom right corner follows"},
        {middle, Handle::topRight, {0.7, 0.2}, {0.8, 0.1}, {0.2, 0.1, 0.6, 0.6, {}}, "the top right corner follows"},
        {middle, Handle::bottomLeft, {0.2, 0.7}, {0.1, 0.6}, {0.1, 0.2, 0.6, 0.4, {}}, "the bottom left corner follows"},
        {middle, Handle::draw, {0.8, 0.3}, {0.2, 0.9}, {0.2, 0.3, 0.6, 0.6, {}}, "a drawn frame spans press and pointer"},
        {middle, Handle::draw, {0.8, 0.3}, {0.8, 0.3}, {0.8, 0.3, 0.001, 0.001, {}}, "back at the press it is the least frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PhotoCropGesture g{Uuid::random(), c.start, c.original, c.handle, fourByThree(), false};
        expectCrop(g.crop(c.to), c.expected);
    }
}

TEST(PhotoCropGesture, ALockedRatioKeepsItsShapeAndStopsAtThePicturesEdge) {
    struct Case {
        // The locked ratio is one of frame pixels, so the same ratio gives different fractions in
        // different frames. In the 1000 × 750 frame, 0.75 by 1 is 750 × 750 pixels, a ratio of
        // 1.0.
        MaskCanvasGeometry geometry;
        ImageCrop original;
        Handle handle;
        CropPoint start, to;
        ImageCrop expected;
        const char* why;
    };
    // The pointer offers two widths, one from its horizontal distance and one from its vertical
    // distance times the ratio, and the larger wins before the room is applied. Drawing from (0.5,
    // 0.5) to (0.1, 0.1) at 2.0 offers 0.4 and 0.8; only 0.5 is free on the left, so the frame
    // becomes 0.5 by 0.25.
    const Case cases[] = {
        {fourByThree(), {0, 0, 0.75, 1, 1.0}, Handle::bottomRight, {0.75, 1}, {0.25, 1}, {0, 0, 0.75, 1, 1.0},
         "the vertical candidate 0.75 beats the horizontal 0.25"},
        {square(), {0.5, 0.5, 0.1, 0.1, 2.0}, Handle::draw, {0.5, 0.5}, {0.9, 0.6}, {0.5, 0.5, 0.4, 0.2, 2.0},
         "drawing grows into the pointer's quadrant"},
        {square(), {0.5, 0.5, 0.1, 0.1, 2.0}, Handle::draw, {0.5, 0.5}, {0.1, 0.1}, {0, 0.25, 0.5, 0.25, 2.0},
         "growing up and left stops at the room on the left"},
        {square(), {0.2, 0.2, 0.3, 0.2, 1.5}, Handle::draw, {1, 0.5}, {1, 0.7}, {0.2, 0.2, 0.3, 0.2, 1.5},
         "no room to the right keeps the crop"},
        {square(), {0.2, 0.2, 0.3, 0.2, 1.5}, Handle::draw, {1, 0.5}, {0.7, 0.7}, {0.7, 0.5, 0.3, 0.2, 1.5},
         "with room to the left it grows there"},
        {square(), {0.2, 0.2, 0.4, 0.4, 1.0}, Handle::topLeft, {0.2, 0.2}, {0.1, 0.15}, {0.1, 0.1, 0.5, 0.5, 1.0},
         "the top left corner grows from the bottom right anchor"},
        {square(), {0.2, 0.2, 0.4, 0.4, 1.0}, Handle::topLeft, {0.2, 0.2}, {0.9, 0.9}, {0.599, 0.599, 0.001, 0.001, 1.0},
         "crossing the anchor leaves the least frame"},
        {square(), {0.2, 0.2, 0.4, 0.4, 1.0}, Handle::move, {0.3, 0.3}, {0.9, 0.3}, {0.6, 0.2, 0.4, 0.4, 1.0},
         "a move keeps the ratio and the size"},
        {{1000, 1000, Rect{0, 0, 0, 1000}}, {0.2, 0.2, 0.4, 0.4, 1.0}, Handle::bottomRight, {0.6, 0.6}, {0.9, 0.9},
         {0.2, 0.2, 0.4, 0.4, 1.0}, "a frame without width gives no usable ratio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PhotoCropGesture g{Uuid::random(), c.start, c.original, c.handle, c.geometry, false};
        expectCrop(g.crop(c.to), c.expected);
    }
}

TEST(PhotoCropGesture, CanvasPointsMapThroughTheLayersFrameBothWays) {
    // A 400 × 200 picture fitted in the middle of a 1000 × 1000 canvas.
    const MaskCanvasGeometry g{1000, 1000, Rect{0, 250, 1000, 500}};
    // Half the canvas height is 500, which is 250 into a picture 500 high, hence 0.5.
    const CropPoint p = layerPointOnCanvas(g, 0.25, 0.5);
    EXPECT_DOUBLE_EQ(p.x, 0.25);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    // Points off the picture are not clamped: (200 - 250) / 500 is -0.1. Callers can thus tell
    // that a point lies outside.
    EXPECT_DOUBLE_EQ(layerPointOnCanvas(g, 0.5, 0.2).y, -0.1);  // below the picture

    // The crop's frame in a 500 × 500 view: the picture occupies its middle band 125…375.
    EXPECT_EQ(photoCropFrame(g, ImageCrop{}, 500, 500), (Rect{0, 125, 500, 250}));
    // The view is half the canvas size, so the picture measures 500 × 250 there, starting at y
    // 125. Half of it each way is 250 × 125, and x starts at 250.
    EXPECT_EQ(photoCropFrame(g, ImageCrop{0.5, 0, 0.5, 0.5, {}}, 500, 500), (Rect{250, 125, 250, 125}));
}

}  // namespace
}  // namespace kavri
