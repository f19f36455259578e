#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include "App/CreativePanelDockView.hpp"
#include "App/CreativePanelHeaderView.hpp"
#include "App/CreativePanelWindowView.hpp"
#include "App/StudioView.hpp"
#include "Inspector/InspectorPanel.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

using K = CreativePanelKind;
using P = TimelinePlacement;

QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

QStringList texts(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return list;
}

void openEditor(StudioStore& store, Workspace workspace, const std::string& name = "여행") {
    store.switchWorkspace(workspace);
    StudioProject p = *store.project;
    p.name = name;
    store.project = p;
    store.showingHome = false;
    store.focusedPanels = false;  // every panel of the layout shows, not only the focused one
}

struct Floating {
    ViewHarness h;
    QWidget editor;
    CreativePanelWindows windows;
    explicit Floating(Workspace workspace = Workspace::video) {
        openEditor(*h.store, workspace);
        windows.screens = [] { return std::vector<CreativePanelFrame>{{0, 0, 1920, 1080}}; };
        editor.resize(800, 600);
        windows.attach(h.store, &editor);
        settle();
    }
    void settle() {
        h.queue->runUntilIdle();
        QApplication::processEvents();
    }
};

TEST(CreativePanelHeaderView, OffersThePlacesThePanelsOfTheWorkspaceAndSaving) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    CreativePanelHeaderView header(h.store, {K::masks, K::effects}, K::effects);
    Q_EMIT header.menu()->aboutToShow();
    EXPECT_EQ(texts(header.menu()),
              (QStringList{"아래에 도킹", "왼쪽에 도킹", "오른쪽에 도킹", "별도 창으로 분리", "—", "조정 표시", "레이어 표시",
                           "마스크 표시", "컨트롤 표시", "AI 편집 표시", "노드 표시", "히스토그램 표시", "효과 표시", "—",
                           "작업 공간 배치 저장"}));
    EXPECT_FALSE(item(header.menu(), "레이어 표시")->isEnabled()) << "not offered for video";
    EXPECT_TRUE(item(header.menu(), "조정 표시")->isEnabled());
    EXPECT_EQ(header.closeButton()->toolTip(), QStringLiteral("컨트롤 패널 닫기"));
    ASSERT_EQ(header.tabs().size(), 1u);
    EXPECT_EQ(header.tabs()[0]->text(), QStringLiteral("마스크"));

    item(header.menu(), "왼쪽에 도킹")->trigger();
    EXPECT_EQ(h.store->creativePanelLayout->state(K::effects).placement, P::left);
    header.tabs()[0]->click();
    EXPECT_TRUE(h.store->creativePanelLayout->state(K::masks).visible);
    header.closeButton()->click();
    EXPECT_FALSE(h.store->creativePanelLayout->state(K::effects).visible);
    EXPECT_EQ(h.store->creativePanelLayout->state(K::effects).placement, P::left) << "hidden where it was";
    item(header.menu(), "작업 공간 배치 저장")->trigger();
    EXPECT_TRUE(h.defaults.value(CreativePanelLayout::kDefaultsKey).has_value());
}

TEST(CreativePanelWindows, FloatsRecordsReopensAndClosesPanelWindowsWithTheLayout) {
    Floating f;
    StudioStore& s = *f.h.store;
    s.placeCreativePanel(K::adjustments, P::floating);
    f.settle();
    CreativePanelWindowView* window = f.windows.window(K::adjustments);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("KAVRI.Panel.adjustments"));
    EXPECT_EQ(window->parentWidget(), &f.editor) << "keys pressed in it find the editor's store";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("조정 · 여행"));
    EXPECT_EQ(window->size(), QSize(380, 500)) << "a panel that never floated opens at the default size";
    EXPECT_NE(window->findChild<InspectorPanel*>(), nullptr);
    EXPECT_EQ(CreativePanelWindowView::initialSize(K::colorNodes), QSize(820, 360));
    EXPECT_EQ(CreativePanelWindowView::minimumSize(K::colorNodes), QSize(600, 240));

    // A move is recorded; docking closes the window; floating again reopens it where it was.
    window->setGeometry(200, 150, 400, 520);
    f.settle();
    EXPECT_EQ(s.creativePanelLayout->state(K::adjustments).floatingFrame, (CreativePanelFrame{200, 150, 400, 520}));
    s.placeCreativePanel(K::adjustments, P::right);
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);
    s.placeCreativePanel(K::adjustments, P::floating);
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr);
    EXPECT_EQ(f.windows.window(K::adjustments)->geometry(), QRect(200, 150, 400, 520));

    StudioProject renamed = *s.project;
    renamed.name = "바다";
    s.project = renamed;
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments)->windowTitle(), QStringLiteral("조정 · 바다"));

    // The home screen closes the windows; leaving it reopens them.
    s.showingHome = true;
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);
    s.showingHome = false;
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr);

    // The close button hides the panel, still floating, and the window goes.
    f.windows.window(K::adjustments)->close();
    f.settle();
    EXPECT_EQ(s.creativePanelLayout->state(K::adjustments).placement, P::floating);
    EXPECT_FALSE(s.creativePanelLayout->state(K::adjustments).visible);
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);

    s.showCreativePanel(K::adjustments);
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr) << "shown again in its window";
    f.windows.detach();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr) << "the editor window's panels go with it";
}

