/*
 * Checks colour and luminance range masks on a photo layer, and the canvas pick that gives a
 * colour range its sample. Adding a colour range selects the new component and records it as the
 * pick's target; a sample then fills in the colour and clears that target. The tests follow this
 * path through adding, first and later picks, and a click read from a captured picture. They also
 * cover what stops it: values out of range, a target that is no longer selected, other canvas
 * tools and cancelling.
 */
#include <gtest/gtest.h>

#include <limits>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

constexpr const char* kPickStatus = "사진에서 선택할 색상을 클릭하세요.";

// Layer A of the photo project selected, no masks yet.
struct RangeStore {
    StoreHarness h;
    StudioStore& s() { return *h.store; }
    RangeStore() {
        h.open(makePhotoProject());
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.settle();
    }
    // A layer may have no mask list at all; that and an empty list both come back as an empty
    // vector.
    std::vector<LayerMask> masks() const {
        const ImageLayer& l = h.store->project->layers[0];
        return l.masks ? l.masks->toVector() : std::vector<LayerMask>{};
    }
    // Call this only while a mask component is selected, because the component is dereferenced
    // without a check.
    std::optional<ColorRangeMask> range() const { return h.store->currentMaskComponent()->colorRange; }
    std::size_t undoSteps() const { return h.undoCount(Workspace::image); }
};

TEST(StudioStoreMaskRanges, AColourRangeStartsAMaskAndWaitsForItsColour) {
    RangeStore t;
    // Turned on beforehand so that the check further down can show that adding a range turns it
    // off.
    t.s().liquifyEnabled = true;
    // The second argument asks for a new mask. With false the range joins the selected mask, and
    // here one is made only because there is none to join.
    t.s().addColorRangeMask(MaskOperation::add, false);
    ASSERT_EQ(t.masks().size(), 1u) << "no mask yet: a new one";
    // A copy by value, so the ids compared below do not depend on the live list.
    const LayerMask mask = t.masks()[0];
    EXPECT_EQ(mask.name.str(), "색상 범위");
    ASSERT_EQ(mask.components.size(), 1u);
    const MaskComponent& c = mask.components[0];
    EXPECT_EQ(c.label->str(), "색상 범위");
    // Equal to a default range: the component exists already but has no sample colour until the
    // pick.
    EXPECT_EQ(c.colorRange, ColorRangeMask{});
    EXPECT_TRUE(c.points.empty());
    EXPECT_EQ(*t.s().selectedMask, mask.id);
    EXPECT_EQ(*t.s().selectedMaskComponent, c.id);
    // The target names project, layer, mask and component, which is what lets a later pick be
    // recognised as meant for something else.
    EXPECT_EQ(*t.s().maskColorSampleTarget,
              (MaskColorSampleTarget{t.s().project->id, t.s().project->layers[0].id, mask.id, c.id}));
    EXPECT_EQ(*t.s().status, kPickStatus);
    EXPECT_FALSE(*t.s().liquifyEnabled);
    EXPECT_TRUE(*t.s().showMaskOverlay);
    ASSERT_TRUE(t.s().colorPreviewRequest());
    EXPECT_EQ(t.s().colorPreviewRequest()->purpose, ColorPreviewPurpose::maskRange);
    EXPECT_TRUE(t.s().isColorSamplingActive());

    // A luminance range joins the selected mask and asks for nothing.
    t.s().addLuminanceRangeMask(MaskOperation::subtract, false);
    ASSERT_EQ(t.masks().size(), 1u);
    ASSERT_EQ(t.masks()[0].components.size(), 2u);
    const MaskComponent& l = t.masks()[0].components[1];
    EXPECT_EQ(l.luminanceRange, (LuminanceRangeMask{0.25, 0.75, 0.15}));
    EXPECT_EQ(l.operation, MaskOperation::subtract);
    EXPECT_EQ(*t.s().selectedMaskComponent, l.id);
    EXPECT_FALSE(t.s().maskColorSampleTarget->has_value()) << "adding ends the pick";
    // With true a second mask is made although one is selected.
    t.s().addLuminanceRangeMask(MaskOperation::add, true);
    EXPECT_EQ(t.masks().size(), 2u) << "as a new mask";
    EXPECT_EQ(t.masks()[1].name.str(), "밝기 범위");
}

