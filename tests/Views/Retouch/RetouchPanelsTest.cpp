/*
 * Checks the detail retouch panel and the detailed face panel through their widgets, with a real
 * store behind them. Each test builds a PanelStore, creates a panel on it, operates buttons,
 * sliders or fields, and then reads the layer or the store's brush state; some change the store
 * and read the panel's labels instead. The panels must therefore follow the store in both
 * directions. Most face amounts are checked at both ends: what the field shows in hundredths and
 * what the layer stores as a fraction.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/StudioNumberField.hpp"
#include "Views/Retouch/DetailRetouchPanel.hpp"
#include "Views/Retouch/DetailedFacePanel.hpp"
#include "Store/StudioStore.hpp"
#include "support/ScopedMainQueue.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

// A store with one 6000 × 4000 photo layer selected, off the home screen.
struct PanelStore {
    // The store receives a pointer to the defaults and a path in the folder, so it is declared
    // last and its own reference is released first.
    testing::TemporaryFolder folder;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::shared_ptr<StudioStore> store;

    // The strokes are default-made and carry no real brush work; only their number matters, for
    // the counter and the clear button.
    explicit PanelStore(int strokes = 0) {
        StudioStore::Options options;
        options.defaults = &defaults;
        options.recoveryDirectory = folder / "Recovery";
        options.restoresLastSession = false;
        store = std::make_shared<StudioStore>(std::move(options));
        MediaAsset asset;
        asset.kind = MediaKind::image;
        asset.name = Text("photo.jpg");
        asset.path = Text("/nonexistent/photo.jpg");
        asset.width = 6000;
        asset.height = 4000;
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = 6000;
        p.canvasHeight = 4000;
        ImageLayer layer;
        layer.name = "사진";
        layer.assetID = asset.id;
        if (strokes > 0) layer.retouchStrokes = CowList<RetouchStroke>(std::vector<RetouchStroke>(std::size_t(strokes)));
        p.assets = {asset};
        p.layers = {layer};
        store->project = p;
        store->selectedLayer = layer.id;
        store->showingHome = false;
        queue->runUntilIdle();
    }
    // Looks the layer up afresh at each call, so it shows the latest edit. A layer must be
    // selected, as the result is dereferenced unchecked.
    const ImageLayer& layer() const { return *store->selectedImageLayer(); }
};

TEST(DetailRetouchPanel, ShowsTheControlsOfTheChosenMode) {
    PanelStore s(3);
    DetailRetouchPanel panel(s.store);
    panel.show();
    EXPECT_EQ(panel.scopeLabel()->text(), QStringLiteral("전체 레이어"));
    EXPECT_EQ(panel.scopeLabel()->accessibleName(), QStringLiteral("브러시 범위: 전체 레이어"));
    EXPECT_EQ(panel.strokeCount()->text(), QStringLiteral("3개 보정"));
    EXPECT_EQ(panel.modePicker()->count(), 7);
    EXPECT_EQ(panel.modePicker()->currentText(), QStringLiteral("복구"));
    EXPECT_TRUE(panel.autoSourceToggle()->isVisible());
    EXPECT_FALSE(panel.sourceButton()->isVisible()) << "an automatic heal needs no source";
    EXPECT_FALSE(panel.frequencyGroup()->isVisible());

    // For each mode, which of the three controls should be visible. The starting mode is covered
    // by the checks above.
    const struct {
        RetouchBrushMode mode;
        bool autoSource, source, frequency;
    } cases[] = {{RetouchBrushMode::clone, false, true, false},
                 {RetouchBrushMode::dodge, false, false, false},
                 {RetouchBrushMode::frequencyTone, false, false, true},
                 {RetouchBrushMode::frequencyTexture, false, true, true}};
    for (const auto& c : cases) {
        panel.modePicker()->setCurrentIndex(panel.modePicker()->findData(int(c.mode)));
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // test sends it itself to make the panel act.
        panel.modePicker()->activated(panel.modePicker()->currentIndex());
        EXPECT_EQ(*s.store->retouchMode, c.mode);
        EXPECT_EQ(panel.autoSourceToggle()->isVisible(), c.autoSource) << int(c.mode);
        EXPECT_EQ(panel.sourceButton()->isVisible(), c.source) << int(c.mode);
        EXPECT_EQ(panel.frequencyGroup()->isVisible(), c.frequency) << int(c.mode);
    }
    s.store->updateRetouchBrushSettings(0.52, 0.01);
    // 0.01 of 4000, the photo's shorter side, is 40 pixels; the longer side would give 60.
    EXPECT_EQ(panel.separationRow()->valueLabel()->text(), QStringLiteral("40.0 px"));
    s.store->brushRadius = 0.025;
    s.store->brushStrength = 0.5;
    // The fraction 0.025 is shown as a percentage with one decimal, the strength of 0.5 without
    // any.
    EXPECT_EQ(panel.radiusRow()->valueLabel()->text(), QStringLiteral("2.5%"));
    EXPECT_EQ(panel.strengthRow()->valueLabel()->text(), QStringLiteral("50%"));
}

TEST(DetailRetouchPanel, ButtonsDriveTheBrushAndTheLayer) {
    PanelStore s(5);
    DetailRetouchPanel panel(s.store);
    panel.show();
    s.store->selectRetouchMode(RetouchBrushMode::clone);
    s.store->brushRadius = 0.04;
    panel.sourceButton()->click();
    EXPECT_TRUE(*s.store->pickingRetouchSource);
    EXPECT_TRUE(*s.store->retouchEnabled);
    // Starting to pick a source brings the radius down from the 0.04 set above.
    EXPECT_EQ(*s.store->brushRadius, 0.025);
    EXPECT_EQ(panel.sourceButton()->text(), QStringLiteral("원본 영역 선택 중"));
    // Picking has only begun: the button tells of it, but no source is recorded until a point is
    // chosen.
    EXPECT_EQ(panel.sourceStatus()->text(), QStringLiteral("원본 미지정"));
    panel.clearButton()->click();
    EXPECT_EQ(s.layer().retouchStrokes->size(), 0u);
    EXPECT_EQ(panel.strokeCount()->text(), QStringLiteral("0개 보정"));
}

TEST(DetailRetouchPanel, EyeSlidersShowNeutralValuesAndWriteTheLayer) {
    PanelStore s;
    DetailRetouchPanel panel(s.store);
    panel.show();
    // The eye rows exist from the start and are merely hidden until the section is opened.
    EXPECT_FALSE(panel.eyeRow(retouch_controls::EyeField::irisSaturation)->isVisible());
    panel.eyeDisclosure()->click();
    EXPECT_TRUE(panel.advanced());
    EXPECT_TRUE(panel.eyeRow(retouch_controls::EyeField::irisSaturation)->isVisible());
    EXPECT_EQ(panel.eyeRow(retouch_controls::EyeField::irisSaturation)->valueLabel()->text(), QStringLiteral("1.00"));
    // Calls the slider's callback directly, which stands for a drag to 0.5.
    panel.eyeRow(retouch_controls::EyeField::eyeRedness)->slider()->onValue(0.5);
    ASSERT_TRUE(s.layer().detailRetouch);
    EXPECT_EQ(s.layer().detailRetouch->eyeRedness, 0.5);
    // Writing one value creates the whole settings record, so the untouched saturation must come
    // out as its neutral 1 and not as 0.
    EXPECT_EQ(s.layer().detailRetouch->irisSaturation, 1);
    EXPECT_EQ(panel.eyeRow(retouch_controls::EyeField::eyeRedness)->valueLabel()->text(), QStringLiteral("0.50"));
    panel.eyeDisclosure()->click();
    EXPECT_FALSE(panel.eyeStatus()->isVisible()) << "collapsing clears the eye status";
    EXPECT_FALSE(panel.eyeCount());
}

TEST(DetailedFacePanel, CategoriesShowTheirAmountsAndEditTheLayer) {
    PanelStore s;
    {
        // The project is copied, changed and assigned back as a whole, so the store receives a
        // finished value. The layer now has a skin smoothing amount but no portrait settings.
        StudioProject p = *s.store->project;
        p.layers.mutableAt(0).adjustments.skinSmoothing = 0.3;
        s.store->project = p;
    }
    DetailedFacePanel panel(s.store);
    panel.show();
    ASSERT_TRUE(panel.row(face_controls::Amount::smoothing));
    // With no portrait settings present, the row takes its amount from skinSmoothing: 0.3 is shown
    // as 30.
    EXPECT_EQ(panel.row(face_controls::Amount::smoothing)->field()->value(), 30);
    EXPECT_EQ(panel.row(face_controls::Amount::definition)->field()->value(), 65);
    // 150 means 1.5, which is limited to 1. This first edit also creates the portrait settings and
    // sets skinSmoothing to 0, so the amount is no longer kept there.
    panel.row(face_controls::Amount::blemishes)->field()->onCommit(150);
    ASSERT_TRUE(s.layer().adjustments.portraitSettings);
    EXPECT_EQ(s.layer().adjustments.portraitSettings->blemishes, 1);
    EXPECT_EQ(s.layer().adjustments.skinSmoothing, 0);

    panel.categoryButton(face_controls::Category::nose)->click();
    EXPECT_EQ(panel.category(), face_controls::Category::nose);
    // row() gives null for an amount outside the chosen category, so a row has to be fetched after
    // its category is opened.
    EXPECT_FALSE(panel.row(face_controls::Amount::smoothing));
    panel.row(face_controls::Amount::noseHeight)->field()->onCommit(-250);
    // Nose height goes both ways: -250 means -2.5 and is limited to -1.
    EXPECT_EQ(s.layer().adjustments.portraitSettings->liquify.noseHeight, -1);

    panel.automaticButton()->click();
    EXPECT_EQ(s.layer().adjustments.portraitSettings->smoothing, 0.25);
    panel.resetButton()->click();
    // Reset keeps the settings record and returns every value in it to its default.
    EXPECT_EQ(*s.layer().adjustments.portraitSettings, PhotoFaceAdjustmentValues{});
}

TEST(DetailedFacePanel, TypedValuesAreHundredthsWithinTheRange) {
    PanelStore s;
    DetailedFacePanel panel(s.store);
    panel.show();
    // The cases share one layer and run in order. The last two expect 0.35 because text that is no
    // finite number must leave the value from the case before them; the spaces around 35 are
    // ignored. Blemishes stop at 0, while nose height reaches down to -1.
    const struct {
        face_controls::Category category;
        face_controls::Amount amount;
        const char* text;
        double stored;
    } cases[] = {{face_controls::Category::nose, face_controls::Amount::noseHeight, "150", 1},
                 {face_controls::Category::nose, face_controls::Amount::noseHeight, "-250", -1},
                 {face_controls::Category::skin, face_controls::Amount::blemishes, "150", 1},
                 {face_controls::Category::skin, face_controls::Amount::blemishes, "-20", 0},
                 {face_controls::Category::mouth, face_controls::Amount::smile, " 35 ", 0.35},
                 {face_controls::Category::mouth, face_controls::Amount::smile, "abc", 0.35},
                 {face_controls::Category::mouth, face_controls::Amount::smile, "inf", 0.35}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        // Opening the category first is what makes the row available, and the row is looked up
        // again in each round.
        panel.categoryButton(k.category)->click();
        FaceSliderRow* row = panel.row(k.amount);
        ASSERT_TRUE(row);
        // Selects the shown number so that the keys replace it instead of adding to it; Return
        // then commits.
        row->field()->selectAll();
        QTest::keyClicks(row->field(), QString::fromUtf8(k.text));
        QTest::keyClick(row->field(), Qt::Key_Return);
        // Read from the store, not from the field, so the check covers what was really written.
        PhotoFaceAdjustmentValues v = face_controls::currentValues(*s.store);
        EXPECT_DOUBLE_EQ(face_controls::amountOf(v, k.amount), k.stored);
    }
}

TEST(DetailedFacePanel, EyeRowsFollowTheirLinks) {
    PanelStore s;
    DetailedFacePanel panel(s.store);
    panel.show();
    panel.categoryButton(face_controls::Category::eyes)->click();
    ASSERT_TRUE(panel.row(face_controls::Amount::leftEyeSize));
    EXPECT_FALSE(panel.row(face_controls::Amount::rightEyeSize)) << "linked: one slider for both";
    panel.row(face_controls::Amount::leftEyeSize)->slider()->onValue(0.4);
    // While the eyes are linked, moving the left slider writes the same size to the right eye.
    EXPECT_EQ(s.layer().adjustments.portraitSettings->liquify.rightEyeSize, 0.4);
    panel.linkButton(face_controls::EyePair::size)->click();
    EXPECT_FALSE(s.layer().adjustments.portraitSettings->liquify.linkEyeSize);
    // Unlinking is stored on the layer and brings back the right eye's own row.
    ASSERT_TRUE(panel.row(face_controls::Amount::rightEyeSize)) << "unlinked: left and right";
    EXPECT_EQ(panel.linkButton(face_controls::EyePair::size)->accessibleName(), QStringLiteral("눈 크기 좌우 연결"));
    // The comparison is a flag of the store, not of the panel.
    panel.originalToggle()->click();
    EXPECT_TRUE(*s.store->compareOriginal);
}

}  // namespace
}  // namespace kavri::test
