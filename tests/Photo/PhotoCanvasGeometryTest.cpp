/*
 * Checks how a photo is fitted into a view and how the viewport controller turns zoom and pan into
 * coordinates and a preview size. A layout gives the controller the view size, the photo's fitted
 * rectangle and the screen's pixel ratio; later zooms and pans act on that layout. Points map from
 * the view, through the zoom, to positions measured from the photo's corner. The requested preview
 * size follows from the same layout and zoom, and subscribers hear of it when its value changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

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
    // The scale is the smaller of (view - 36) / canvas for the two sides, and the result is
    // centred. In the second case that is min(800 / 400, 200 / 200) = 1, so x = (836 - 400) / 2 =
    // 218. A 30-point view would give a negative scale; 0.001 is used instead, making 400 × 200
    // into 0.4 × 0.2 around the centre at 15.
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
    // The fitted quarter covers y from 25 to 75. This frame's y grows upward, so the picture
    // shares its top edge at 75 and reaches 100 down to -25.
    expectRect(*frame, {0, 25 - 50, 200, 100});
    EXPECT_FALSE(photoLayerFrame(0, 100, 400, 200, std::nullopt));
    EXPECT_FALSE(photoLayerFrame(100, 100, 400, -1, std::nullopt));
}

TEST(CanvasViewportController, MapsViewPointsThroughTheZoomAndKeepsTheLayoutInView) {
    CanvasViewportController viewport;
    viewport.setLayout(436, 236, Rect{18, 18, 400, 200}, 2);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 832);  // the 800-pixel long edge on a 2× screen, in steps of 64
    CanvasViewPoint p = viewport.imagePoint({218, 118});
    EXPECT_DOUBLE_EQ(p.x, 200);
    EXPECT_DOUBLE_EQ(p.y, 100);

    // At zoom 4 the view spans 436 / 4 = 109 points, so centring on the corner would start it 36.5
    // points left of the layout; it is moved back to 0, which is -18 from the photo.
    viewport.setZoom(CanvasViewPoint{0, 0}, 4);  // centred on the photo's corner, then kept in bounds
    EXPECT_DOUBLE_EQ(*viewport.zoom, 4);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 3200);
    p = viewport.imagePoint({0, 0});
    EXPECT_DOUBLE_EQ(p.x, -18);  // the view's corner shows the layout's corner
    EXPECT_DOUBLE_EQ(p.y, -18);
    CanvasViewPoint back = viewport.viewPoint(viewport.imagePoint({100, 50}));
    EXPECT_DOUBLE_EQ(back.x, 100);
    EXPECT_DOUBLE_EQ(back.y, 50);

    // View points shrink by the zoom: 40 / 4 = 10 layout points, taking -18 to -8.
    viewport.pan(-40, 0);  // a hand drag to the left shows more of the right
    EXPECT_DOUBLE_EQ(viewport.imagePoint({0, 0}).x, -8);
    viewport.setZoom(std::nullopt, 100);
    EXPECT_DOUBLE_EQ(*viewport.zoom, 16);
    // Infinity falls back to 1 and is not treated as a very large zoom, which would stop at 16.
    viewport.setZoom(std::nullopt, std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(*viewport.zoom, 1);
    EXPECT_EQ(*viewport.requestedPreviewDimension, 832);

    // The zoom is 1 again here, so the pointer lies over (118 - 18, 68 - 18) = (100, 50). No limit
    // is touched at zoom 2, so the point can stay exactly there.
    viewport.zoomAround({118, 68}, 2);  // the point under the pointer stays there
    EXPECT_DOUBLE_EQ(viewport.imagePoint({118, 68}).x, 100);
    EXPECT_DOUBLE_EQ(viewport.imagePoint({118, 68}).y, 50);
    viewport.fitToView();
    EXPECT_DOUBLE_EQ(*viewport.zoom, 1);
    EXPECT_DOUBLE_EQ(viewport.imagePoint({18, 18}).x, 0);
}

TEST(CanvasViewportController, AsksForThePreviewInStepsOf64FromAMinimumOf256) {
    struct Case {
        double width, height, pixelRatio, zoom;
        int expected;
        const char* why;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The long edge times pixel ratio and zoom is rounded up to a multiple of 64 and held between
    // 256 and 8192: 1024.5 gives 17 × 64 = 1088, and 1000 × 2 × 16 = 32000 gives 8192. Input that
    // is no usable size gives the minimum.
    const Case cases[] = {
        {400, 200, 2, 1, 832, "an 800-pixel edge rounds up to the next step"},
        {1000, 750, 2, 1, 2048, "a 2000-pixel edge rounds up to 2048"},
        {1024, 300, 1, 1, 1024, "an edge on a step stays"},
        {1023.5, 300, 1, 1, 1024, "just below a step takes that step"},
        {1024.5, 300, 1, 1, 1088, "just above a step takes the next one"},
        {100, 80, 1, 1, 256, "a small picture is rendered at the minimum"},
        {255, 80, 1, 1, 256, "just below the minimum"},
        {257, 80, 1, 1, 320, "just above the minimum is the first step past it"},
        {1000, 750, 2, 16, 8192, "the largest preview"},
        {8191, 10, 1, 1, 8192, "just below the largest"},
        {nan, 200, 2, 1, 256, "a width that is not a number"},
        {400, 0, 2, 1, 256, "no height"},
        {400, 200, inf, 1, 256, "an infinite pixel ratio"},
        {400, 200, 2, 0, 256, "no zoom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CanvasViewportController::fittedPreviewDimension(c.width, c.height, c.pixelRatio, c.zoom), c.expected);
        // A layout takes an unusable pixel ratio as 1 and the zoom never goes below 1.
        if (!std::isfinite(c.pixelRatio) || c.zoom < 1) continue;
        CanvasViewportController viewport;
        // Layouts with a NaN width or no height come through here too and must also publish 256.
        viewport.setLayout(c.width + 36, c.height + 36, Rect{18, 18, c.width, c.height}, c.pixelRatio);
        viewport.setZoom(std::nullopt, c.zoom);
        EXPECT_EQ(*viewport.requestedPreviewDimension, c.expected) << "the controller publishes it";
    }
}

TEST(CanvasViewportController, ResizingWithinAStepKeepsThePreviewDimension) {
    CanvasViewportController viewport;
    std::vector<int> published;
    // The connection is declared after the list it fills, so it ends first.
    Connection watch = viewport.requestedPreviewDimension.subscribe([&](int d) { published.push_back(d); });
    viewport.setLayout(436, 236, Rect{18, 18, 400, 200}, 2);
    for (double width = 401; width <= 416; ++width)  // up to 832 pixels: each one-point resize
        viewport.setLayout(width + 36, 236, Rect{18, 18, width, width / 2}, 2);
    EXPECT_EQ(published, std::vector<int>{832});
    viewport.setLayout(453, 236, Rect{18, 18, 417, 208.5}, 2);  // 834 pixels, past the step
    EXPECT_EQ(published, (std::vector<int>{832, 896}));
}

}  // namespace
}  // namespace kavri
