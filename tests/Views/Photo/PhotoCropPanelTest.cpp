/*
 * Checks the crop panel in both directions: typed fields, ratio entries and buttons must change
 * the selected layer's crop, and a crop set through the store must come back into the fields and
 * the pixel size. The layer keeps the crop as fractions of the picture while the fields show
 * percent, so expected values differ by a factor of 100. The fixture puts the store in crop mode
 * before it builds the panel.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Views/Photo/PhotoCropPanel.hpp"
#include "PhotoClipboardHarness.hpp"
#include "Platform/Interface/StudioNumberField.hpp"

namespace kavri::test {
namespace {

// Photo "A" (400 × 300) selected in crop mode, with the crop panel shown over the store.
struct CropPanelFixture : PhotoClipboardHarness {
    // Belongs to the derived struct, so the panel is destroyed before the window and store of the
    // base.
    std::unique_ptr<PhotoCropPanel> panel;

    // The crop goes in by assigning the project directly, which records no undo step; that is why
    // tests can expect a count of exactly 1 after their first edit. The queue is drained before
    // the panel is built, so work queued by these changes does not run into the test.
    explicit CropPanelFixture(std::optional<ImageCrop> crop = std::nullopt) {
        StudioProject p = *store->project;
        p.layers.mutableAt(0).crop = crop;
        store->project = p;
        store->inspectorTab = std::string("자르기");
        queue->runUntilIdle();
        panel = std::make_unique<PhotoCropPanel>(store);
        panel->resize(300, 400);
        panel->show();
    }
    QStringList fields() const {
        QStringList texts;
        for (int i = 0; i < 4; ++i) texts << panel->field(i)->text();
        return texts;
    }
    // Selecting the old text first makes the keys replace it instead of adding to it, and Return
    // commits the entry.
    void type(int field, const QString& text) {
        StudioNumberField* f = panel->field(field);
        f->selectAll();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Return);
    }
    // Triggers the entry without opening the menu. An entry that is missing is reported as a
    // failure, so a renamed ratio does not pass unnoticed.
    void choose(const QString& ratio) {
        for (QAction* action : panel->ratioButton()->menu()->actions())
            if (action->text() == ratio) return action->trigger();
        ADD_FAILURE() << ratio.toStdString();
    }
    // Needs a selected image layer, because the selection is dereferenced without a check.
    std::optional<ImageCrop> crop() const { return store->selectedImageLayer()->crop; }
    };

TEST(PhotoCropPanel, ShowsTheWholePictureForALayerWithoutACrop) {
    CropPanelFixture f;
    EXPECT_EQ(f.fields(), (QStringList{"0", "0", "100", "100"}));
    EXPECT_EQ(f.panel->ratioButton()->text(), QStringLiteral("자유 비율"));
    EXPECT_EQ(f.panel->pixelSizeLabel()->text(), QStringLiteral("400 × 300"));
    QStringList items;
    for (QAction* action : f.panel->ratioButton()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"자유", "원본 비율", "1:1", "4:5", "5:4", "2:3", "3:2", "16:9", "9:16"}));
    EXPECT_EQ(f.panel->toolTip(), QStringLiteral("사진의 모서리를 끌어 자르고, 영역 안을 끌어 위치를 이동합니다."));
    EXPECT_EQ(f.panel->doneButton()->toolTip(), QStringLiteral("자르기 적용 · Enter"));

    // Typing a left edge stores the full crop: no room to move, but a change of the project.
    f.type(0, "10");
    ASSERT_TRUE(f.crop());
    // At full width the left edge can only be 0, so the typed 10 % ends at 0 and the stored crop
    // equals the default one.
    EXPECT_EQ(*f.crop(), ImageCrop{});
    EXPECT_EQ(f.undoCount(), 1u);
    EXPECT_EQ(f.fields(), (QStringList{"0", "0", "100", "100"}));

    f.store->selectedLayer = std::nullopt;
    EXPECT_EQ(f.fields(), (QStringList{"0", "0", "100", "100"}));
    EXPECT_TRUE(f.panel->pixelSizeLabel()->isHidden());
}

TEST(PhotoCropPanel, FieldsAndRatiosEditTheCropAndFollowItsChanges) {
    CropPanelFixture f(ImageCrop{0.2, 0.2, 0.5, 0.5, std::nullopt});
    EXPECT_EQ(f.fields(), (QStringList{"20", "20", "50", "50"}));
    // The label multiplies the fractions by the picture's size: 0.5 × 400 = 200 and 0.5 × 300 =
    // 150.
    EXPECT_EQ(f.panel->pixelSizeLabel()->text(), QStringLiteral("200 × 150"));

    // The fields run left, top, width, height, so index 2 is the width, and 25.5 % is stored as
    // 0.255.
    f.type(2, "25.5");
    EXPECT_DOUBLE_EQ(f.crop()->width, 0.255);
    EXPECT_EQ(f.fields()[2], QStringLiteral("25.5"));
    f.type(1, "abc");
    EXPECT_DOUBLE_EQ(f.crop()->y, 0.2) << "text that is not a number changes nothing";
    EXPECT_EQ(f.fields()[1], QStringLiteral("20"));

    // The original ratio of 400 × 300 is no preset, so the title shows it as a number.
    f.choose(QStringLiteral("원본 비율"));
    ASSERT_TRUE(f.crop()->aspectRatio);
    EXPECT_DOUBLE_EQ(*f.crop()->aspectRatio, 400.0 / 300);
    EXPECT_EQ(f.panel->ratioButton()->text(), QStringLiteral("1.33:1"));
    f.choose(QStringLiteral("3:2"));
    EXPECT_EQ(f.panel->ratioButton()->text(), QStringLiteral("3:2"));
    f.choose(QStringLiteral("16:9"));
    EXPECT_EQ(f.panel->ratioButton()->text(), QStringLiteral("16:9"));
    f.choose(QStringLiteral("자유"));
    EXPECT_EQ(f.panel->ratioButton()->text(), QStringLiteral("자유 비율"));
    EXPECT_FALSE(f.crop()->aspectRatio);

    // A change made elsewhere, as a canvas drag does, shows at once.
    f.store->setPhotoCrop(ImageCrop{0.5, 0.25, 0.25, 0.5, std::nullopt});
    EXPECT_EQ(f.fields(), (QStringList{"50", "25", "25", "50"}));
    EXPECT_EQ(f.panel->pixelSizeLabel()->text(), QStringLiteral("100 × 150"));
}

TEST(PhotoCropPanel, ResetRemovesTheCropAndDoneLeavesCropMode) {
    CropPanelFixture f(ImageCrop{0.1, 0.1, 0.5, 0.5, 1.0});
    f.panel->resetButton()->click();
    EXPECT_FALSE(f.crop());
    EXPECT_EQ(f.undoCount(), 1u);
    f.panel->resetButton()->click();
    EXPECT_EQ(f.undoCount(), 1u) << "resetting an uncropped layer records nothing";

    // Starts from the hand tool, so the check below can see that Done goes back to editing.
    f.store->canvasNavigationTool = CanvasNavigationTool::hand;
    f.panel->doneButton()->click();
    EXPECT_EQ(*f.store->inspectorTab, "색상");
    EXPECT_EQ(*f.store->canvasNavigationTool, CanvasNavigationTool::edit);
    f.panel->doneButton()->click();
    EXPECT_EQ(*f.store->inspectorTab, "색상") << "outside crop mode it does nothing";
}

}  // namespace
}  // namespace kavri::test
