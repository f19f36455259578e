/*
 * Checks the sheet that pastes copied adjustments onto several photos. A request made by the store
 * from the clipboard and a target layer is handed to the sheet, the check boxes choose groups and
 * photos, and applying writes them to the project as one undo step. The request belongs to the
 * project as it was when the sheet opened, so a later edit blocks applying, while a later copy has
 * no effect on it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "Views/Photo/PhotoAdjustmentPasteSheet.hpp"
#include "PhotoClipboardHarness.hpp"

namespace kavri::test {
namespace {

// The sheet is a child of the harness window but owned here. As a member of the derived struct it
// is destroyed before the base's window, so the window does not delete it a second time.
struct SheetHarness : PhotoClipboardHarness {
    std::unique_ptr<PhotoAdjustmentPasteSheet> sheet;

    // Copies from "A" and opens the sheet for `layer`.
    void openFor(const Uuid& layer) {
        // The copy has to come first, since the request is made from what the clipboard holds. The
        // request is then moved into the sheet.
        store->copyPhotoAdjustments(a);
        auto request = store->makePhotoAdjustmentPasteRequest(layer);
        ASSERT_TRUE(request);
        sheet = std::make_unique<PhotoAdjustmentPasteSheet>(store, std::move(*request), window.get());
        sheet->show();
        QApplication::processEvents();
    }
    // Boxes are found by accessible name, because the visible text of a long name is shortened.
    QCheckBox* box(const QString& accessibleName) const { return named<QCheckBox>(*sheet, accessibleName); }
    QString count() const { return sheet->findChild<QLabel*>(QStringLiteral("photoCount"))->text(); }
    QPushButton* toggleAll() const { return sheet->findChild<QPushButton*>(QStringLiteral("toggleAllPhotos")); }
    QPushButton* button(const QString& title) const {
        for (QPushButton* b : sheet->findChildren<QPushButton*>())
            if (b->text() == title) return b;
        return nullptr;
    }
    // Asks whether the label is hidden within the sheet, regardless of whether the sheet is on
    // screen.
    bool warningShown() const { return sheet->findChild<QLabel*>(QStringLiteral("staleWarning"))->isVisibleTo(sheet.get()); }
};

// The project has the photos A, B and C and the text layer T. T gets no box and is not counted, so
// the total is 3.
TEST(PhotoAdjustmentPasteSheet, OpensWithEveryGroupAndOnlyItsLayerChosen) {
    SheetHarness h;
    h.openFor(h.b);
    for (const char* group : {"노출 · 톤", "화이트밸런스", "색상 · 곡선", "선명도 · 노이즈", "인물", "필름 · LUT · 비네트"}) {
        QCheckBox* box = h.box(QString::fromUtf8(group) + QStringLiteral(" 붙여넣기"));
        ASSERT_NE(box, nullptr) << group;
        EXPECT_TRUE(box->isChecked()) << group;
    }
    EXPECT_FALSE(h.box(QStringLiteral("A 사진 선택"))->isChecked());
    EXPECT_TRUE(h.box(QStringLiteral("B 사진 선택"))->isChecked());
    EXPECT_EQ(h.box(QStringLiteral("T 사진 선택")), nullptr) << "a text layer is no photo";
    EXPECT_EQ(h.count(), QStringLiteral("사진 1/3"));
    EXPECT_EQ(h.sheet->findChild<QLabel*>(QStringLiteral("photoCount"))->accessibleName(), QStringLiteral("사진 3개 중 1개 선택"));
    EXPECT_EQ(h.toggleAll()->text(), QStringLiteral("전체 선택"));
    EXPECT_NE(PhotoClipboardHarness::named<QLabel>(*h.sheet, QStringLiteral("복사한 보정: A")), nullptr);
    EXPECT_TRUE(h.sheet->canApply());
    EXPECT_FALSE(h.warningShown());
}

TEST(PhotoAdjustmentPasteSheet, ApplyPastesTheChosenGroupsOntoTheChosenPhotosInOneStep) {
    SheetHarness h;
    h.openFor(h.b);
    h.box(QStringLiteral("C 사진 선택"))->setChecked(true);
    // Unticks five of the six groups, which leaves white balance alone.
    for (const char* group : {"노출 · 톤", "색상 · 곡선", "선명도 · 노이즈", "인물", "필름 · LUT · 비네트"})
        h.box(QString::fromUtf8(group) + QStringLiteral(" 붙여넣기"))->setChecked(false);
    EXPECT_EQ(h.count(), QStringLiteral("사진 2/3"));
    h.store->copyPhotoAdjustments(h.c);  // a later copy does not change what the sheet pastes
    h.button(QStringLiteral("적용"))->click();
    // This is the temperature copied from A; both photos get it, in the single undo step checked
    // below.
    EXPECT_EQ(h.layer(h.b).adjustments.temperature, 5200);
    EXPECT_EQ(h.layer(h.c).adjustments.temperature, 5200);
    EXPECT_EQ(h.layer(h.b).adjustments.exposure, 0) << "tone was not chosen";
    EXPECT_EQ(h.undoCount(), 1u);
    EXPECT_EQ(*h.store->status, "2개 보정 적용됨");
    EXPECT_FALSE(h.sheet->isVisible());
}

TEST(PhotoAdjustmentPasteSheet, ApplyIsDisabledWithoutAGroupOrPhotoAndAfterAnEdit) {
    SheetHarness h;
    h.openFor(h.a);
    // With one of three photos chosen the button selects the rest. Once all are chosen, the same
    // button clears them.
    h.toggleAll()->click();
    EXPECT_EQ(h.count(), QStringLiteral("사진 3/3"));
    EXPECT_EQ(h.toggleAll()->text(), QStringLiteral("선택 해제"));
    h.toggleAll()->click();
    EXPECT_EQ(h.count(), QStringLiteral("사진 0/3"));
    EXPECT_FALSE(h.button(QStringLiteral("적용"))->isEnabled()) << "no photo";
    h.box(QStringLiteral("A 사진 선택"))->setChecked(true);
    EXPECT_TRUE(h.button(QStringLiteral("적용"))->isEnabled());
    // The selection is changed in code here, and the boxes and the button have to follow it just
    // as they do after a click.
    h.sheet->selection().groups = PhotoAdjustmentGroups{};
    EXPECT_FALSE(h.button(QStringLiteral("적용"))->isEnabled()) << "no group";
    EXPECT_FALSE(h.box(QStringLiteral("인물 붙여넣기"))->isChecked());
    h.sheet->selection().groups = allPhotoAdjustmentGroups();
    EXPECT_TRUE(h.button(QStringLiteral("적용"))->isEnabled());

    // The edit touches just the opacity of one layer and no adjustment, yet it is enough to make
    // the request out of date.
    h.store->applyProjectEdit([](StudioProject& p) { p.layers.mutableAt(2).opacity = 0.5; });
    EXPECT_TRUE(h.warningShown());
    EXPECT_FALSE(h.button(QStringLiteral("적용"))->isEnabled());
    const StudioProject edited = *h.store->project;
    // Called directly, past the disabled button, to show that apply() itself refuses an outdated
    // request.
    h.sheet->apply();
    EXPECT_EQ(*h.store->project, edited);
}

TEST(PhotoAdjustmentPasteSheet, CancelChangesNothing) {
    SheetHarness h;
    h.openFor(h.b);
    // Copies taken before the click, so that the project and the clipboard can both be compared as
    // whole values.
    const StudioProject before = *h.store->project;
    const auto clipboard = *h.store->photoAdjustmentClipboard;
    h.button(QStringLiteral("취소"))->click();
    EXPECT_EQ(*h.store->project, before);
    EXPECT_EQ(*h.store->photoAdjustmentClipboard, clipboard);
    EXPECT_FALSE(h.sheet->isVisible());
}

TEST(PhotoAdjustmentPasteSheet, ALongNameStaysOnOneLineShortenedInTheMiddle) {
    SheetHarness h;
    const std::string longName = "성산일출봉_아침_" + std::string(120, 'x') + "_최종.jpg";
    // Renamed before the sheet opens, because the copy made there records the name of its source.
    h.store->applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).name = Text(longName); });
    h.openFor(h.b);
    const QString full = QString::fromStdString(longName);
    auto* source = h.sheet->findChild<QLabel*>(QStringLiteral("source"));
    ASSERT_NE(source, nullptr);
    // The accessible name keeps the full text, while the visible one loses its middle and keeps
    // the start and the file ending, which tell similar names apart.
    EXPECT_EQ(source->accessibleName(), QStringLiteral("복사한 보정: ") + full);
    EXPECT_TRUE(source->text().startsWith(QStringLiteral("성산일출봉"))) << source->text().toStdString();
    EXPECT_TRUE(source->text().endsWith(QStringLiteral("_최종.jpg")));
    // U+2026 is the ellipsis character that stands for the removed part.
    EXPECT_TRUE(source->text().contains(QChar(0x2026)));
    QCheckBox* photo = h.box(full + QStringLiteral(" 사진 선택"));
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->text().contains(QChar(0x2026)));
    // Measured with the box's own font, so the check holds for whichever font the platform
    // supplies.
    EXPECT_LE(photo->fontMetrics().horizontalAdvance(photo->text()), photo->width());
}

}  // namespace
}  // namespace kavri::test
