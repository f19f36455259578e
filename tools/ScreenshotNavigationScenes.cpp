// The navigation rail, the command search, the view and production menus, an update notice, the
// update settings and the colour management sheet, for review.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QToolButton>

#include <memory>

#include "App/CommandSearchView.hpp"
#include "App/StudioUpdateNoticeView.hpp"
#include "App/StudioView.hpp"
#include "App/StudioWindowView.hpp"
#include "Views/Model/ColorManagementView.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Compares the whole title, so a mnemonic "&" in the action's text would stop it matching. Entries
// without a menu are passed over, and null means no such title.
QMenu* menuBarMenu(StudioWindowView& window, const QString& title) {
    for (QAction* a : window.menuBar()->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// Opens a menu of the bar under its title, as a click on the bar would.
void popUp(StudioWindowView& window, const QString& title) {
    // Making an action active opens its menu and returns at once, where exec() would hold up the
    // following steps. An unknown title opens nothing.
    QMenuBar* bar = window.menuBar();
    for (QAction* a : bar->actions())
        if (a->text() == title) bar->setActiveAction(a);
}

// The active popup is the one opened last, so a submenu closes before its parent; the loop ends
// when none is left.
void closeMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// A generated photo (a sky over sand) in the scratch home folder, as the project's one layer.
void givePhoto(StudioStore& store) {
    // Drawn and saved each time, so the layer has a real file behind it.
    QImage picture(1500, 1000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 1000);
    sky.setColorAt(0, QColor(70, 130, 200));
    // The stops at 0.62 and 0.63 lie ten rows apart in a picture 1000 high, which makes the
    // horizon a nearly hard edge between rows 620 and 630.
    sky.setColorAt(0.62, QColor(190, 215, 235));
    sky.setColorAt(0.63, QColor(214, 190, 150));
    sky.setColorAt(1, QColor(180, 150, 110));
    painter.fillRect(picture.rect(), sky);
    // The painter must let go of the image before it is saved.
    painter.end();
    QString file = QDir::home().filePath(QStringLiteral("해변.png"));
    picture.save(file);
    StudioProject p = *store.project;
    MediaAsset photo;
    photo.kind = MediaKind::image;
    photo.name = Text("해변.png");
    photo.path = file.toStdString();
    photo.width = picture.width();
    photo.height = picture.height();
    ImageLayer layer;
    // Ids exist as soon as the objects do, so the layer can refer to the photo before either is in
    // the project.
    layer.assetID = photo.id;
    layer.name = Text("해변");
    p.assets.push_back(photo);  // the clips of earlier scenes keep their media
    p.layers.push_back(layer);
    store.project = p;
    store.selectedLayer = layer.id;
}

// The editor window whose store this is.
StudioWindowView* windowOf(const StudioStore& store) {
    // Compares addresses, not contents: with several editor windows open, only the one that owns
    // this very store fits.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<StudioWindowView*>(w); window && &window->store() == &store) return window;
    return nullptr;
}

}  // namespace

namespace screenshots {

// The window is looked up now, while the steps are being built; without one, no step is queued at
// all. The lambdas keep a reference to it, so it must live until the last of them has run.
void addNavigationScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot) {
    StudioWindowView* found = windowOf(store);
    if (!found) return;
    StudioWindowView& window = *found;
    steps.push_back([&store] {
        // A project of its own: earlier scenes leave clips whose media exists only in name.
        StudioProject fresh;
        fresh.name = "해변 사진";
        fresh.workspace = Workspace::image;
        store.project = fresh;
        store.reconcileSelection();
        store.error = std::nullopt;
        store.switchWorkspace(Workspace::image);
        givePhoto(store);
        store.selectNavigationCategory(EditorNavigationCategory::tools);
    });
    steps.push_back(shot("navigation-rail.png"));

    steps.push_back([&store] { store.showingCommandSearch = true; });
    steps.push_back(shot("command-search.png"));
    steps.push_back([&window] {
        // The search view is reached through the window, and may be null. The text goes in before
        // the selection moves, so that the move applies to the results of the query.
        CommandSearchView* search = window.content()->commandSearch();
        if (!search) return;
        search->searchField()->setText(QStringLiteral("사진"));
        search->moveSelection(+1);
    });
    steps.push_back(shot("command-search-query.png"));
    steps.push_back([&store] { store.showingCommandSearch = false; });

    steps.push_back([&store, &window] {
        store.switchWorkspace(Workspace::video);
        popUp(window, QStringLiteral("보기"));
    });
    // A step of its own, so that the menu is up before its panel submenu is opened from it.
    steps.push_back([&window] {
        if (QMenu* view = menuBarMenu(window, QStringLiteral("보기"))) {
            for (QAction* a : view->actions())
                if (a->menu() && a->text() == QStringLiteral("패널")) view->setActiveAction(a);
        }
    });
    steps.push_back(shot("menu-view.png"));
    steps.push_back([&window] {
        // The view menu and its submenu are closed first, so that the next picture shows one menu
        // alone.
        closeMenus();
        popUp(window, QStringLiteral("제작 도구"));
    });
    steps.push_back(shot("menu-production.png"));
    steps.push_back([] { closeMenus(); });

    steps.push_back([&window] {
        StudioUpdateRelease release{"0.2.0", 12, "5.10", "https://download.kavri.studio/downloads/kavri-studio-0.2.0.zip",
                                    "3f9a1c0e5b7d2a4468e0c9b1d2f3a4b5c6d7e8f9a0b1c2d3e4f5a6b7c8d9e0f1",
                                    {"타임라인 스냅이 더 정확해졌습니다", "사진 내보내기 속도 개선"}, "2026-12-01T09:00:00Z"};
        auto* notice = new StudioUpdateNoticeView(StudioUpdateNotice::available(release), &window);
        // open() returns at once, unlike exec(), so the next steps can take the picture. Nothing
        // here keeps the pointer: a later step closes the active modal widget, and this attribute
        // then deletes it.
        notice->setAttribute(Qt::WA_DeleteOnClose);
        notice->open();
    });
    steps.push_back(shot("update-notice.png"));
    steps.push_back([] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });

    // Both are static because the steps and the settings view use them after this function has
    // returned. Statics are destroyed in reverse order, so the controller goes before the defaults
    // it was given.
    static MemoryUserDefaults updateDefaults;
    static std::unique_ptr<StudioUpdateController> controller;
    steps.push_back([&window] {
        // The stored values are set before the controller is made, so that it finds them from its
        // construction on.
        updateDefaults.set(StudioUpdateController::kLastAttemptKey, 1'797'000'000.0);
        updateDefaults.set(StudioUpdateController::kSkippedKey, "0.1.5(9)");
        StudioUpdateLinks links;
        // The callback is dropped without a call, so a check started from the view gets no result.
        links.fetch = [](std::function<void(StudioUpdateFetchResult)>) {};  // the review never asks the network
        controller = std::make_unique<StudioUpdateController>(updateDefaults, "0.1.0", 1, OperatingSystemVersion::current(),
                                                              StudioUpdateEndpoints{"updates.kavri.studio", "download.kavri.studio", {}},
                                                              links);
        auto* settings = new StudioUpdateSettingsView(*controller, updateDefaults, QStringLiteral("0.1.0"), &window);
        settings->setAttribute(Qt::WA_DeleteOnClose);
        settings->open();
    });
    steps.push_back(shot("update-settings.png"));
    steps.push_back([] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });

    steps.push_back([&store] { store.showingColorSettings = true; });
    // The sheet is opened by the step before and may be null until then. setChecked(true) gives
    // open details whatever the toggle's state was, where a click would flip it.
    steps.push_back([&window] {
        if (ColorManagementView* sheet = window.content()->colorSettings()) sheet->detailsToggle()->setChecked(true);
    });
    steps.push_back(shot("color-management.png"));
    steps.push_back([&store] { store.showingColorSettings = false; });
}

}  // namespace screenshots

}  // namespace kavri