TEST(StudioStoreMaskRanges, RangesAreNotAddedOnTheTimelineOrWhileBusy) {
    for (const bool video : {true, false}) {
        RangeStore t;
        if (video) {
            // Only the workspace changes; the layers stay in the project, so masks() can still
            // show that nothing was added to them.
            StudioProject p = *t.s().project;
            p.workspace = Workspace::video;
            t.s().project = p;
        } else {
            t.s().isBusy = true;
        }
        // Asking for a new mask means the refusal cannot come from having no mask to join.
        t.s().addColorRangeMask(MaskOperation::add, true);
        t.s().addLuminanceRangeMask(MaskOperation::add, true);
        EXPECT_TRUE(t.masks().empty()) << video;
        EXPECT_FALSE(t.s().maskColorSampleTarget->has_value());
    }
}

TEST(StudioStoreMaskRanges, TheFirstPickSetsTheSaturationBandAndLaterPicksOnlyTheColour) {
    struct Row {
        const char* why;
        RGBColor pick;
        double saturationMin, saturationMax, hueWidth;
    };
    // The band is the colour's saturation plus and minus 0.25, kept within 0 and 1: pure red (1)
    // gives 0.75 to 1, and (1, 0.5, 0.5) with 0.5 gives 0.25 to 0.75. Near neutral, 0.02 / 0.52 is
    // about 0.04 and hue says little, so the band becomes 0 to 0.15 and a hue width of 180 lets
    // all hues in.
    const Row rows[] = {
        {"black", {0, 0, 0}, 0, 0.15, 180},
        {"near neutral", {0.5, 0.5, 0.52}, 0, 0.15, 180},
        {"pure red", {1, 0, 0}, 0.75, 1, 20},
        {"half saturated", {1, 0.5, 0.5}, 0.25, 0.75, 20},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        RangeStore t;
        t.s().addColorRangeMask(MaskOperation::add, true);
        // Counted after the range was added, so the one extra step below belongs to the pick
        // alone.
        const std::size_t before = t.undoSteps();
        t.s().applyMaskColorSample(r.pick.red, r.pick.green, r.pick.blue);
        const ColorRangeMask range = *t.range();
        EXPECT_EQ(range.sample, r.pick);
        EXPECT_NEAR(range.saturationMin, r.saturationMin, 1e-9);
        EXPECT_NEAR(range.saturationMax, r.saturationMax, 1e-9);
        EXPECT_EQ(range.hueWidth, r.hueWidth);
        EXPECT_EQ(range.luminanceMin, 0);
        EXPECT_EQ(range.softness, 0.15);
        EXPECT_FALSE(t.s().maskColorSampleTarget->has_value());
        EXPECT_EQ(*t.s().status, "색상 범위 선택됨 · 범위 폭과 부드러움을 조절하세요.");
        EXPECT_EQ(t.undoSteps(), before + 1);
    }

    RangeStore t;
    t.s().addColorRangeMask(MaskOperation::add, true);
    t.s().applyMaskColorSample(1, 0, 0);
    ColorRangeMask tuned = *t.range();
    // Different from the 20 that a first pick of a saturated colour sets, so a band worked out
    // again by the second pick would show.
    tuned.hueWidth = 45;
    t.s().setCurrentColorRange(tuned);
    t.s().beginMaskColorSampling();
    EXPECT_EQ(*t.s().status, kPickStatus);
    t.s().applyMaskColorSample(0, 0, 1);
    EXPECT_EQ(t.range()->sample, (RGBColor{0, 0, 1}));
    EXPECT_EQ(t.range()->hueWidth, 45) << "a re-pick keeps the user's bands";
    EXPECT_EQ(t.range()->saturationMin, 0.75);
}

