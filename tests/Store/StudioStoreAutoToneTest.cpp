#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "Platform/Dispatch/Gate.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

constexpr const char* kAnalysing = "사진 밝기 분포를 분석하는 중…";
constexpr const char* kApplied = "자동 보정 적용 · 실행 취소로 되돌릴 수 있습니다";
constexpr const char* kChanged = "사진 또는 설정이 바뀌어 자동 보정을 취소했습니다";

// The fields are exposure, contrast, highlights and shadows, in the order in which the first test
// reads them back.
const PhotoAutoToneResult kMeasured{0.3, 1.02, 1, 0.01};

struct ToneStore {
    StoreHarness h;
    Uuid first, second;
    // Atomic because the engine's function is called on another thread than the one that reads the
    // count.
    std::atomic<int> measured = 0;
    ToneStore() {
        StudioProject p = makePhotoProject();
        Adjustments& a = p.layers.mutableAt(0).adjustments;
        // The four tone values differ from kMeasured, so a write shows in each of them. Saturation
        // and temperature lie outside the measurement and must survive it.
        a.exposure = -1, a.contrast = 1.3, a.highlights = 0.7, a.shadows = 0.2, a.saturation = 1.4, a.temperature = 5000;
        h.open(p);
        first = p.layers[0].id;
        second = p.layers[1].id;
        h.store->selectedLayer = first;
        h.settle();
        // The lambda keeps a pointer to this object, so a ToneStore must stay where it was built;
        // the atomic member already rules out copying it.
        h.imageEngine->tone = [this](const StudioProject&, const Uuid&) {
            ++measured;
            return kMeasured;
        };
    }
    const Adjustments& adjustments() const { return h.store->project->layers[0].adjustments; }
};

TEST(StudioStoreAutoTone, WritesTheMeasuredToneIntoTheLayerAsOneUndoStep) {
    ToneStore t;
    Uuid askedFor;
    t.h.imageEngine->tone = [&](const StudioProject&, const Uuid& layerID) {
        askedFor = layerID;
        return kMeasured;
    };
    t.h.store->applyAutoTone();
    // No post has run yet: busy and the analysing text are set inside applyAutoTone itself, before
    // it returns.
    EXPECT_TRUE(*t.h.store->isBusy);
    EXPECT_EQ(*t.h.store->status, kAnalysing);
    EXPECT_EQ(t.h.count("endTextEditing"), 1) << "a value being typed is committed first";
    // The measured result arrives as one post. The values below are written when it runs, and busy
    // is cleared with it.
    t.h.runPosts(1);

    EXPECT_EQ(askedFor, t.first);
    EXPECT_FALSE(*t.h.store->isBusy);
    EXPECT_EQ(*t.h.store->status, kApplied);
    EXPECT_EQ(t.adjustments().exposure, 0.3);
    EXPECT_EQ(t.adjustments().contrast, 1.02);
    EXPECT_EQ(t.adjustments().highlights, 1);
    EXPECT_EQ(t.adjustments().shadows, 0.01);
    EXPECT_EQ(t.adjustments().saturation, 1.4) << "everything but the tone stays";
    EXPECT_EQ(t.adjustments().temperature, 5000);
    EXPECT_EQ(t.h.undoCount(Workspace::image), 1u);

    // A single undo has to bring back all four values, which shows that they were written as one
    // change.
    t.h.store->applyUndoRedo(false);
    EXPECT_EQ(t.adjustments().exposure, -1);
    EXPECT_EQ(t.adjustments().contrast, 1.3);
    EXPECT_EQ(t.adjustments().highlights, 0.7);
    EXPECT_EQ(t.adjustments().shadows, 0.2);
}

