/*
 * Checks the copy, paste and reset items that are added to a photo's menu, and the sheet that
 * pastes a selection. The items are addressed by position, so the first test fixes their order and
 * the others rely on it. Whether an item is enabled is worked out when the menu is about to show,
 * so a test emits that signal after changing the store. Triggered items then act through the store
 * on the given layer or, without one, on the selected layer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "Views/Photo/PhotoAdjustmentClipboardActionsView.hpp"
#include "Views/Photo/PhotoAdjustmentPasteSheet.hpp"
#include "PhotoClipboardHarness.hpp"

namespace kavri::test {
namespace {

struct Enabled {
    bool copy, paste, reset;
    friend bool operator==(const Enabled&, const Enabled&) = default;
};

// Expects a menu that attach() has filled, with copy, paste and reset as its first three actions.
Enabled enabledItems(QMenu& menu) {
    const QList<QAction*> items = menu.actions();
    return {items[0]->isEnabled(), items[1]->isEnabled(), items[2]->isEnabled()};
}

TEST(PhotoAdjustmentClipboardActions, FillsTheItemsInOrderWithEveryGroup) {
    PhotoClipboardHarness h;
    QMenu menu;
    // The actions object is a temporary that ends with this statement, so the items left in the
    // menu must not depend on it.
    PhotoAdjustmentClipboardActions(h.store, std::nullopt).attach(menu);
    QStringList top;
    for (QAction* item : menu.actions()) top << item->text();
    EXPECT_EQ(top, (QStringList{"보정 복사", "보정 붙여넣기", "보정 초기화"}));
    const QStringList groups{"노출 · 톤", "화이트밸런스", "색상 · 곡선", "선명도 · 노이즈", "인물", "필름 · LUT · 비네트"};
    QStringList paste, reset;
    // A separator is written as a dash, which makes its position part of the comparison.
    for (QAction* item : menu.actions()[1]->menu()->actions()) paste << (item->isSeparator() ? "—" : item->text());
    for (QAction* item : menu.actions()[2]->menu()->actions()) reset << (item->isSeparator() ? "—" : item->text());
    EXPECT_EQ(paste, QStringList({"전체 보정", "선택하여 붙여넣기…", "—"}) + groups);
    EXPECT_EQ(reset, QStringList({"전체 보정", "—"}) + groups);
}

TEST(PhotoAdjustmentClipboardActions, EnablesTheItemsByTargetClipboardAndBusyState) {
    PhotoClipboardHarness h;
    struct Case {
        const char* why;
        std::optional<Uuid> layerID;
        std::optional<Uuid> selected;
        bool copied;
        bool busy;
        bool target;
        Enabled expected;
    };
    // The target is the given layer if there is one, else the selection, and it must be a photo.
    // Copy and reset need just a target, paste also needs a copied adjustment, and a busy store
    // disables all three while the target remains.
    const Case cases[] = {
        {"photo, nothing copied", std::nullopt, h.a, false, false, true, {true, false, true}},
        {"photo, copied", std::nullopt, h.a, true, false, true, {true, true, true}},
        {"a given layer wins over the selection", h.b, h.text, true, false, true, {true, true, true}},
        {"text layer", std::nullopt, h.text, true, false, false, {false, false, false}},
        {"nothing selected", std::nullopt, std::nullopt, true, false, false, {false, false, false}},
        {"busy", std::nullopt, h.a, true, true, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        h.store->selectedLayer = c.selected;
        h.store->isBusy = c.busy;
        std::optional<PhotoAdjustmentClipboard> clipboard;
        if (c.copied) clipboard.emplace(PhotoAdjustmentClipboard{"A", Adjustments{}});
        // Assigned in each case, also when empty, because the cases share one store and would
        // otherwise see the previous clipboard.
        h.store->photoAdjustmentClipboard = std::move(clipboard);
        QMenu menu;
        PhotoAdjustmentClipboardActions actions(h.store, c.layerID);
        actions.attach(menu);
        Q_EMIT menu.aboutToShow();
        EXPECT_EQ(enabledItems(menu), c.expected);
        EXPECT_EQ(actions.hasTarget(), c.target);
    }
}

TEST(PhotoAdjustmentClipboardActions, ItemsActOnTheirLayerThroughTheStore) {
    PhotoClipboardHarness h;
    QMenu menu;
    PhotoAdjustmentClipboardActions(h.store, h.a).attach(menu);
    menu.actions()[0]->trigger();
    ASSERT_TRUE(h.store->photoAdjustmentClipboard->has_value());
    EXPECT_EQ((*h.store->photoAdjustmentClipboard)->sourceName, "A");

    QMenu other;
    PhotoAdjustmentClipboardActions(h.store, h.b).attach(other);
    Q_EMIT other.aboutToShow();
    // The paste menu starts with two commands and a separator, so the groups begin at index 3 and
    // white balance, the second group, is at 4.
    QList<QAction*> paste = other.actions()[1]->menu()->actions();
    paste[4]->trigger();  // "화이트밸런스" alone
    EXPECT_EQ(h.layer(h.b).adjustments.temperature, 5200);
    // Exposure belongs to another group and must stay at its default.
    EXPECT_EQ(h.layer(h.b).adjustments.exposure, 0);
    other.actions()[2]->menu()->actions()[0]->trigger();  // reset everything
    EXPECT_EQ(h.layer(h.b).adjustments, Adjustments{});
    // The paste and the reset are one step each; copying adds none.
    EXPECT_EQ(h.undoCount(), 2u);
}

TEST(PhotoAdjustmentClipboardActions, OpensOneSheetAtATimeAndOnlyWithSomethingToPaste) {
    PhotoClipboardHarness h;
    // No layer is given, so the sheet is meant for the selected one.
    PhotoAdjustmentClipboardActions actions(h.store, std::nullopt);
    EXPECT_EQ(actions.presentPasteSelection(h.window.get()), nullptr) << "nothing copied";
    h.store->copyPhotoAdjustments(h.a);
    PhotoAdjustmentPasteSheet* sheet = actions.presentPasteSelection(h.window.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(actions.presentPasteSelection(h.window.get()), nullptr) << "a sheet is already attached";
    // Closed here, before the harness and the window it is attached to are destroyed.
    sheet->reject();
    QApplication::processEvents();
}

}  // namespace
}  // namespace kavri::test
