#include <gtest/gtest.h>

#include <limits>

#include "Photo/CanvasViewportController.hpp"
#include "Photo/PhotoCanvasGeometry.hpp"

namespace kavri {
namespace {

void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(PhotoCanvasGeometry, FitsTheCanvasIntoTheViewWithAMargin) {
    struct Case {
        double canvasWidth, canvasHeight, viewWidth, viewHeight;
        Rect expected;
        const char* why;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {400, 200, 436, 236, {18, 18, 400, 200}, "the margin is 18 points on every side"},
        {400, 200, 836, 236, {218, 18, 400, 200}, "the height decides and the photo is centred"},
        {0, 0, 136, 236, {18, 68, 100, 100}, "a 0 × 0 canvas is laid out as 1 × 1"},
        {nan, nan, 236, 236, {18, 18, 200, 200}, "sides that are not finite count as 1"},
        {400, 200, 30, 30, {15 - 0.2, 15 - 0.1, 0.4, 0.2}, "a view under 36 points uses the smallest scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        expectRect(fittedCanvasImageRect(c.canvasWidth, c.canvasHeight, c.viewWidth, c.viewHeight), c.expected);
    }
}

TEST(PhotoCanvasGeometry, PlacesTheWholePictureAroundItsFittedCrop) {
    // The top-left quarter of a 400 × 200 picture (a crop's y is measured from the top) shown on a
    // 100 × 100 canvas: the quarter is 200 × 100, fitted at half size and centred vertically.
    std::optional<Rect> frame = photoLayerFrame(100, 100, 400, 200, ImageCrop{0, 0, 0.5, 0.5, std::nullopt});
    ASSERT_TRUE(frame);
    expectRect(*frame, {0, 25 - 50, 200, 100});
    EXPECT_FALSE(photoLayerFrame(0, 100, 400, 200, std::nullopt));
    EXPECT_FALSE(photoLayerFrame(100, 100, 400, -1, std::nullopt));
}

TEST(CanvasViewportController, MapsViewPointsThroughTheZoomAndKeepsTheLayoutInView) {
    CanvasViewportController viewport;
    viewport.setLayout(436, 236, Rect{18, 18, 400, 200}, 2);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 800);  // the long edge on a 2× screen
    CanvasViewPoint p = viewport.imagePoint({218, 118});
    EXPECT_DOUBLE_EQ(p.x, 200);
    EXPECT_DOUBLE_EQ(p.y, 100);

    viewport.setZoom(CanvasViewPoint{0, 0}, 4);  // centred on the photo's corner, then kept in bounds
    EXPECT_DOUBLE_EQ(*viewport.zoom, 4);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 3200);
    p = viewport.imagePoint({0, 0});
    EXPECT_DOUBLE_EQ(p.x, -18);  // the view's corner shows the layout's corner
    EXPECT_DOUBLE_EQ(p.y, -18);
    CanvasViewPoint back = viewport.viewPoint(viewport.imagePoint({100, 50}));
    EXPECT_DOUBLE_EQ(back.x, 100);
    EXPECT_DOUBLE_EQ(back.y, 50);

    viewport.pan(-40, 0);  // a hand drag to the left shows more of the right
    EXPECT_DOUBLE_EQ(viewport.imagePoint({0, 0}).x, -8);
    viewport.setZoom(std::nullopt, 100);
    EXPECT_DOUBLE_EQ(*viewport.zoom, 16);
    viewport.setZoom(std::nullopt, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(*viewport.zoom, 1);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 800);

    viewport.zoomAround({118, 68}, 2);  // the point under the pointer stays there
    EXPECT_DOUBLE_EQ(viewport.imagePoint({118, 68}).x, 100);
    EXPECT_DOUBLE_EQ(viewport.imagePoint({118, 68}).y, 50);
    viewport.fitToView();
    EXPECT_DOUBLE_EQ(*viewport.zoom, 1);
    EXPECT_DOUBLE_EQ(viewport.imagePoint({18, 18}).x, 0);
}

}  // namespace
}  // namespace kavri
