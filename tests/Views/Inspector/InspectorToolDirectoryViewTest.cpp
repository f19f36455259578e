/*
 * Checks the list of inspector tools: the symbol behind a tab name, the tabs offered for a group
 * in a workspace, and what a click on a row does to the store. The directory takes its rows from
 * the store's current workspace, so the workspace is switched before the view is built.
 */
#include "Views/Inspector/InspectorToolDirectoryView.hpp"

#include <gtest/gtest.h>

#include "App/WidgetHarness.hpp"
#include "Platform/Interface/SymbolIcons.hpp"

namespace kavri::test {
namespace {

TEST(InspectorToolDirectoryView, EveryTabHasASymbolWithAnIcon) {
    for (const char* tab : {"자막", "색상", "프리셋", "인물", "정밀", "마스크", "자르기", "유동화", "효과", "구성"}) {
        SCOPED_TRACE(tab);
        EXPECT_FALSE(symbolIcon(InspectorToolDirectoryView::symbolName(tab)).isNull());
    }
    EXPECT_EQ(InspectorToolDirectoryView::symbolName("구성"), "slider.horizontal.3");
}

TEST(InspectorToolDirectoryView, ListsTheGroupsTabsAndOpensTheChosenOne) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::image);
    InspectorToolDirectoryView directory(h.store, InspectorGroup::editing);
    directory.resize(320, 400);
    directory.show();
    QStringList tabs;
    for (QAbstractButton* row : directory.rows()) tabs << row->text();
    EXPECT_EQ(tabs, (QStringList{"마스크", "자르기", "유동화", "효과", "구성"}));

    // Row 1 is this same tab, so the click changes no tab and the test sees whether its other
    // effects still happen.
    h.store->inspectorTab = std::string("자르기");
    h.store->inspectorOverview = true;
    // Opens a gesture for the click to close.
    h.store->beginEditing();
    directory.rows()[1]->click();
    EXPECT_EQ(*h.store->inspectorTab, "자르기");
    EXPECT_FALSE(*h.store->inspectorOverview) << "the already open tab still runs the action";
    EXPECT_FALSE(h.store->editing) << "and ends the open gesture";

    // The second view is built after the switch and lists the three adjustment tabs for audio.
    h.store->switchWorkspace(Workspace::audio);
    InspectorToolDirectoryView adjustments(h.store, InspectorGroup::adjustments);
    tabs.clear();
    for (QAbstractButton* row : adjustments.rows()) tabs << row->text();
    EXPECT_EQ(tabs, (QStringList{"색상", "프리셋", "인물"}));
}

}  // namespace
}  // namespace kavri::test
