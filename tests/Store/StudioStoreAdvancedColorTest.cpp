/*
 * Drives a StudioStore through its test harness to pin down where advanced colour settings are
 * read from and written to, and how picking a colour from the picture adds a point colour. Writes
 * go through a target, either global or one mask, and the current selection decides which layer,
 * clip or graph node a global target means. The undo count is compared around writes, because a
 * refused or unchanged write must leave no step. The picking tests follow one path: start
 * sampling, ask for the preview request, hand over a picture tagged with that request, then click.
 * A click counts only while that tag still matches what the store asks for.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Calls with different saturations give settings that compare unequal to each other and to the
// default, so an expectation can tell which of several writes landed.
AdvancedColorSettings warmed(double saturation) {
    AdvancedColorSettings s;
    s.grading.highlights = {40, saturation, 0};
    return s;
}

// The mask's id goes out through maskID, because the tests need it to build a mask target and the
// mask itself ends up inside the project's copy-on-write list.
StudioProject photoWithMask(Uuid& maskID) {
    StudioProject p = makePhotoProject();
    LayerMask mask;
    maskID = mask.id;
    p.layers.mutableAt(0).masks = CowList<LayerMask>{mask};
    return p;
}

TEST(StudioStoreAdvancedColor, GlobalSettingsOfAPhotoLayerAreOneUndoStepAndRefusalsRecordNothing) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    const auto global = ColorAdjustmentTarget::global();
    EXPECT_EQ(s.advancedColorSettings(global), AdvancedColorSettings{}) << "absent reads as the default";
    // Both switches are turned on before the write, so finding them off afterwards shows that the
    // write cleared them.
    s.maskEditingEnabled = true;
    s.showMaskOverlay = true;

    s.setAdvancedColorSettings(warmed(0.3), global);
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.3)));
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    EXPECT_FALSE(*s.maskEditingEnabled) << "editing the layer's colour leaves mask editing";
    EXPECT_FALSE(*s.showMaskOverlay);

    // Only the highlight hue differs from what is stored. The settings are therefore not equal to
    // the stored ones, and the refusal has to come from the range check, not from the check for
    // unchanged values.
    AdvancedColorSettings invalid = warmed(0.3);
    invalid.grading.highlights.hue = 361;
    struct Case { AdvancedColorSettings settings; const char* why; };
    // Neither case may alter the store, so both can run on the same harness and expect the same
    // value and the same single undo step.
    for (const Case& c : {Case{warmed(0.3), "unchanged"}, Case{invalid, "invalid"}}) {
        SCOPED_TRACE(c.why);
        s.setAdvancedColorSettings(c.settings, global);
        EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.3)));
        EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    }
    // Passing false undoes. The layer returns to having no settings at all, which is a different
    // state from holding default settings, even though both read the same through the store.
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::nullopt);
}

TEST(StudioStoreAdvancedColor, AMaskTargetEditsThatMaskOnlyAndKeepsMaskEditingOn) {
    StoreHarness h;
    Uuid maskID;
    h.open(photoWithMask(maskID));
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    s.maskEditingEnabled = true;
    s.setAdvancedColorSettings(warmed(0.5), ColorAdjustmentTarget::mask(maskID));
    EXPECT_EQ((*s.project->layers[0].masks)[0].adjustments.advancedColor, std::optional(warmed(0.5)));
    // The layer's own settings stay absent, so a mask write does not leak into the layer that owns
    // the mask.
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::nullopt);
    EXPECT_EQ(s.advancedColorSettings(ColorAdjustmentTarget::mask(maskID)), warmed(0.5));
    EXPECT_TRUE(*s.maskEditingEnabled);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);

    // A random id matches no mask in the layer. Reading falls back to the default and writing is
    // dropped, so the count stays at the one step from the write above.
    const Uuid missing = Uuid::random();
    EXPECT_EQ(s.advancedColorSettings(ColorAdjustmentTarget::mask(missing)), AdvancedColorSettings{});
    s.setAdvancedColorSettings(warmed(0.2), ColorAdjustmentTarget::mask(missing));
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "a write that changes nothing";
}

TEST(StudioStoreAdvancedColor, TheTimelineGlobalTargetIsTheSelectedCorrectionNodeOrTheClip) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    Uuid nodeID;
    // Picks out the correction node by kind, since the graph also holds nodes of other kinds that
    // must stay untouched. With several correction nodes the last one would win.
    for (const VideoColorNode& node : graph.nodes)
        if (node.kind == VideoColorNodeKind::correction) nodeID = node.id;
    p.clips.mutableAt(0).colorGraph = graph;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    s.selectedColorNode = nodeID;
    s.setAdvancedColorSettings(warmed(0.4), ColorAdjustmentTarget::global());
    // Comparing the two booleans checks both directions at once: the selected node has settings,
    // and each other node has none.
    for (const VideoColorNode& node : s.project->clips[0].colorGraph->nodes)
        EXPECT_EQ(node.adjustments.advancedColor.has_value(), node.id == nodeID);
    EXPECT_EQ(s.project->clips[0].adjustments.advancedColor, std::nullopt);

    // This clip was given no colour graph here, so the same global target now lands in the clip's
    // own adjustments.
    s.selectedClip = s.project->clips[1].id;
    s.setAdvancedColorSettings(warmed(0.6), ColorAdjustmentTarget::global());
    EXPECT_EQ(s.project->clips[1].adjustments.advancedColor, std::optional(warmed(0.6)));
    EXPECT_EQ(s.advancedColorSettings(ColorAdjustmentTarget::global()), warmed(0.6));
}

TEST(StudioStoreAdvancedColor, ABindingReadsTheCurrentSettingsButWritesOnlyForItsOwnLayer) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // The binding is made while the first layer is selected, and that layer is the one its writes
    // stay tied to.
    AdvancedColorBinding binding = s.advancedColorBinding(ColorAdjustmentTarget::global());
    binding.set(warmed(0.3));
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.3)));

    // With the second layer selected, get() reads that layer, which has no settings. The 0.9 write
    // is dropped altogether: it reaches neither the binding's own layer nor the selected one.
    s.selectedLayer = s.project->layers[1].id;
    EXPECT_EQ(binding.get(), AdvancedColorSettings{}) << "reads what is selected now";
    binding.set(warmed(0.9));
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.3)));
    EXPECT_EQ(s.project->layers[1].adjustments.advancedColor, std::nullopt);
    s.selectedLayer = s.project->layers[0].id;
    binding.set(warmed(0.9));
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.9))) << "its layer again";

    // The copy keeps the layers and changes only the workspace. The first layer still holds 0.9,
    // so a write that got through would show up as 0.1.
    StudioProject video = *s.project;
    video.workspace = Workspace::video;
    s.project = video;
    binding.set(warmed(0.1));
    EXPECT_EQ(s.project->layers[0].adjustments.advancedColor, std::optional(warmed(0.9))) << "another workspace";

    // From here on s refers to a store that is gone, so only the binding may be used. The last
    // set() has no expectation after it; it passes by returning normally.
    h.store.reset();
    EXPECT_EQ(binding.get(), AdvancedColorSettings{}) << "a closed window reads the default";
    binding.set(warmed(0.2));
}

TEST(StudioStoreAdvancedColor, PointPickingStartsOnlyOnAPhotoLayerAndTurnsTheOtherToolsOff) {
    struct Case { std::function<void(StudioStore&)> setUp; const char* why; };
    // Each case starts from a state in which picking could begin and then breaks one condition, so
    // a refusal can be traced to that condition. A fresh harness per case keeps them apart.
    for (const Case& c : {Case{[](StudioStore& s) { s.selectedLayer = std::nullopt; }, "no photo layer"},
                          Case{[](StudioStore& s) { s.isBusy = true; }, "busy"},
                          Case{[](StudioStore& s) {
                                   StudioProject p = *s.project;
                                   p.workspace = Workspace::video;
                                   s.project = p;
                               },
                               "a timeline workspace"}}) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        h.open(makePhotoProject());
        h.store->selectedLayer = h.store->project->layers[0].id;
        c.setUp(*h.store);
        // Copied by value before the call, so the comparison shows that a refused start leaves the
        // status text as it was.
        const std::string status = *h.store->status;
        h.store->beginPointColorSampling(ColorAdjustmentTarget::global());
        EXPECT_FALSE(h.store->pointColorSampleTarget->has_value());
        EXPECT_EQ(*h.store->status, status);
    }

    StoreHarness h;
    Uuid maskID;
    h.open(photoWithMask(maskID));
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // The competing tools are switched on first; otherwise the expectations below would hold even
    // if starting to pick did nothing to them.
    s.liquifyEnabled = true;
    s.compareOriginal = true;
    s.maskEditingEnabled = true;
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    s.beginPointColorSampling(ColorAdjustmentTarget::mask(maskID));
    EXPECT_FALSE(*s.liquifyEnabled);
    EXPECT_FALSE(*s.compareOriginal);
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(*s.showMaskOverlay);
    EXPECT_EQ(*s.pointRangePreview, std::nullopt);
    EXPECT_EQ(*s.canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_EQ(*s.status, "사진에서 색상을 클릭하세요 · 색보정 전 입력 표시");
    EXPECT_TRUE(s.isColorSamplingActive());

    // Removing the mask while picking is on makes the store report sampling as inactive, without a
    // call to end it. The explicit end below then has to clear the target as well.
    StudioProject withoutMask = *s.project;
    withoutMask.layers.mutableAt(0).masks = CowList<LayerMask>{};
    s.project = withoutMask;
    EXPECT_FALSE(s.isColorSamplingActive()) << "the target's mask is gone";
    s.endColorSampling();
    EXPECT_FALSE(s.pointColorSampleTarget->has_value());
}

// Picking on for the first photo layer's own settings, with the picture of the current request on screen.
void pickOnAGreyPicture(StudioStore& s) {
    // The order matters. Picking must be on before the request is read, because the request
    // depends on it, and the picture must carry that very request or a later click is ignored. A
    // failed ASSERT in here leaves only this helper, not the calling test.
    s.selectedLayer = s.project->layers[0].id;
    s.beginPointColorSampling(ColorAdjustmentTarget::global());
    std::optional<ColorPreviewRequest> request = s.colorPreviewRequest();
    ASSERT_TRUE(request.has_value());
    s.isRendering = false;  // the picture of the request has arrived
    // A constant image reads the same wherever it is sampled, and the crop gives it a finite 8 by
    // 6 extent for the click to fall in.
    s.colorSamplingInput = StudioStore::ColorSamplingInput{
        *request, imaging::Image::constant(imaging::Color{0.2f, 0.2f, 0.2f, 1}).cropped({0, 0, 8, 6})};
}

TEST(StudioStoreAdvancedColor, AClickOnThePickingPictureAddsOnePointColourAndEndsPicking) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    AdvancedColorSettings start;
    start.pointColorsEnabled = false;
    s.setAdvancedColorSettings(start, ColorAdjustmentTarget::global());
    // Counted after the settings write above, so the later steps + 1 covers the click alone.
    const std::size_t steps = h.undoCount(Workspace::image);
    pickOnAGreyPicture(s);
    EXPECT_EQ(s.colorPreviewRequest()->purpose, ColorPreviewPurpose::point);
    EXPECT_TRUE(s.isColorSamplingActive());

    s.samplePointColor(0.5, 0.5);
    const AdvancedColorSettings after = s.advancedColorSettings(ColorAdjustmentTarget::global());
    ASSERT_EQ(after.pointColors.size(), 1u);
    const PointColorAdjustment& point = after.pointColors[0];
    EXPECT_NEAR(point.sample.red, point.sample.green, 1e-4);
    // Encoding linear 0.2 with the sRGB curve gives about 0.48, well inside the two bounds. An
    // unencoded 0.2 would fail the lower one.
    EXPECT_GT(point.sample.red, 0.3) << "the grey as sRGB";
    EXPECT_LT(point.sample.red, 0.7);
    EXPECT_EQ(point.hueRange, 30);
    EXPECT_EQ(point.softness, 0.5);
    EXPECT_TRUE(point.isEnabled);
    EXPECT_FALSE(after.pointColorsEnabled) << "the section switch keeps its value";
    EXPECT_EQ(h.undoCount(Workspace::image), steps + 1);
    EXPECT_FALSE(s.pointColorSampleTarget->has_value());
    EXPECT_EQ(*s.status, "색상 선택됨 · 색조와 유사 색상 범위를 조절하세요");
}

TEST(StudioStoreAdvancedColor, ClicksWithoutAReadyPictureOrBeyondThirtyTwoPointsAddNothing) {
    {
        SCOPED_TRACE("the picture of another request");
        StoreHarness h;
        h.open(makePhotoProject());
        StudioStore& s = *h.store;
        pickOnAGreyPicture(s);
        // Changing the layer in the picture's tag makes it the answer to a different request. The
        // click is ignored but picking stays on, so a later matching picture can still be used.
        s.colorSamplingInput->request.layerID = Uuid::random();
        s.samplePointColor(0.5, 0.5);
        EXPECT_TRUE(s.advancedColorSettings(ColorAdjustmentTarget::global()).pointColors.empty());
        EXPECT_TRUE(s.isColorSamplingActive());
        s.colorSamplingInput.reset();
        s.samplePointColor(0.5, 0.5);
        EXPECT_TRUE(s.advancedColorSettings(ColorAdjustmentTarget::global()).pointColors.empty());
    }
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    AdvancedColorSettings full;
    // Fills the list exactly to the limit, so the next click would be the 33rd point. It is
    // refused with a message, and the list keeps its 32.
    full.pointColors.resize(32);
    s.setAdvancedColorSettings(full, ColorAdjustmentTarget::global());
    pickOnAGreyPicture(s);
    s.samplePointColor(0.5, 0.5);
    EXPECT_EQ(*s.error, std::optional<std::string>("포인트 색상은 최대 32개까지 선택할 수 있습니다."));
    EXPECT_EQ(s.advancedColorSettings(ColorAdjustmentTarget::global()).pointColors.size(), 32u);
    EXPECT_TRUE(s.isColorSamplingActive()) << "picking stays on";
}

TEST(StudioStoreAdvancedColor, ARangePreviewIsARequestOfItsOwnThatPickingOvertakes) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    AdvancedColorSettings settings;
    settings.pointColors.resize(1);
    s.setAdvancedColorSettings(settings, ColorAdjustmentTarget::global());
    // The id is read from the local copy, which works because the store keeps the ids of the
    // points it is given.
    const Uuid pointID = settings.pointColors[0].id;
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    EXPECT_EQ(s.colorPreviewRequest(), std::nullopt) << "a point that does not exist";
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), pointID};
    std::optional<ColorPreviewRequest> request = s.colorPreviewRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->purpose, ColorPreviewPurpose::range);
    EXPECT_EQ(request->pointID, std::optional(pointID));
    EXPECT_FALSE(s.isColorSamplingActive());
    // Comparing with the original suppresses the range request while the preview itself stays set.
    // That is why a request can be expected again once comparing is off.
    s.compareOriginal = true;
    EXPECT_EQ(s.colorPreviewRequest(), std::nullopt);
    s.compareOriginal = false;
    s.beginPointColorSampling(ColorAdjustmentTarget::global());
    EXPECT_EQ(s.colorPreviewRequest()->purpose, ColorPreviewPurpose::point);
}

}  // namespace
}  // namespace kavri::test
