/*
 * Exercises the navigation rail, first alone and then inside StudioView, against the store of a
 * ViewHarness. The store is the shared state: its workspace decides which buttons exist, a click
 * writes the chosen category to it, and a category set directly changes which button is selected.
 * After a workspace switch, widgets that already exist get a turn of the event loop before they
 * are read.
 */
#include <gtest/gtest.h>

#include <QToolButton>

#include "App/EditorNavigationRailView.hpp"
#include "App/StudioEditorAreaView.hpp"
#include "App/StudioView.hpp"
#include "Platform/Interface/SymbolIcons.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

QStringList titles(const EditorNavigationRailView& rail) {
    QStringList out;
    for (NavigationCategoryButton* b : rail.buttons()) out << b->text();
    return out;
}

TEST(EditorNavigationRailView, ListsTheWorkspacesCategoriesAndFollowsTheStoresSelection) {
    ViewHarness h;
    h.store->switchWorkspace(Workspace::motion);
    EditorNavigationRailView rail(h.store);
    rail.resize(58, 600);
    rail.show();
    EXPECT_EQ(titles(rail), (QStringList{"효과", "컨트롤", "마스크"}));
    for (NavigationCategoryButton* b : rail.buttons()) EXPECT_LT(b->y(), rail.searchButton()->y());
    EXPECT_EQ(rail.searchButton()->accessibleName(), QStringLiteral("명령 검색"));
    EXPECT_EQ(rail.buttons()[1]->accessibleName(), QStringLiteral("컨트롤 카테고리"));

    // The rail already exists this time, so its buttons have to be replaced. `buttons()` is read
    // afresh afterwards, since an earlier list would no longer match.
    h.store->switchWorkspace(Workspace::image);
    QApplication::processEvents();
    EXPECT_EQ(titles(rail), (QStringList{"미디어", "보정", "도구", "효과", "레이어"}));

    rail.buttons()[2]->click();
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::tools);
    for (NavigationCategoryButton* b : rail.buttons()) EXPECT_EQ(b->isSelected(), b->text() == QStringLiteral("도구"));
    rail.buttons()[2]->click();
    EXPECT_TRUE(rail.buttons()[2]->isSelected()) << "a second click keeps the selection";

    // The image workspace has no button for this category, so tools must lose its selection and
    // nothing may gain one.
    h.store->navigationCategory = EditorNavigationCategory::motion;
    for (NavigationCategoryButton* b : rail.buttons()) EXPECT_FALSE(b->isSelected()) << "no button for motion";

    rail.searchButton()->click();
    EXPECT_TRUE(*h.store->showingCommandSearch);
}

TEST(EditorNavigationRailView, EveryCategorySymbolHasAnIcon) {
    // Walks the table of raw values, so a category added there is checked without a change here.
    for (auto [category, raw] : kEditorNavigationCategoryRawValues) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_FALSE(symbolIcon(navigationCategorySymbolName(category)).isNull());
    }
    EXPECT_EQ(navigationCategorySymbolName(EditorNavigationCategory::adjustments),
              navigationCategorySymbolName(EditorNavigationCategory::controls));
}

TEST(StudioView, PlacesTheNavigationRailAtTheLeftOfTheEditorRow) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    EXPECT_EQ(view.navigationRail(), nullptr) << "not on the home screen";
    h.store->switchWorkspace(Workspace::raw);
    QApplication::processEvents();
    ASSERT_NE(view.navigationRail(), nullptr);
    EXPECT_EQ(view.navigationRail()->width(), EditorNavigationRailView::kWidth);
    // Both positions are mapped into the view, because a widget's own position is relative to its
    // parent. The editor area must start exactly where the rail ends, at `kWidth`.
    QPoint railInView = view.navigationRail()->mapTo(&view, QPoint(0, 0));
    QPoint areaInView = view.editorArea()->mapTo(&view, QPoint(0, 0));
    EXPECT_EQ(railInView.x(), 0);
    EXPECT_EQ(areaInView.x(), EditorNavigationRailView::kWidth);
    EXPECT_EQ(railInView.y(), areaInView.y());
}

}  // namespace
}  // namespace kavri::test
