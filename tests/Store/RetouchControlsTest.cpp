/*
 * Drives the retouch and face controls against a store with one selected 6000 × 4000 photo layer,
 * and checks the brush state, the texts and the values stored on the layer. The controls are free
 * functions that read and write the store, so each test calls them and then reads the store or
 * layer again. Undo steps are counted as a difference from a number taken just before the action.
 * A slider drag is bracketed by a begin and an end, which joins its changes into one step.
 */
#include <gtest/gtest.h>

#include "Store/DetailRetouchControls.hpp"
#include "Store/FaceAdjustmentControls.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

namespace rc = retouch_controls;
namespace fc = face_controls;

// A 6000 × 4000 photo layer, selected, holding `strokes` retouch strokes.
struct RetouchStore {
    StoreHarness h;
    // The edit runs on the layer before the project opens, so its values belong to the opened
    // state and aren't an edit to undo. The strokes are default ones, as the tests need their
    // number and not their content.
    explicit RetouchStore(int strokes = 0, std::function<void(ImageLayer&)> edit = {}) {
        StudioProject p = makePhotoProject();
        MediaAsset big = makeAsset(MediaKind::image, 6000, 4000, "big.jpg");
        p.assets = {big};
        ImageLayer layer = makeLayer(big, "big");
        if (strokes > 0) layer.retouchStrokes = CowList<RetouchStroke>(std::vector<RetouchStroke>(std::size_t(strokes)));
        if (edit) edit(layer);
        p.layers = {layer};
        h.open(p);
        h.store->selectedLayer = layer.id;
        h.settle();
    }
    StudioStore& s() { return *h.store; }
    // Looks the layer up on each call, so it shows the state after the latest edit. It needs a
    // selected image layer; without one it would dereference null.
    const ImageLayer& layer() { return *s().selectedImageLayer(); }
    std::size_t undoSteps() { return h.undoCount(Workspace::image); }
};

TEST(RetouchControls, StartingTheBrushOrSourcePickingCapsTheRadius) {
    RetouchStore c;
    c.s().liquifyEnabled = true;
    c.s().canvasNavigationTool = CanvasNavigationTool::hand;
    // Above the cap of 0.025, so enabling the brush must lower it. The cap never raises a radius:
    // the 0.01 set further down stays as it is.
    c.s().brushRadius = 0.04;
    rc::setRetouchBrushEnabled(c.s(), true);
    EXPECT_TRUE(*c.s().retouchEnabled);
    EXPECT_FALSE(*c.s().liquifyEnabled);
    EXPECT_EQ(*c.s().canvasNavigationTool, CanvasNavigationTool::edit);
    EXPECT_EQ(*c.s().brushRadius, 0.025);
    c.s().brushRadius = 0.04;
    rc::setRetouchBrushEnabled(c.s(), false);
    EXPECT_FALSE(*c.s().retouchEnabled);
    EXPECT_EQ(*c.s().brushRadius, 0.04) << "turning it off leaves the radius";
    c.s().brushRadius = 0.01;
    rc::setRetouchBrushEnabled(c.s(), true);
    EXPECT_EQ(*c.s().brushRadius, 0.01);

    rc::setRetouchBrushEnabled(c.s(), false);
    c.s().brushRadius = 0.1;
    // Picking a source also turns the brush on and applies the same cap, here from 0.1 to 0.025.
    rc::startRetouchSourcePicking(c.s());
    EXPECT_TRUE(*c.s().pickingRetouchSource);
    EXPECT_TRUE(*c.s().retouchEnabled);
    EXPECT_EQ(*c.s().brushRadius, 0.025);
    rc::setAutomaticRetouchSource(c.s(), false);
    EXPECT_FALSE(*c.s().pickingRetouchSource) << "switching the automatic source ends picking";
    EXPECT_FALSE(*c.s().autoRetouchSource);
}

TEST(RetouchControls, SourceControlsShowForModesThatCopyFromAPickedSource) {
    RetouchStore c;
    const struct {
        RetouchBrushMode mode;
        // The automatic flag decides only for heal. Clone, reflection and frequencyTexture show
        // the controls even with it on, and the last three modes hide them even with it off.
        bool automatic, shown;
    } cases[] = {{RetouchBrushMode::heal, true, false},          {RetouchBrushMode::heal, false, true},
                 {RetouchBrushMode::clone, true, true},          {RetouchBrushMode::reflection, true, true},
                 {RetouchBrushMode::frequencyTexture, true, true}, {RetouchBrushMode::dodge, false, false},
                 {RetouchBrushMode::burn, false, false},         {RetouchBrushMode::frequencyTone, false, false}};
    for (const auto& k : cases) {
        c.s().selectRetouchMode(k.mode);
        // Set after the mode, so the flag has the row's value whatever selecting a mode does to
        // it.
        c.s().autoRetouchSource = k.automatic;
        EXPECT_EQ(rc::showsRetouchSourceControls(c.s()), k.shown) << rc::modeTitle(k.mode) << ' ' << k.automatic;
    }
}