TEST(StudioStoreAutoTone, StartsNothingWhenThereIsNoPhotoToMeasureOrTheStoreIsBusy) {
    struct Case {
        std::function<void(StoreHarness&)> set;
        const char* why;
    };
    for (const Case& c : {Case{[](StoreHarness& h) { h.store->isBusy = true; }, "busy"},
                          Case{[](StoreHarness& h) { h.store->selectedLayer = std::nullopt; }, "no selected layer"},
                          Case{[](StoreHarness& h) {
                                   // Replaces the project with a copy that has no assets: the
                                   // layer is still selected but its photo can't be found.
                                   StudioProject p = *h.store->project;
                                   p.assets = {};
                                   h.store->project = p;
                               },
                               "the layer's photo is gone"},
                          Case{[](StoreHarness& h) { h.open(makeVideoProject()); }, "a timeline workspace"}}) {
        SCOPED_TRACE(c.why);
        ToneStore t;
        c.set(t.h);
        // Read after the case has been set up, since the busy case starts with true and opening
        // another project may change the status. The test asks for no change, not for fixed
        // values.
        const bool wasBusy = *t.h.store->isBusy;
        const std::string status = *t.h.store->status;
        t.h.store->applyAutoTone();
        // Runs whatever might have been queued, so that a measurement started by mistake would
        // show in the count.
        t.h.queue->runUntilIdle();
        EXPECT_EQ(t.measured.load(), 0);
        EXPECT_EQ(*t.h.store->isBusy, wasBusy);
        EXPECT_EQ(*t.h.store->status, status);
        EXPECT_EQ(t.h.undoCount(Workspace::image), 0u);
    }
}

TEST(StudioStoreAutoTone, AResultIsDroppedWhenThePhotoOrItsSettingsChangedMeanwhile) {
    struct Case {
        std::function<void(ToneStore&)> change;
        const char* why;
    };
    for (const Case& c : {Case{[](ToneStore& t) { t.h.store->setActiveAdjustment(AdjustmentField::exposure, 0.8); },
                               "the layer's exposure was edited"},
                          Case{[](ToneStore& t) { t.h.store->selectedLayer = t.second; }, "another layer was selected"},
                          Case{[](ToneStore& t) { t.h.store->switchWorkspace(Workspace::raw); }, "the workspace switched"},
                          Case{[](ToneStore& t) {
                                   StudioProject p = *t.h.store->project;
                                   p.assets.mutableAt(0).width = 800;
                                   t.h.store->project = p;
                               },
                               "the photo's asset changed"}}) {
        SCOPED_TRACE(c.why);
        ToneStore t;
        dispatch::test::Gate gate;
        t.h.imageEngine->tone = [&](const StudioProject&, const Uuid&) {
            // Holds the measurement on its own thread until the test calls allow(), which keeps
            // the result from arriving before the change has been made.
            gate.pass();
            return kMeasured;
        };
        t.h.store->applyAutoTone();
        // Waits until the measurement has really begun. A change made earlier would be part of
        // what is measured, and the result would then rightly apply.
        ASSERT_TRUE(gate.waitEntered(1));
        c.change(t);
        t.h.settle();
        // Taken after the change has settled, so it includes that change and any undo step it
        // made. What follows can then differ only through the late result.
        const StudioProject before = *t.h.store->project;
        const std::size_t undoSteps = t.h.undoCount(Workspace::image);
        gate.allow();
        t.h.runPosts(1);
        EXPECT_EQ(*t.h.store->status, kChanged);
        EXPECT_FALSE(*t.h.store->isBusy);
        EXPECT_EQ(*t.h.store->project, before) << "nothing applied";
        EXPECT_EQ(t.h.undoCount(Workspace::image), undoSteps);
    }
}

TEST(StudioStoreAutoTone, AFailedMeasurementShowsItsMessage) {
    ToneStore t;
    // The return type is written out because a lambda that only throws would otherwise return void
    // and not fit the engine's function.
    t.h.imageEngine->tone = [](const StudioProject&, const Uuid&) -> PhotoAutoToneResult {
        throw StudioError(PhotoAutoToneService::kNoPhotoMessage);
    };
    t.h.store->applyAutoTone();
    // A failure comes back through the same single post as a result, and it clears busy too.
    t.h.runPosts(1);
    EXPECT_EQ(*t.h.store->error, std::optional<std::string>(PhotoAutoToneService::kNoPhotoMessage));
    EXPECT_FALSE(*t.h.store->isBusy);
    EXPECT_EQ(*t.h.store->status, kAnalysing) << "the status keeps the analysing text";
    EXPECT_EQ(t.adjustments().exposure, -1);
}

}  // namespace
}  // namespace kavri::test
