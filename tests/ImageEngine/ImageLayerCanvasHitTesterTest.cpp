/*
 * Asks which layer lies under a point of the canvas and compares the answer with the layers' IDs.
 * The fixture stacks two photos so that a point can fall on the upper one, pass through its
 * transparent half or miss it. Points are fractions of the canvas with y counted from the bottom,
 * so 0.75 is in the upper half.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageLayerCanvasHitTester.hpp"
#include "ImageEngineTestSupport.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using imaging::Color;
using namespace kavri::testing;

// A 40 × 20 canvas: a grey photo under a 10 × 10 one whose upper half is opaque and lower half
// transparent, fitted and centred over columns 10…29.
struct HitFixture {
    // Declared first because both photos are written into it while the members after it are
    // initialised.
    TemporaryFolder folder;
    MediaAsset bottom = photoAsset(writePicture(folder / "bottom.png", 40, 20, [](int, int) { return solidColor(0.4f, 0.4f, 0.4f); }), 40, 20);
    MediaAsset top = photoAsset(writePicture(folder / "top.png", 10, 10, [](int, int j) { return j < 5 ? solidColor(0.9f, 0.2f, 0.2f) : Color{}; }),
                                10, 10);
    StudioProject project = photoProject(40, 20, {bottom, top});
    ImageLayerCanvasHitTester tester{ImageEngine::make()};

    // photoProject adds layers in the order of the assets, bottom first, so index 0 is the grey
    // photo and 1 the one above.
    Uuid bottomID() const { return project.layers[0].id; }
    Uuid topID() const { return project.layers[1].id; }
    std::optional<Uuid> hit(double x, double y) { return tester.hitLayer(project, 1800, x, y); }
};

TEST(ImageLayerCanvasHitTester, TheTopmostVisiblePixelDecides) {
    HitFixture f;
    // x = 0.5 is column 20 of 40, inside the top layer's 10…29.
    EXPECT_EQ(f.hit(0.5, 0.75), f.topID()) << "the top layer's opaque upper half";
    EXPECT_EQ(f.hit(0.5, 0.25), f.bottomID()) << "through its transparent lower half to the layer beneath";
    EXPECT_EQ(f.hit(0.1, 0.75), f.bottomID()) << "beside the top layer";
    // 1.0 × 40 = 40 is one past the last column, 39, so the edge has to be held back to it.
    // Anything beyond 1, and NaN, hits nothing.
    EXPECT_EQ(f.hit(1.0, 0.5), f.bottomID()) << "x = 1 reads the last column";
    EXPECT_FALSE(f.hit(1.0001, 0.5));
    EXPECT_FALSE(f.hit(std::nan(""), 0.5));
    // x = 0.1 is column 4, which the top layer does not cover, so hiding the bottom one leaves
    // nothing to hit.
    f.project.layers.mutableAt(0).isVisible = false;
    EXPECT_FALSE(f.hit(0.1, 0.75)) << "a hidden layer is never hit";
    f.project.workspace = Workspace::raw;
    EXPECT_FALSE(f.hit(0.5, 0.75)) << "only in the image workspace";
}

TEST(ImageLayerCanvasHitTester, TheSharedTesterHitsALayerWithAdvancedColour) {
    HitFixture f;
    AdvancedColorSettings warmer;
    warmer.mixer.front().hue = 20;
    f.project.layers.mutableAt(1).adjustments.advancedColor = warmer;
    EXPECT_EQ(ImageLayerCanvasHitTester::shared().hitLayer(f.project, 1800, 0.5, 0.75), f.topID());
}

TEST(ImageLayerCanvasHitTester, FaintLayersAndStyledLayers) {
    HitFixture f;
    struct Case {
        double opacity;
        bool hits;
        const char* why;
    };
    for (const Case& c : {Case{0.001, false, "an opacity of 0.001 is skipped"}, Case{0.01, false, "alpha exactly 0.01 does not hit"},
                          Case{0.0101, true, "alpha above 0.01 hits"}}) {
        SCOPED_TRACE(c.why);
        f.project.layers.mutableAt(1).opacity = c.opacity;
        // Compared with the top layer's ID and not with an empty result, because a layer too faint
        // to hit lets the point through to the grey photo beneath.
        EXPECT_EQ(f.hit(0.5, 0.75) == f.topID(), c.hits);
    }
    // Full opacity again, so that only the style can affect the next result.
    f.project.layers.mutableAt(1).opacity = 1;
    ImageLayerStyles styles;
    styles.destinationLuminance = {0.5, 0.5, 1, 1};
    f.project.layers.mutableAt(1).layerStyles = styles;
    EXPECT_EQ(f.hit(0.5, 0.75), f.topID()) << "a range on the pixels beneath does not hide the layer alone";

    dispatch::CancellationSource cancel;
    cancel.cancel();
    // The token is cancelled before the call starts, and the tester must throw instead of
    // returning an empty result, which would read as a miss.
    EXPECT_THROW(f.tester.hitLayer(f.project, 1800, 0.5, 0.5, cancel.token()), dispatch::Cancelled);
}

}  // namespace
}  // namespace kavri
