// Whole observer cascades, in order: every neighbour call and every published write (after its
// own observers) lands in one log.
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// Owns a harness and the subscriptions that write to its log. Members are destroyed in reverse
// order, so the connections go before the store whose properties they watch.
struct CascadeFixture {
    StoreHarness h;
    std::vector<Connection> connections;

    explicit CascadeFixture(StudioProject p) {
        h.open(p);
        if (!p.layers.empty()) h.store->selectedLayer = p.layers[0].id;
        h.settle();
    }
    template <class P>
    void watch(P& property, std::string name) {
        // The callback copies the log pointer and the name, so it does not depend on the arguments
        // of this call. It records only the name, not the new value.
        connections.push_back(property.subscribe([log = h.log, name](const auto&) { log->push_back(name); }));
    }
    void watchCanvas() {
        StudioStore& s = *h.store;
        watch(s.liquifyEnabled, "liquify");
        watch(s.retouchEnabled, "retouch");
        watch(s.pickingRetouchSource, "picking");
        watch(s.maskEditingEnabled, "maskEditing");
    }
};

TEST(StudioStoreCascades, MaskEditingSwitchesTheOtherModesOffInOrder) {
    CascadeFixture f(makePhotoProject());
    StudioStore& s = *f.h.store;
    s.retouchEnabled = true;
    s.pickingRetouchSource = true;
    f.watchCanvas();
    // Cleared after the setup writes, which run cascades of their own and would otherwise be part
    // of the comparison.
    f.h.log->clear();
    s.maskEditingEnabled = true;
    // The write that starts the cascade is logged last, once its observers have switched the
    // others off. "liquify" is listed although this test never turned it on.
    EXPECT_EQ(*f.h.log, (Log{"endColorSampling", "photoRequest", "cancelLiquify", "liquify", "retouch", "picking",
                             "maskEditing"}));
}

TEST(StudioStoreCascades, SourcePickingEndsLiquifyAndMaskEditing) {
    CascadeFixture f(makePhotoProject());
    StudioStore& s = *f.h.store;
    s.liquifyEnabled = true;
    f.watchCanvas();
    f.h.log->clear();
    s.pickingRetouchSource = true;
    // Here mask editing is left before liquify is cancelled. Retouch is watched too, and its
    // absence from the list shows that picking a source does not write it.
    EXPECT_EQ(*f.h.log, (Log{"endColorSampling", "photoRequest", "maskEditing", "cancelLiquify", "liquify", "picking"}));
}

TEST(StudioStoreCascades, ShowingHomeRunsItsStepsInOrder) {
    CascadeFixture f(makePhotoProject());
    StudioStore& s = *f.h.store;
    // Each of these is switched on first so that showing the home screen has something to reset.
    s.frequencyPreviewMode = FrequencyPreviewMode::tone;
    s.photoActualPixels = true;
    s.scopesVisible = true;
    s.maskEditingEnabled = true;
    s.showMaskOverlay = true;
    f.watch(s.isRendering, "isRendering");
    f.watch(s.frequencyPreviewMode, "frequency");
    f.watch(s.photoActualPixels, "actualPixels");
    f.watch(s.scopesVisible, "scopes");
    f.watch(s.maskEditingEnabled, "maskEditing");
    f.watch(s.showMaskOverlay, "overlay");
    f.watch(s.showingHome, "home");
    // The cancel counter keeps its earlier total, so only a rise above this value counts.
    int photoCancels = f.h.photo->cancels;
    f.h.log->clear();
    s.showingHome = true;
    // Each refresh behind the home screen renders nothing and only clears isRendering.
    EXPECT_EQ(*f.h.log, (Log{"isRendering", "frequency", "isRendering", "actualPixels", "cancelLiquify",
                             "endColorSampling", "isRendering", "stopScopes", "scopes", "maskEditing", "isRendering",
                             "overlay", "isRendering", "stopScopes", "home"}));
    EXPECT_GT(f.h.photo->cancels, photoCancels);

    f.h.log->clear();
    s.showingHome = false;
    EXPECT_EQ(*f.h.log, (Log{"stopScopes", "home"})) << "leaving runs only the scopes steps";
}

TEST(StudioStoreCascades, TheProjectObserverCountsChecksTheComparisonAndSwapsPresentations) {
    StudioProject p = makeVideoProject();
    CascadeFixture f(p);
    StudioStore& s = *f.h.store;
    s.selectedClip = p.clips[0].id;
    // The comparison names a session, project, workspace and clip. Moving the project to the
    // motion workspace below breaks that match, which is why the observer writes the comparison.
    s.colorNodeComparison = ColorNodeComparison{s.session, p.id, Workspace::video, p.clips[0].id, Uuid::random(),
                                                ColorNodePreviewMode::input};
    s.effectLoopEnabled = true;
    f.watch(s.colorNodeComparison, "comparison");
    f.watch(s.effectLoopEnabled, "effectLoop");
    f.watch(s.project, "project");
    auto mutations = s.documentMutationRevision;
    f.h.log->clear();
    // The change is made on a copy and assigned once, so the revision must rise by exactly 1. The
    // video presentation is captured before the motion one is applied, and "project" closes the
    // log because its observers run first.
    StudioProject moved = *s.project;
    moved.workspace = Workspace::motion;
    s.project = moved;
    EXPECT_EQ(s.documentMutationRevision, mutations + 1);
    EXPECT_EQ(*f.h.log,
              (Log{"videoRequest", "comparison", "effectLoop", "capture:video", "apply:motion", "project"}));
}

}  // namespace
}  // namespace kavri::test
