/*
 * Checks how writes to a StudioStore's published tool flags change one another and which calls
 * they send out. A test brings a fresh StoreHarness to a starting state, empties its log by
 * settling or clearing, makes one write and compares flags or log. Many checks compare the log as
 * a complete ordered list, so an added, missing or reordered call fails them. The later tests
 * cover when a liquify preparation is requested, how the panel choice is stored, and which
 * inspector tab changes request a new picture.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

// An image project on the editor with its first layer selected.
void openPhotoWithLayer(StoreHarness& h) {
    StudioProject p = makePhotoProject();
    h.open(p);
    h.store->selectedLayer = p.layers[0].id;
    // Opening and selecting may cause calls of their own, so the harness settles last. Callers
    // then start with an empty log and an exact comparison sees just their own writes.
    h.settle();
}

TEST(StudioStoreToolModes, LiquifyTakesTheCanvasFromRetouchAndSourcePicking) {
    StoreHarness h;
    openPhotoWithLayer(h);
    StudioStore& s = *h.store;
    s.retouchEnabled = true;
    s.pickingRetouchSource = true;
    s.pointRangePreview = PointRangePreview{ColorAdjustmentTarget::global(), Uuid::random()};
    // Drops the calls made by the three setup writes above, so the expected log holds those of the
    // liquify write: sampling ends and a picture is requested before the preparation.
    h.settle();
    s.liquifyEnabled = true;
    EXPECT_TRUE(*s.liquifyEnabled);
    EXPECT_FALSE(*s.retouchEnabled);
    EXPECT_FALSE(*s.pickingRetouchSource);
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(s.pointRangePreview->has_value());
    EXPECT_EQ(*h.log, (Log{"endColorSampling", "photoRequest", "prepareLiquify"}));
}

// Each row gives four flags, one write and the four flags expected afterwards. All four are
// checked because a write must also leave some modes alone: turning retouch on keeps an active
// source picking, while mask editing ends it.
TEST(StudioStoreToolModes, EachModeSwitchesTheOthersAsTheCanvasStatesAllow) {
    struct Case {
        bool liquify, retouch, picking, mask;  // before
        std::function<void(StudioStore&)> change;
        bool liquifyAfter, retouchAfter, pickingAfter, maskAfter;
        const char* why;
    };
    auto set = [](Published<bool> StudioStore::*flag, bool v) {
        return [flag, v](StudioStore& s) { (s.*flag) = v; };
    };
    for (const Case& c : {
             Case{false, false, true, false, set(&StudioStore::retouchEnabled, true), false, true, true, false,
                  "retouch keeps source picking"},
             Case{false, false, false, false, set(&StudioStore::pickingRetouchSource, true), false, false, true,
                  false, "source picking alone"},
             Case{true, false, false, false, set(&StudioStore::pickingRetouchSource, true), false, false, true, false,
                  "source picking ends liquify"},
             Case{false, true, true, false, set(&StudioStore::maskEditingEnabled, true), false, false, false, true,
                  "mask editing ends the other three"},
             Case{false, false, false, true, set(&StudioStore::retouchEnabled, true), false, true, false, false,
                  "retouch ends mask editing"},
             Case{false, true, false, false, set(&StudioStore::retouchEnabled, false), false, false, false, false,
                  "turning off goes back to free"},
         }) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        openPhotoWithLayer(h);
        StudioStore& s = *h.store;
        // The starting state goes through ordinary assignments, so their switching applies here
        // too and a later true may end an earlier mode. A new row needs a state that can be
        // reached in this order.
        s.liquifyEnabled = c.liquify;
        s.retouchEnabled = c.retouch;
        s.pickingRetouchSource = c.picking;
        s.maskEditingEnabled = c.mask;
        c.change(s);
        EXPECT_EQ(*s.liquifyEnabled, c.liquifyAfter);
        EXPECT_EQ(*s.retouchEnabled, c.retouchAfter);
        EXPECT_EQ(*s.pickingRetouchSource, c.pickingAfter);
        EXPECT_EQ(*s.maskEditingEnabled, c.maskAfter);
    }
}

TEST(StudioStoreToolModes, RetouchOnCancelsTheLiquifyPreparationEvenWhenLiquifyWasOff) {
    StoreHarness h;
    openPhotoWithLayer(h);
    h.store->retouchEnabled = true;
    EXPECT_EQ(*h.log, (Log{"endColorSampling", "photoRequest", "cancelLiquify"}));
}

// No flag was turned on before these writes. Three of them make no call, but liquify still sends
// one cancelLiquify, so its false branch must run even when the value does not change.
TEST(StudioStoreToolModes, AssigningFalseRunsOnlyTheFalseBranch) {
    StoreHarness h;
    openPhotoWithLayer(h);
    StudioStore& s = *h.store;
    s.retouchEnabled = false;
    s.pickingRetouchSource = false;
    s.maskEditingEnabled = false;
    EXPECT_TRUE(h.log->empty());
    s.liquifyEnabled = false;
    EXPECT_EQ(*h.log, (Log{"cancelLiquify"}));
}

TEST(StudioStoreToolModes, CompareOriginalEndsSamplingAndRefreshesOnEveryTrueWrite) {
    StoreHarness h;
    openPhotoWithLayer(h);
    StudioStore& s = *h.store;
    // The second pass writes true over true and must give the same three calls, so the reaction
    // cannot depend on a change of value.
    for (int i = 0; i < 2; ++i) {
        h.log->clear();
        s.compareOriginal = true;
        EXPECT_EQ(*h.log, (Log{"endColorSampling", "photoRequest", "photoRequest"}));
    }
    h.log->clear();
    s.compareOriginal = false;
    EXPECT_EQ(*h.log, (Log{"photoRequest"}));
}

TEST(StudioStoreToolModes, ShowingHomeClosesTheMonitorToolsButKeepsTheBrushes) {
    StoreHarness h;
    openPhotoWithLayer(h);
    StudioStore& s = *h.store;
    s.retouchEnabled = true;
    s.scopesVisible = true;
    s.frequencyPreviewMode = FrequencyPreviewMode::texture;
    s.photoActualPixels = true;
    s.showMaskOverlay = true;
    s.maskEditingEnabled = true;
    // Written last, liquify has already ended retouch when home opens, so it is the brush whose
    // flag is checked to survive.
    s.liquifyEnabled = true;
    s.isRendering = true;
    int photoCancels = h.photo->cancels;
    h.settle();
    s.showingHome = true;
    EXPECT_FALSE(*s.scopesVisible);
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(*s.showMaskOverlay);
    EXPECT_FALSE(*s.photoActualPixels);
    EXPECT_EQ(*s.frequencyPreviewMode, FrequencyPreviewMode::composite);
    EXPECT_TRUE(*s.liquifyEnabled);
    EXPECT_FALSE(*s.isRendering);
    EXPECT_GT(h.photo->cancels, photoCancels);
    EXPECT_EQ(h.count("startScopes"), 0);
    EXPECT_GE(h.count("cancelLiquify"), 1);
}

TEST(StudioStoreToolModes, LeavingHomeRestartsTheScopesOfTheWorkspace) {
    {
        StoreHarness h;
        h.open(makeVideoProject());
        h.store->showingHome = true;
        // Set after home is opened, because opening home turns this flag off. The scopes are now
        // wanted but not running, which is the state that leaving home has to resolve.
        h.store->scopesVisible = true;
        EXPECT_EQ(h.count("startScopes"), 0) << "nothing starts behind the home screen";
        EXPECT_EQ(*h.store->scopeSnapshot, nullptr);
        h.log->clear();
        h.store->showingHome = false;
        EXPECT_EQ(*h.log, (Log{"stopScopes", "startScopes"}));
    }
    {
        StoreHarness h;
        openPhotoWithLayer(h);
        h.store->showingHome = true;
        h.store->scopesVisible = true;
        h.log->clear();
        h.store->showingHome = false;
        EXPECT_EQ(*h.log, (Log{"stopScopes", "photoRequest"})) << "the photo render delivers the scope picture";
    }
}

TEST(StudioStoreLiquifyPreparation, IsAskedWithTheProbeOfTheCurrentBrushOnlyWhenBrushingIsPossible) {
    struct Case {
        std::function<void(StoreHarness&)> setUp;
        bool asks;
        const char* why;
    };
    for (const Case& c : {
             Case{[](StoreHarness&) {}, true, "image workspace"},
             Case{[](StoreHarness& h) { h.store->switchWorkspace(Workspace::raw); }, true, "raw workspace"},
             Case{[](StoreHarness& h) { h.store->compareOriginal = true; }, false, "comparing the original"},
             Case{[](StoreHarness& h) { h.store->showingHome = true; }, false, "home screen"},
             Case{[](StoreHarness& h) { h.store->beginEditing(); }, false, "gesture open"},
             Case{[](StoreHarness& h) { h.store->selectedLayer.setQuietly(std::nullopt); }, false, "no layer"},
             Case{[](StoreHarness& h) {
                      StudioProject p = *h.store->project;
                      p.workspace = Workspace::video;
                      h.store->project = p;
                  },
                  false, "video workspace"},
         }) {
        SCOPED_TRACE(c.why);
        StoreHarness h;
        openPhotoWithLayer(h);
        StudioStore& s = *h.store;
        c.setUp(h);
        // The quiet write turns the flag on without the switching of a plain assignment, which
        // could disturb the state setUp just made.
        s.liquifyEnabled.setQuietly(true);
        s.brushRadius = 0.2;
        s.brushStrength = 0.7;
        s.liquifyMode = LiquifyMode::pinch;
        s.previewMaxDimension = 1200;
        // Emptied and counted after the brush fields are written, so nothing those writes cause is
        // credited to the direct call below.
        h.imageEngine->preparations.clear();
        int cancels = h.imageEngine->cancels;
        s.updateLiquifyPreparation();
        ASSERT_EQ(h.imageEngine->preparations.size(), c.asks ? 1u : 0u);
        // A refused row still expects exactly one cancel, so refusing is not the same as doing
        // nothing.
        EXPECT_EQ(h.imageEngine->cancels, cancels + (c.asks ? 0 : 1));
        if (!c.asks) continue;
        const auto& prep = h.imageEngine->preparations[0];
        EXPECT_EQ(prep.layerID, **s.selectedLayer);
        EXPECT_EQ(prep.maxDimension, 1200);
        // The probe is a short stroke, 0.01 long in x and ending at (0.5, 0.5), that carries the
        // radius, strength and mode assigned above.
        EXPECT_EQ(prep.probe, (LiquifyStroke{{0.49, 0.5}, {0.5, 0.5}, 0.2, 0.7, LiquifyMode::pinch}));
    }
}

TEST(StudioStoreFocusedPanels, EverySetIsStoredForTheNextStart) {
    StoreHarness h;
    h.store->setFocusedPanels(false);
    EXPECT_FALSE(*h.store->focusedPanels);
    EXPECT_EQ(h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), false);
    // With the key removed, a setter that stopped on an equal value would leave it absent, since
    // focusedPanels is already false.
    h.defaults.remove(StudioStore::kFocusedPanelsKey);
    h.store->setFocusedPanels(false);
    EXPECT_EQ(h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), false) << "the current value is stored again";
}

// Two rules meet in the rows: a different tab calls focusAdjustments and closes the overview, and
// the crop tab (자르기) on either side requests a photo. Crop to crop therefore gives just the
// request and keeps the overview open.
TEST(StudioStoreInspectorTab, EnteringOrLeavingTheCropTabRefreshesThePreview) {
    struct Case {
        std::string from, to;
        Log expected;
        bool overviewAfter;
    };
    for (const Case& c : {
             Case{"색상", "자르기", {"focusAdjustments", "photoRequest"}, false},
             Case{"자르기", "마스크", {"focusAdjustments", "photoRequest"}, false},
             Case{"자르기", "자르기", {"photoRequest"}, true},
             Case{"색상", "마스크", {"focusAdjustments"}, false},
         }) {
        SCOPED_TRACE(c.from + " → " + c.to);
        StoreHarness h;
        openPhotoWithLayer(h);
        h.store->inspectorTab.setQuietly(c.from);
        h.store->inspectorOverview = true;
        h.log->clear();
        h.store->inspectorTab = c.to;
        EXPECT_EQ(*h.log, c.expected);
        EXPECT_EQ(*h.store->inspectorOverview, c.overviewAfter);
    }
}

}  // namespace
}  // namespace kavri::test
