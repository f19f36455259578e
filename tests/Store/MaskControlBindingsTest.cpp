/*
 * Checks that edits made through mask controls reach only the mask they were aimed at. BoundStore
 * opens a project with two masks on its first layer, and a test then captures a Target or an
 * AdjustmentBinding while mask A1 is selected and writes through it. The results are read back
 * from the store's project and from the undo count of the image workspace. A captured target has
 * to match the current project, layer and mask at the moment of writing, otherwise the write is
 * dropped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Store/MaskControlBindings.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

namespace B = MaskControlBindings;

// The photo project with layer A selected, holding masks A1 and A2 (A1 selected).
struct BoundStore {
    StoreHarness h;
    LayerMask a1, a2;
    StudioStore& s() { return *h.store; }
    BoundStore() {
        StudioProject p = makePhotoProject();
        // The masks go into the project before it is opened, so they belong to the starting state
        // and not to an edit. The tests rely on this when they expect exactly one undo step after
        // the first write.
        p.layers.mutableAt(0).masks = CowList<LayerMask>{a1, a2};
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.store->selectedMask = a1.id;
        h.settle();
    }
    // Returns a copy, so the result stays valid when the next edit replaces the project.
    LayerMask stored(std::size_t i) const { return (*h.store->project->layers[0].masks)[i]; }
    std::size_t steps() const { return h.undoCount(Workspace::image); }
};

TEST(MaskControlBindings, WritesTheTargetMaskAsOneStepWhileItIsCurrent) {
    BoundStore t;
    const B::Target target = B::currentTarget(t.s());
    EXPECT_EQ(target.maskID, t.a1.id);
    B::update(target, t.s(), [](LayerMask& m) { m.feather = 0.2; });
    EXPECT_EQ(t.stored(0).feather, 0.2);
    EXPECT_EQ(t.steps(), 1u);
    B::update(target, t.s(), [](LayerMask& m) { m.feather = 0.2; });
    EXPECT_EQ(t.steps(), 1u) << "the same value records nothing";

    // During an interactive edit the changes join one step.
    t.s().beginEditing();
    // Both values differ from the stored one, so outside the begin/end pair they would be separate
    // steps. Inside it the count goes only from 1 to 2.
    B::update(target, t.s(), [](LayerMask& m) { m.density = 0.5; });
    B::update(target, t.s(), [](LayerMask& m) { m.density = 0.4; });
    t.s().endEditing();
    EXPECT_EQ(t.steps(), 2u);
}

TEST(MaskControlBindings, DropsEditsOfAStaleTarget) {
    struct Case {
        const char* why;
        std::function<void(BoundStore&)> stale;
    };
    const Case cases[] = {
        {"another mask selected", [](BoundStore& t) { t.s().selectedMask = t.a2.id; }},
        {"another layer selected", [](BoundStore& t) { t.s().selectedLayer = t.s().project->layers[1].id; }},
        {"the mask deleted", [](BoundStore& t) {
             t.s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = CowList<LayerMask>{t.a2}; });
         }},
        {"another project", [](BoundStore& t) {
             // The copy keeps the same layer and mask ids and the same selection. Only the project
             // id differs, which shows that the id is part of the match.
             StudioProject other = *t.s().project;
             other.id = Uuid::random();
             t.s().project = other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BoundStore t;
        const B::AdjustmentBinding exposure = B::adjustmentBinding(B::AdjustmentKey::field(&MaskAdjustments::exposure), *t.h.store);
        const B::AdjustmentBinding contrast = B::adjustmentBinding(B::AdjustmentKey::field(&MaskAdjustments::contrast), *t.h.store);
        // A stored value of 0.5 makes the later check meaningful: a stale exposure reads 0 because
        // it is neutral, not because nothing was ever set.
        exposure.set(0.5);
        const B::Target target = B::currentTarget(t.s());
        c.stale(t);
        // Taken after the change, since deleting the mask is an edit of its own and may add a
        // step.
        const std::size_t steps = t.steps();
        const StudioProject before = *t.s().project;
        B::update(target, t.s(), [](LayerMask& m) { m.feather = 0.3; });
        exposure.set(1.5);
        EXPECT_EQ(*t.s().project, before);
        EXPECT_EQ(t.steps(), steps);
        EXPECT_EQ(exposure.get(), 0) << "a stale slider shows the neutral value";
        // Neutral depends on the field: 0 for exposure, but 1 for contrast.
        EXPECT_EQ(contrast.get(), 1);
    }
}

TEST(MaskControlBindings, AdjustmentSlidersIgnoreNonFiniteAndUnchangedValues) {
    BoundStore t;
    int warned = 0;
    const B::AdjustmentBinding exposure =
        B::adjustmentBinding(B::AdjustmentKey::field(&MaskAdjustments::exposure), *t.h.store, [&] { ++warned; });
    exposure.set(0.75);
    EXPECT_EQ(t.stored(0).adjustments.exposure, 0.75);
    EXPECT_EQ(exposure.get(), 0.75);
    // 0.75 equals the stored value and the other two are not finite. The three calls together give
    // one warning, and the undo count stays at the single step from the first set.
    for (double v : {0.75, double(NAN), double(INFINITY)}) exposure.set(v);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(t.steps(), 1u);

    const B::AdjustmentBinding texture = B::adjustmentBinding(B::AdjustmentKey::localTexture(), *t.h.store);
    EXPECT_EQ(texture.get(), 0);
    texture.set(0.4);
    ASSERT_TRUE(t.stored(0).adjustments.localDetail);
    EXPECT_EQ(t.stored(0).adjustments.localDetail->texture, 0.4);
    EXPECT_EQ(t.stored(0).adjustments.localDetail->clarity, 0) << "made with the rest at 0";
}

}  // namespace
}  // namespace kavri::test
