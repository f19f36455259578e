/*
 * Checks that the export sheet follows the store: a request opens it at once, window modal and
 * filled with the last saved settings, and rejecting it clears the store's flag.
 */
#include <gtest/gtest.h>

#include <QComboBox>

#include "App/StudioView.hpp"
#include "Views/Export/ExportSettingsView.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

TEST(ExportSheetPresentation, OpensTheSheetWhenTheStoreAsksAndClosesItWithTheStore) {
    ViewHarness h;
    StudioView view{h.store, nullptr};
    view.show();
    h.store->project = [] {
        StudioProject p;
        p.workspace = Workspace::image;
        p.canvasWidth = 800;
        p.canvasHeight = 600;
        return p;
    }();
    h.store->presentExportSettings();
    ExportSettingsView* sheet = view.exportSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->state().settings, ExportSettings::loadLast(h.store->userDefaults()));
    sheet->reject();
    // The view lets go of the sheet by the end of this turn, so `sheet` must not be used
    // afterwards.
    QApplication::processEvents();
    EXPECT_FALSE(*h.store->showingExportSettings);
    EXPECT_EQ(view.exportSheet(), nullptr);
}

}  // namespace
}  // namespace kavri::test
