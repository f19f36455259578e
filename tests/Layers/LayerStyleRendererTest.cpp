/*
 * Renders small images through the layer style renderer and compares single pixels with the
 * expected colours. Most tests go through styled(), which places a 10 × 10 layer on a 40 × 40
 * output, so the layer covers columns and rows 15 to 24. Style colours are passed through
 * layerStyleWorkingColor before they are compared with rendered pixels. Rows count downwards, and
 * Color{} marks a pixel where nothing was drawn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Layers/LayerStyleRenderer.hpp"
#include "Platform/Imaging/ImagingTestSupport.hpp"

namespace kavri {
namespace {

using imaging::Color;
using imaging::Image;
using imaging::Rect;
using namespace imaging::testing;

const Rect kExtent{0, 0, 40, 40};
const Color kLayerColour{0.6f, 0.3f, 0.2f, 1};

// An opaque 10 × 10 square at (15, 15) on a 40 × 40 output.
Image square() { return makeImage(10, 10, [](int, int) { return kLayerColour; }, 15, 15); }
// The backdrop is handed to the renderer but does not appear in its output: the tests expect
// Color{} wherever neither the layer nor an effect covers a pixel.
Image background() { return Image::constant({0.5f, 0.5f, 0.5f, 1}).cropped(kExtent); }
imaging::WorkingPixels styled(const ImageLayerStyles& s, double scale = 1, const Image& layer = square()) {
    return renderPixels(renderLayerStyle(layer, background(), s, kExtent, scale), {0, 0, 40, 40});
}

TEST(LayerStyleRenderer, NothingToDrawReturnsTheLayerItself) {
    const Image layer = square();
    ImageLayerStyles off;
    off.isEnabled = false;
    off.dropShadow.isEnabled = true;
    ImageLayerStyles invalid;
    // With the shadow enabled the record is not neutral, so only the offset of 600 can be the
    // reason that the layer comes back unchanged.
    invalid.dropShadow.isEnabled = true;
    invalid.dropShadow.x = 600;
    ImageLayerStyles oneStop;
    oneStop.colorOverlay.isEnabled = true;
    oneStop.gradientOverlay.stops.resize(1);  // invalid even while the gradient is off
    // The list holds no style at all, a neutral one, one switched off and two invalid ones.
    // Comparing nodes is stricter than comparing pixels: the very same image must come back, with
    // no step added to it.
    for (const std::optional<ImageLayerStyles>& s : {std::optional<ImageLayerStyles>{}, std::optional(ImageLayerStyles{}),
                                                     std::optional(off), std::optional(invalid), std::optional(oneStop)})
        EXPECT_EQ(renderLayerStyle(layer, background(), s, kExtent, 1).node(), layer.node());
}

TEST(LayerStyleRenderer, ShadowsSitBehindAndMoveByTheirOffset) {
    ImageLayerStyles s;
    // Fill opacity 0 hides the layer's own pixels but leaves its effects at full strength.
    s.fillOpacity = 0;
    s.dropShadow.isEnabled = true;
    s.dropShadow.opacity = 1;
    s.dropShadow.blur = 0;
    s.dropShadow.x = 10;
    s.dropShadow.y = 10;
    auto out = styled(s);
    // The shadow of columns and rows 15 to 24 moves to 25 to 34. So (20, 20) is clear of it, (30,
    // 30) lies inside it, and (10, 30) would be black if x moved the wrong way.
    expectNear(out.at(20, 20), Color{}, 1e-6f, "fill opacity 0: the layer's own pixels vanish, the shadow is elsewhere");
    expectNear(out.at(30, 30), {0, 0, 0, 1}, 1e-6f, "moved 10 right and 10 down");
    expectNear(out.at(10, 30), Color{}, 1e-6f);

    // With a colour overlay too, the overlay fills the shape at the layer's alpha.
    s.colorOverlay.isEnabled = true;
    // The fill opacity is still 0 here, so this also shows that it does not weaken the overlay.
    s.colorOverlay.opacity = 1;
    s.colorOverlay.color = {1, 1, 1};
    expectNear(styled(s).at(20, 20), layerStyleWorkingColor({1, 1, 1}), 1e-5f);
}

TEST(LayerStyleRenderer, StrokesFollowTheirPositionAndTheScale) {
    struct Case {
        LayerStrokePosition position;
        double width, scale;
        int outsideColumn;  // last column outside the square that the stroke covers
        bool coversEdgePixel;
        const char* why;
    };
    // The square begins at column 15. An outside stroke of 3 covers 12 to 14, a centred one of 4
    // covers 13 to 16, and an outside one of 6 at scale 0.5 is again 3 wide. For the inside stroke
    // the outermost column is 15, which belongs to the square itself.
    for (const Case& c : {Case{LayerStrokePosition::outside, 3, 1, 12, false, "outside: 3 pixels left of the square"},
                          Case{LayerStrokePosition::inside, 3, 1, 15, true, "inside: within the square"},
                          Case{LayerStrokePosition::center, 4, 1, 13, true, "centre: 2 each way"},
                          Case{LayerStrokePosition::outside, 6, 0.5, 12, false, "lengths scale to output pixels"}}) {
        SCOPED_TRACE(c.why);
        ImageLayerStyles s;
        s.stroke.isEnabled = true;
        s.stroke.position = c.position;
        s.stroke.width = c.width;
        s.stroke.color = {0, 0, 1};
        auto out = styled(s, c.scale);
        const Color blue = layerStyleWorkingColor({0, 0, 1});
        expectNear(out.at(c.outsideColumn, 20), blue, 1e-5f);
        // One column further out must be empty, which fixes the exact width and rules out a soft
        // edge.
        expectNear(out.at(c.outsideColumn - 1, 20), Color{}, 1e-6f);
        expectNear(out.at(15, 20), c.coversEdgePixel ? blue : kLayerColour, 1e-5f);
        expectNear(out.at(20, 20), kLayerColour, 1e-5f, "the middle keeps the layer");
    }
}

TEST(LayerStyleRenderer, BlendIfHidesDarkLayerPixelsButKeepsTheShadow) {
    // Columns 15 to 19 are dark and 20 to 24 are bright.
    Image twoTone = makeImage(10, 10, [](int i, int) { return i < 5 ? Color{0.1f, 0.1f, 0.1f, 1} : Color{0.8f, 0.8f, 0.8f, 1}; }, 15, 15);
    ImageLayerStyles s;
    // The first two levels are equal, so there is a hard cut at 0.5 with no fade: 0.1 is hidden
    // and 0.8 stays.
    s.sourceLuminance = {0.5, 0.5, 1, 1};
    s.dropShadow.isEnabled = true;
    s.dropShadow.opacity = 1;
    s.dropShadow.blur = 0;
    s.dropShadow.x = 0;
    // Moving down by 12 puts the shadow on rows 27 to 36, clear of the layer. The pixel tested at
    // (16, 30) is cast by the dark half, so hidden pixels still throw a shadow.
    s.dropShadow.y = 12;
    auto out = styled(s, 1, twoTone);
    expectNear(out.at(16, 20), Color{}, 1e-6f, "dark pixels vanish");
    expectNear(out.at(22, 20), {0.8f, 0.8f, 0.8f, 1}, 1e-5f, "bright pixels stay");
    expectNear(out.at(16, 30), {0, 0, 0, 1}, 1e-6f, "the shadow outside the layer stays");
}

TEST(LayerStyleRenderer, GradientsRunAlongTheirAngleWithSortedStops) {
    // The stops are out of order on purpose, since the gradient has to sort them by location.
    std::vector<LayerGradientStop> stops = {{Uuid::random(), 1, {1, 1, 1}}, {Uuid::random(), 0, {0, 0, 0}},
                                            {Uuid::random(), 0.5, {1, 0, 0}}};
    // Width and height differ, so mixing them up would move the colours at one of the two angles.
    const Rect bounds{0, 0, 200, 100};
    auto colours = [&](double angle) { return renderPixels(layerStyleGradientImage(stops, angle, bounds, bounds), {0, 0, 200, 100}); };
    auto leftToRight = colours(0);
    expectNear(leftToRight.at(0, 50), layerStyleWorkingColor({0, 0, 0}), 0.01f, "location 0 on the left edge");
    // The centre of column 100 lies at 100.5 / 200 = 0.5025, slightly past the middle stop, so the
    // tolerance has to allow for a small step towards white.
    expectNear(leftToRight.at(100, 50), layerStyleWorkingColor({1, 0, 0}), 0.02f, "the middle stop at the centre");
    expectNear(leftToRight.at(199, 50), layerStyleWorkingColor({1, 1, 1}), 0.02f, "location 1 on the right edge");
    auto bottomToTop = colours(90);
    expectNear(bottomToTop.at(100, 99), layerStyleWorkingColor({0, 0, 0}), 0.02f, "90°: the first stop at the bottom");
    expectNear(bottomToTop.at(100, 0), layerStyleWorkingColor({1, 1, 1}), 0.02f);
}

}  // namespace
}  // namespace kavri
