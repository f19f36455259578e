/*
 * Checks two values the store works out from its current state: the pixel reference of the image
 * canvas and the request for a frequency preview. Both tests open the same photo project, change
 * one input at a time (the project, the inspector tab or the compare flag) and read the value
 * again. Nothing is drawn or waited for between a change and its check, so both values must follow
 * at once.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// A 6000 × 4000 photo on a 3000 × 4000 image canvas, selected.
struct AccessorStore {
    StoreHarness h;
    StudioStore& s() { return *h.store; }
    AccessorStore() {
        StudioProject p = makePhotoProject();
        p.assets.mutableAt(0).width = 6000;
        p.assets.mutableAt(0).height = 4000;
        p.imageCanvas = ImageCanvas{3000, 4000};
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.settle();
    }
    // Changes a copy and assigns it back whole, so the store sees one new project instead of a
    // series of partial changes.
    void edit(const std::function<void(StudioProject&)>& change) {
        StudioProject p = *s().project;
        change(p);
        s().project = p;
    }
};

TEST(StudioStoreCanvasAccessors, ThePixelReferenceFollowsTheLayersCropAndWorkspace) {
    AccessorStore t;
    using Size = CanvasPixelReference::Size;
    ASSERT_TRUE(t.s().canvasPixelReference());
    EXPECT_EQ(*t.s().canvasPixelReference(), (CanvasPixelReference{{6000, 4000}, {3000, 4000}, Size{6000, 4000}}));

    // The crop is given in fractions of the picture: half of 6000 is 3000, and the full height
    // stays 4000. The decoded size ignores the crop.
    t.edit([](StudioProject& p) { p.layers.mutableAt(0).crop = ImageCrop{0, 0, 0.5, 1, std::nullopt}; });
    EXPECT_EQ(t.s().canvasPixelReference()->source, (Size{3000, 4000}));
    EXPECT_EQ(t.s().canvasPixelReference()->decodedSource, (Size{6000, 4000}));
    t.s().inspectorTab = std::string("자르기");
    EXPECT_EQ(t.s().canvasPixelReference()->source, (Size{6000, 4000})) << "the whole picture while cropping";
    t.s().inspectorTab = std::string("색상");

    t.edit([](StudioProject& p) {
        p.layers.mutableAt(0).crop = std::nullopt;
        p.layers.mutableAt(0).textRecipe = CaptionStyle{};
    });
    EXPECT_EQ(*t.s().canvasPixelReference(), (CanvasPixelReference{{3000, 4000}, {3000, 4000}, Size{3000, 4000}}))
        << "a text layer's picture is the canvas";

    t.edit([](StudioProject& p) { p.workspace = Workspace::video; });
    EXPECT_FALSE(t.s().canvasPixelReference());
}

TEST(StudioStoreCanvasAccessors, TheFrequencyBandShowsOnlyWhenNothingElseTakesThePreview) {
    AccessorStore t;
    EXPECT_FALSE(t.s().frequencyPreviewRequest()) << "the composite picture";
    t.s().compareOriginal = true;
    // Comparing was switched on first, so this call has something to switch off.
    t.s().selectFrequencyPreviewMode(FrequencyPreviewMode::tone);
    EXPECT_FALSE(*t.s().compareOriginal) << "choosing a band stops comparing";
    ASSERT_TRUE(t.s().isFrequencyPreviewActive());
    EXPECT_EQ(t.s().frequencyPreviewRequest()->mode, FrequencyPreviewMode::tone);
    EXPECT_DOUBLE_EQ(t.s().frequencyPreviewRequest()->radius, t.s().retouchBrushSettings->separationRadius);

    t.s().compareOriginal = true;
    EXPECT_FALSE(t.s().frequencyPreviewRequest());
    t.s().selectFrequencyPreviewMode(FrequencyPreviewMode::composite);
    EXPECT_TRUE(*t.s().compareOriginal) << "the composite picture leaves comparing alone";
    // Comparing is switched off by hand, which leaves the crop tab as the one reason for the
    // missing request below.
    t.s().compareOriginal = false;
    t.s().selectFrequencyPreviewMode(FrequencyPreviewMode::texture);
    t.s().inspectorTab = std::string("자르기");
    EXPECT_FALSE(t.s().frequencyPreviewRequest()) << "cropping";
}

}  // namespace
}  // namespace kavri::test