TEST(CreativePanelWindows, ClosesAPanelTheNewWorkspaceDoesNotOffer) {
    Floating f(Workspace::image);
    f.h.store->showCreativePanel(K::histogram);
    f.settle();
    ASSERT_NE(f.windows.window(K::histogram), nullptr) << "the histogram always opens floating";
    f.h.store->switchWorkspace(Workspace::video);
    f.settle();
    EXPECT_EQ(f.windows.window(K::histogram), nullptr);
}

TEST(CreativePanelDockView, DocksTheAdjustmentsAtTheEdgeTheLayoutNames) {
    ViewHarness h;
    openEditor(*h.store, Workspace::image);
    QWidget host;
    CreativePanelDockView left(h.store, P::left, &host);
    CreativePanelDockView right(h.store, P::right, &host);
    CreativePanelDockView bottom(h.store, P::bottom, &host);
    host.show();
    QApplication::processEvents();
    EXPECT_TRUE(left.isHidden()) << "nothing docked at the left";
    EXPECT_TRUE(bottom.isHidden());
    ASSERT_FALSE(right.isHidden());
    EXPECT_TRUE(right.adjustments()->isVisible()) << "the adjustments group of the right dock";
    EXPECT_TRUE(right.kinds().empty()) << "the adjustments are a group of their own, not a tab";
    EXPECT_EQ(right.width(), 330);
    right.resize(330, 800);
    QApplication::processEvents();
    EXPECT_GT(right.adjustments()->height(), 700) << "with no tabs beneath, the adjustments fill the dock";

    h.store->placeCreativePanel(K::adjustments, P::left);
    QApplication::processEvents();
    ASSERT_FALSE(left.isHidden());
    EXPECT_EQ(left.kinds(), std::vector<K>{K::adjustments});
    EXPECT_EQ(left.active(), K::adjustments);
    EXPECT_EQ(left.width(), 300);
    EXPECT_NE(left.findChild<InspectorPanel*>(), nullptr);
    EXPECT_TRUE(right.isHidden());

    h.store->placeCreativePanel(K::adjustments, P::bottom);
    QApplication::processEvents();
    EXPECT_TRUE(left.isHidden());
    EXPECT_EQ(bottom.kinds(), std::vector<K>{K::adjustments});
    EXPECT_EQ(bottom.height(), 240);

    EXPECT_EQ(left.header(), nullptr) << "none while empty";
    ASSERT_NE(bottom.header(), nullptr);
    bottom.header()->closeButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(bottom.isHidden()) << "closed from its own header";
    EXPECT_EQ(h.store->creativePanelLayout->state(K::adjustments).placement, P::bottom);
}

TEST(CreativePanelDockView, TakesTheBackdropsPanelToneInThePhotoWorkspaces) {
    ViewHarness h;
    openEditor(*h.store, Workspace::image);
    h.store->placeCreativePanel(K::adjustments, P::left);
    QWidget host;
    CreativePanelDockView left(h.store, P::left, &host);
    ASSERT_NE(left.header(), nullptr);
    QWidget* tabbed = left.header()->parentWidget();  // outlives the header, which the workspace may replace
    auto tone = [tabbed] { return tabbed->palette().color(QPalette::Window); };
    auto grey = [](float level) { return QColor::fromRgbF(level, level, level); };
    EXPECT_EQ(tone(), grey(0.115f)) << "the tone of the default 18 % grey backdrop";
    PhotoBackdropSettings red;
    red.mode = PhotoBackdropMode::color;
    red.red = 1, red.green = 0, red.blue = 0;
    h.store->photoBackdrop->settings = red;
    EXPECT_EQ(tone(), QColor::fromRgbF(0.145f, 0.09f, 0.09f));
    h.store->switchWorkspace(Workspace::video);
    EXPECT_EQ(tone(), grey(0.105f)) << "outside the photo workspaces the standard panel grey";
}

TEST(StudioView, RestoresFloatingAndDockedPanelsOnTheNextStart) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    {
        StudioView view(h.store, nullptr);
        view.resize(1440, 930);
        view.show();
        h.store->placeCreativePanel(K::adjustments, P::floating);
        h.queue->runUntilIdle();
        QApplication::processEvents();
        EXPECT_FALSE(view.inspector()->isVisible()) << "floating, not in the right dock";
        CreativePanelWindowView* window = view.panelWindows()->window(K::adjustments);
        ASSERT_NE(window, nullptr);
        window->setGeometry(300, 200, 420, 540);
        QApplication::processEvents();
        h.store->savePanelLayout();
        EXPECT_EQ(*h.store->status, "패널 표시·위치·크기를 저장했습니다");
    }

    std::shared_ptr<StudioStore> again = h.makeStore();  // the application started again
    openEditor(*again, Workspace::video);
    StudioView view(again, nullptr);
    view.resize(1440, 930);
    view.show();
    h.queue->runUntilIdle();
    QApplication::processEvents();
    CreativePanelWindowView* window = view.panelWindows()->window(K::adjustments);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(300, 200, 420, 540));
    ASSERT_EQ(view.panelDocks().size(), 3u);

    // Re-docked from its own window's menu, the panel leaves its window for the left dock.
    item(window->header()->menu(), "왼쪽에 도킹")->trigger();
    h.queue->runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(view.panelWindows()->window(K::adjustments), nullptr);
    EXPECT_EQ(view.panelDocks()[0]->placement(), P::left);
    EXPECT_EQ(view.panelDocks()[0]->kinds(), std::vector<K>{K::adjustments});
    EXPECT_TRUE(view.panelDocks()[0]->isVisible());
}

}  // namespace
}  // namespace kavri::test
