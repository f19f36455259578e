/*
 * Checks how a saved set of adjustments and an own-colour recipe are applied to whatever is being
 * coloured: a photo layer, a video clip or a node of the clip's colour graph. The tests open a
 * ready-made project, select the target and call the store, so the selection decides where the
 * values land. They then compare the adjustments and count undo steps, since a call that changes
 * nothing must not leave a step. One test starts an asynchronous estimate and runs the queues
 * itself to see how a cancelled run answers.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"
#include "Store/StudioStoreOwnColor.hpp"
#include "support/RunMainQueue.hpp"

namespace kavri::test {
namespace {

// The arrays take their sizes from the recipe's own constants, and their contents are the same on
// every call. Two recipes made here therefore differ in strength alone, which lets a test
// recognise one by that number.
OwnColorRecipe recipe(double strength) {
    OwnColorRecipe r;
    r.controls.assign(OwnColorRecipe::kControlCount, 0.05f);
    r.curves.assign(OwnColorRecipe::kCurveCount, std::vector<float>(OwnColorRecipe::kCurveLength, 0.0f));
    r.strength = strength;
    return r;
}

TEST(StudioStorePhotoPresets, APresetReplacesTheTargetWholeInOneStepButKeepsItsLut) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    // The layer gets a value in every group the preset could leave behind: LUT path, recipe, look
    // and portrait. Only the path may survive.
    Adjustments& before = p.layers.mutableAt(0).adjustments;
    before.lutPath = Text("/luts/Mine.cube");
    before.ownColor = recipe(0.4);
    before.look = Text("milk-film");
    before.skinSmoothing = 0.3;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;

    Adjustments preset;
    preset.exposure = 0.7;
    preset.lutPath = Text("/etc/other.cube");
    s.applyPhotoPreset(preset);
    // The preset's own LUT path is dropped for the one the layer had. Fields the preset leaves
    // unset go back to their defaults instead of keeping the layer's values.
    Adjustments expected = preset;
    expected.lutPath = Text("/luts/Mine.cube");
    EXPECT_EQ(s.project->layers[0].adjustments, expected) << "recipe, look and portrait values go with the rest";
    EXPECT_EQ(h.undoCount(Workspace::image), 1u);
    s.applyPhotoPreset(preset);
    EXPECT_EQ(h.undoCount(Workspace::image), 1u) << "nothing changed";
    s.applyUndoRedo(false);
    EXPECT_EQ(s.project->layers[0].adjustments.ownColor, recipe(0.4));
    EXPECT_EQ(s.project->layers[1].adjustments, Adjustments{}) << "only the selected layer";
}

TEST(StudioStorePhotoPresets, APresetThatFailsItsCheckChangesNothingAndSaysWhy) {
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    // One value out of range is enough to refuse the whole preset, so the layer stays at its
    // defaults and no undo step appears.
    Adjustments wild;
    wild.exposure = 20;
    s.applyPhotoPreset(wild);
    EXPECT_EQ(*s.error, std::optional<std::string>("프리셋의 보정 값이 올바르지 않습니다."));
    EXPECT_EQ(s.project->layers[0].adjustments, Adjustments{});
    EXPECT_EQ(h.undoCount(Workspace::image), 0u);
}

TEST(StudioStorePhotoPresets, PresetsReachTheClipOrOnlyItsCorrectionNode) {
    Adjustments preset;
    // Saturation is 1 by default, so 1.6 marks the place the preset reached.
    preset.saturation = 1.6;
    {
        SCOPED_TRACE("clip");
        StoreHarness h;
        h.open(makeVideoProject());
        StudioStore& s = *h.store;
        // No colour node is selected here, so the values go to the clip's own adjustments.
        s.selectedClip = s.project->clips[1].id;
        s.replaceColorTargetAdjustments(preset);
        EXPECT_EQ(s.project->clips[1].adjustments, preset);
        EXPECT_EQ(h.undoCount(Workspace::video), 1u);
    }
    for (VideoColorNodeKind kind : {VideoColorNodeKind::correction, VideoColorNodeKind::output}) {
        SCOPED_TRACE(std::string(toString(kind)));
        StoreHarness h;
        StudioProject p = makeVideoProject();
        p.clips.mutableAt(0).colorGraph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
        Uuid node;
        // Finds the node of the wanted kind by walking the graph, because node ids are not known
        // in advance.
        for (const VideoColorNode& n : p.clips[0].colorGraph->nodes)
            if (n.kind == kind) node = n.id;
        h.open(p);
        StudioStore& s = *h.store;
        s.selectedClip = s.project->clips[0].id;
        s.selectedColorNode = node;
        s.applyPhotoPreset(preset);
        bool changed = false;
        for (const VideoColorNode& n : s.project->clips[0].colorGraph->nodes)
            changed |= n.adjustments.saturation == 1.6;
        // The correction node takes the preset and the output node refuses it. In both cases the
        // clip's own saturation stays 1, so the preset does not fall back to the clip when a node
        // cannot take it.
        EXPECT_EQ(changed, kind == VideoColorNodeKind::correction);
        EXPECT_EQ(s.project->clips[0].adjustments.saturation, 1);
    }
}

TEST(StudioStorePhotoPresets, ACancelledColourEstimateStillAnswersOnceAndChangesNothing) {
    // Its picture cannot even be read: a cancelled run says nothing of that, and touches nothing.
    StoreHarness h;
    h.open(makePhotoProject());
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    const Adjustments before = s.project->layers[0].adjustments;
    dispatch::CancellationSource cancel;
    int answers = 0;
    std::optional<std::string> failure;
    // The callback writes to locals by reference, so the test must not return while an answer
    // could still arrive.
    generateOwnColorRecipe(s, cancel.token(), [&](std::optional<std::string> f) {
        ++answers;
        failure = std::move(f);
    });
    cancel.cancel();
    runMainQueueUntil([&] { return answers > 0; });
    // The wait above ends at the first answer. Draining the queue afterwards gives a second one
    // the chance to arrive and break the count.
    h.queue->runUntilIdle();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(s.project->layers[0].adjustments, before);
    EXPECT_EQ(*s.error, std::nullopt);
}

TEST(StudioStorePhotoPresets, TheRecipeStrengthIsLimitedAndNeedsARecipe) {
    StoreHarness h;
    StudioProject p = makePhotoProject();
    p.layers.mutableAt(0).adjustments.ownColor = recipe(1);
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedLayer = s.project->layers[0].id;
    struct Case { double value; double stored; const char* why; };
    // The cases share one store and build on each other. From a strength of 1 they store 0.25,
    // then 1, then 0, which makes three undo steps. NAN leaves the 0 of the case before it and
    // adds no step, so the expected values depend on this order.
    for (const Case& c : {Case{0.25, 0.25, "within"}, Case{1.7, 1, "above"}, Case{-0.2, 0, "below"},
                          Case{NAN, 0, "not a number: ignored"}}) {
        SCOPED_TRACE(c.why);
        s.setOwnColorStrength(c.value);
        EXPECT_EQ(s.project->layers[0].adjustments.ownColor->strength, c.stored);
    }
    EXPECT_EQ(h.undoCount(Workspace::image), 3u);
    s.removeOwnColorRecipe();
    EXPECT_FALSE(s.project->layers[0].adjustments.ownColor.has_value());
    EXPECT_EQ(h.undoCount(Workspace::image), 4u);
    s.setOwnColorStrength(0.5);
    s.removeOwnColorRecipe();
    EXPECT_EQ(h.undoCount(Workspace::image), 4u) << "no recipe: nothing to change";
}

}  // namespace
}  // namespace kavri::test