TEST(StudioStoreMaskRanges, BadOrStalePicksChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    {
        RangeStore t;
        t.s().addColorRangeMask(MaskOperation::add, true);
        t.s().applyMaskColorSample(1.2, 0, 0);
        // NaN makes both "less than 0" and "greater than 1" false, so a check written only in
        // those terms would let it through.
        t.s().applyMaskColorSample(nan, 0, 0);
        EXPECT_FALSE(t.range()->sample);
        EXPECT_TRUE(t.s().maskColorSampleTarget->has_value()) << "picking goes on";
    }
    struct Row {
        const char* why;
        std::function<void(StudioStore&)> change;
    };
    // The selection is set directly on the store instead of through a selection command, so it is
    // the pick that has to notice that its target is no longer selected.
    const Row rows[] = {
        {"another layer", [](StudioStore& s) { s.selectedLayer.setQuietly(s.project->layers[1].id); }},
        {"another component", [](StudioStore& s) { s.selectedMaskComponent.setQuietly(Uuid::random()); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        RangeStore t;
        t.s().addColorRangeMask(MaskOperation::add, true);
        const std::vector<LayerMask> before = t.masks();
        r.change(t.s());
        t.s().applyMaskColorSample(1, 0, 0);
        // The colour itself is valid, so only the changed selection can be the reason that no mask
        // was altered.
        EXPECT_EQ(t.masks(), before);
        EXPECT_FALSE(t.s().maskColorSampleTarget->has_value()) << "a stale pick ends picking";
    }
}

TEST(StudioStoreMaskRanges, OtherCanvasToolsEndThePickAndAnEqualRangeRecordsNothing) {
    RangeStore t;
    t.s().addColorRangeMask(MaskOperation::add, true);
    t.s().maskEditingEnabled = true;
    t.s().beginMaskColorSampling();
    EXPECT_FALSE(*t.s().maskEditingEnabled) << "picking ends brush editing";
    EXPECT_EQ(*t.s().canvasNavigationTool, CanvasNavigationTool::edit);
    t.s().endColorSampling();
    EXPECT_FALSE(t.s().maskColorSampleTarget->has_value());
    // Picking has to be started again, since the call above ended it and the second way of ending
    // it would otherwise have nothing to clear.
    t.s().beginMaskColorSampling();
    t.s().clearMaskColorSampling();
    EXPECT_FALSE(t.s().maskColorSampleTarget->has_value()) << "the cancel button";
    EXPECT_EQ(*t.s().status, kPickStatus) << "cancelling leaves the status line";

    const std::size_t before = t.undoSteps();
    // Handing back the range as it stands must not create an undo step that takes back nothing.
    t.s().setCurrentColorRange(*t.range());
    ColorRangeMask invalid = *t.range();
    // The width is rejected, not clamped: the range keeps 20, its default, since no colour has
    // been picked yet.
    invalid.hueWidth = 400;
    t.s().setCurrentColorRange(invalid);
    EXPECT_EQ(t.undoSteps(), before);
    EXPECT_EQ(t.range()->hueWidth, 20);
}

TEST(StudioStoreMaskRanges, AClickOnThePhotoPicksFromTheCapturedPicture) {
    RangeStore t;
    t.s().addColorRangeMask(MaskOperation::add, true);
    // The captured picture is stored below together with the request it answers, so the request is
    // read while the pick is waiting.
    const ColorPreviewRequest request = *t.s().colorPreviewRequest();
    // A click before any picture has been captured neither sets a colour nor ends the pick, so the
    // user can click again.
    t.s().samplePointColor(0.5, 0.5);
    EXPECT_TRUE(t.s().maskColorSampleTarget->has_value()) << "no captured picture yet";
    // A 2 × 2 picture: green on the left column, blue on the right.
    const imaging::Image picture = imaging::Image::constant({0, 1, 0, 1})
                                       .cropped({0, 0, 1, 2})
                                       .composited(imaging::Image::constant({0, 0, 1, 1}).cropped({1, 0, 1, 2}));
    t.s().colorSamplingInput = StudioStore::ColorSamplingInput{request, picture};
    t.s().isRendering = false;  // the render that captured it has finished
    // On a picture two pixels wide, 0.75 falls at 1.5, the middle of the right column, so the
    // sample is blue. The height of 0.5 lies between the two rows, which does not matter because
    // both have the same colours.
    t.s().samplePointColor(0.75, 0.5);
    ASSERT_TRUE(t.range()->sample);
    EXPECT_NEAR(t.range()->sample->blue, 1, 1e-3);
    EXPECT_NEAR(t.range()->sample->green, 0, 1e-3);
    EXPECT_FALSE(t.s().maskColorSampleTarget->has_value());
}

}  // namespace
}  // namespace kavri::test