TEST(RetouchControls, TextsOfScopeCountsAndSeparation) {
    RetouchStore c(3);
    EXPECT_EQ(rc::strokeCountText(c.s()), "3개 보정");
    EXPECT_EQ(rc::scopeText(c.s()), "전체 레이어");
    // The scale is the layer's shorter side in pixels, 4000 of 6000 × 4000.
    EXPECT_EQ(rc::frequencySeparationPixelScale(c.s()), 4000);
    // No value means there is no text to show, while 0 is a result of its own with its own text.
    EXPECT_EQ(rc::eyeStatusText(std::nullopt), std::nullopt);
    EXPECT_EQ(rc::eyeStatusText(0), "눈 영역 없음");
    EXPECT_EQ(rc::eyeStatusText(2), "눈 영역 2곳");
    // With nothing selected the controls must still answer: no strokes, a scale of 0 and the
    // default eye setting of 1.
    c.s().selectedLayer = std::nullopt;
    EXPECT_EQ(rc::strokeCountText(c.s()), "0개 보정");
    EXPECT_EQ(rc::frequencySeparationPixelScale(c.s()), 0);
    EXPECT_EQ(rc::eyeSetting(c.s(), rc::EyeField::irisSaturation), 1);
}

TEST(RetouchControls, EyeSlidersStoreCompleteSettingsOneUndoStepPerDrag) {
    RetouchStore c;
    EXPECT_EQ(rc::eyeSetting(c.s(), rc::EyeField::irisSaturation), 1);
    const std::size_t steps = c.undoSteps();
    rc::eyeSliderEditingChanged(c.s(), true);
    // Each call writes to the layer at once, but the surrounding begin and end make the three
    // values one undo step, with 0.7 left at the end.
    for (double v : {0.1, 0.4, 0.7}) rc::setEyeSetting(c.s(), rc::EyeField::eyeWhites, v);
    rc::eyeSliderEditingChanged(c.s(), false);
    EXPECT_EQ(c.undoSteps(), steps + 1);
    DetailRetouchSettings expected;
    expected.eyeWhites = 0.7;
    EXPECT_EQ(c.layer().detailRetouch, expected);
    c.s().applyUndoRedo(false);
    // Undo restores the absence of settings, not a set of default values.
    EXPECT_EQ(c.layer().detailRetouch, std::nullopt);
}

TEST(RetouchControls, ClearingStrokesIsOneUndoStepAndNothingWithoutStrokes) {
    RetouchStore c(5);
    const std::size_t steps = c.undoSteps();
    rc::clearRetouchStrokes(c.s());
    // Clearing leaves an empty list in place instead of removing it, so the pointer is still valid
    // here.
    EXPECT_EQ(c.layer().retouchStrokes->size(), 0u);
    EXPECT_EQ(rc::strokeCountText(c.s()), "0개 보정");
    EXPECT_EQ(c.undoSteps(), steps + 1);
    rc::clearRetouchStrokes(c.s());
    EXPECT_EQ(c.undoSteps(), steps + 1) << "an empty list records nothing";
    c.s().applyUndoRedo(false);
    EXPECT_EQ(c.layer().retouchStrokes->size(), 5u);
    EXPECT_TRUE(c.s().selectedImageLayer());
}

TEST(FaceControls, ValuesSeedFromTheSingleAmountsAndEveryChangeStoresPortraitValues) {
    RetouchStore c(0, [](ImageLayer& l) { l.adjustments.skinSmoothing = 0.3; });
    // No portrait settings are stored yet, so smoothing is taken from the older skinSmoothing
    // amount, 0.3.
    PhotoFaceAdjustmentValues seed = fc::currentValues(c.s());
    EXPECT_EQ(seed.smoothing, 0.3);
    EXPECT_EQ(seed.definition, 0.65);
    fc::setAmount(c.s(), fc::Amount::brightness, 0.2);
    // The first change stores a full set of portrait values. The 0.3 moves into it and
    // skinSmoothing drops to 0, so the amount isn't held in both places.
    EXPECT_EQ(c.layer().adjustments.skinSmoothing, 0);
    ASSERT_TRUE(c.layer().adjustments.portraitSettings);
    EXPECT_EQ(c.layer().adjustments.portraitSettings->smoothing, 0.3);
    EXPECT_EQ(c.layer().adjustments.portraitSettings->brightness, 0.2);
}

