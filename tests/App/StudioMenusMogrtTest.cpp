/*
 * Follows the Premiere entry from the production menu to the sheet it opens: triggering it goes
 * through the store, the studio view presents the sheet, and closing that lowers the view's flag.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "App/StudioMenusView.hpp"
#include "App/StudioView.hpp"
#include "Views/Modules/MogrtConnectionView.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// Looks at the top level only and gives null when no title matches.
QAction* entry(const QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

TEST(StudioMenus, ThePremiereEntryOfTheVideoWorkspacePresentsTheTemplateBridge) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    h.store->switchWorkspace(Workspace::video);
    QMenu menu;
    StudioMenus::fillProductionMenu(menu, *h.store);
    QAction* premiere = entry(menu, QStringLiteral("Premiere MOGRT…"));
    ASSERT_NE(premiere, nullptr);
    EXPECT_TRUE(premiere->isEnabled());
    premiere->trigger();
    ASSERT_NE(view.mogrtBridge(), nullptr);
    EXPECT_EQ(view.mogrtBridge()->windowTitle(), QStringLiteral("Premiere MOGRT 연결"));
    // Closed by its own button, so the flag must follow the sheet.
    view.mogrtBridge()->closeButton()->click();
    EXPECT_FALSE(*view.showingMogrtBridge) << "closing the sheet lowers the flag";
}

}  // namespace
}  // namespace kavri::test