TEST(FaceControls, LinkedEyePairsMoveTogether) {
    RetouchStore c(0, [](ImageLayer& l) {
        PhotoFaceAdjustmentValues v;
        v.liquify.leftEyeSize = 0.2;
        v.liquify.rightEyeSize = 0.5;
        v.liquify.leftEyeTilt = -0.3;
        v.liquify.rightEyeTilt = 0.6;
        v.liquify.linkEyeTilt = false;
        l.adjustments.portraitSettings = v;
    });
    // The size link is on by default, so both eyes take 0.4 whatever their earlier 0.2 and 0.5.
    fc::setLinkedEyeAmount(c.s(), fc::EyePair::size, 0.4);
    PhotoFaceAdjustmentValues v = fc::currentValues(c.s());
    EXPECT_EQ(v.liquify.leftEyeSize, 0.4);
    EXPECT_EQ(v.liquify.rightEyeSize, 0.4);
    const std::size_t steps = c.undoSteps();
    // Turning the link on copies the left amount to the right eye at once: 0.6 becomes -0.3. Both
    // changes form one undo step.
    fc::setEyeLink(c.s(), fc::EyePair::tilt, true);
    v = fc::currentValues(c.s());
    EXPECT_TRUE(v.liquify.linkEyeTilt);
    EXPECT_EQ(v.liquify.rightEyeTilt, -0.3);
    EXPECT_EQ(c.undoSteps(), steps + 1);
    // Turning the link off moves neither eye; it only lets the next change apply to the left one
    // alone.
    fc::setEyeLink(c.s(), fc::EyePair::tilt, false);
    fc::setLinkedEyeAmount(c.s(), fc::EyePair::tilt, 0.1);
    v = fc::currentValues(c.s());
    EXPECT_EQ(v.liquify.leftEyeTilt, 0.1);
    EXPECT_EQ(v.liquify.rightEyeTilt, -0.3) << "unlinked, only the left amount moves";
}

TEST(FaceControls, AutomaticKeepsOtherFieldsAndResetRestoresTheDefaults) {
    RetouchStore c(0, [](ImageLayer& l) {
        PhotoFaceAdjustmentValues v;
        v.brightness = 0.4;
        v.jaw = 0.2;
        v.liquify.linkEyeSize = false;
        l.adjustments.portraitSettings = v;
    });
    // Automatic writes smoothing, blemishes, tone and eyes, and leaves amounts set by hand, such
    // as brightness and jaw, untouched.
    fc::applyAutomatic(c.s());
    PhotoFaceAdjustmentValues v = fc::currentValues(c.s());
    EXPECT_EQ(v.brightness, 0.4);
    EXPECT_EQ(v.jaw, 0.2);
    EXPECT_EQ(v.smoothing, 0.25);
    EXPECT_EQ(v.blemishes, 0.25);
    EXPECT_EQ(v.tone, 0.15);
    EXPECT_EQ(v.eyes, 0.15);
    fc::reset(c.s());
    EXPECT_EQ(fc::currentValues(c.s()), PhotoFaceAdjustmentValues{});
    // The link was stored as off, so this shows that reset covers the link flags as well as the
    // amounts.
    EXPECT_TRUE(c.layer().adjustments.portraitSettings->liquify.linkEyeSize);
}

TEST(FaceControls, OneSliderDragIsOneUndoStep) {
    RetouchStore c;
    const std::size_t steps = c.undoSteps();
    c.s().beginEditing();
    // Adding 0.1 repeatedly ends a rounding error below 0.8, so the ninth pass still runs and the
    // result is compared with a tolerance.
    for (double v = 0; v <= 0.8; v += 0.1) fc::setAmount(c.s(), fc::Amount::smoothing, v);
    c.s().endEditing();
    EXPECT_EQ(c.undoSteps(), steps + 1);
    EXPECT_NEAR(fc::currentValues(c.s()).smoothing, 0.8, 1e-9);
    c.s().compareOriginal = true;
    EXPECT_EQ(c.undoSteps(), steps + 1) << "comparing is no edit";
}

}  // namespace
}  // namespace kavri::test
