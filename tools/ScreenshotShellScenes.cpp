// The editor window's frame, for review: the monitor's invitation to import in an empty video
// project, the title bar's buttons, the workspace menu with its timeline placements, the
// program monitor with its transport row and the scopes under their divider, the detached
// timeline in front of the editor, the shortcut settings, and the window of open-source licences
// (also on the segmentation model).

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <cstdio>

#include "App/OpenSourceLicensesView.hpp"
#include "App/ShortcutSettingsView.hpp"
#include "App/StudioTitleBarView.hpp"
#include "App/StudioView.hpp"
#include "App/StudioWindowView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "ScreenshotScenes.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

StudioWindowView* windowOf(const StudioStore& store) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<StudioWindowView*>(w); window && &window->store() == &store) return window;
    return nullptr;
}

OpenSourceLicensesView* licenceWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = dynamic_cast<OpenSourceLicensesView*>(w); view && view->isVisible()) return view;
    return nullptr;
}

void closeMenus() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The title bar's right end with its five buttons, three times the size, so that they can be judged.
void saveTitleBar(StudioWindowView& window, const QString& file) {
    QWidget* bar = window.content()->titleBar();
    QPixmap picture = bar->grab(QRect(bar->width() - 420, 0, 420, bar->height()));
    picture = picture.scaled(picture.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::printf("%s %s\n", picture.save(file) ? "wrote" : "could not write", qPrintable(file));
}

}  // namespace

namespace screenshots {

void addShellScenes(std::vector<Step>& steps, StudioStore& store, const Shot& shot, const std::string& outFolder) {
    StudioWindowView* found = windowOf(store);
    if (!found) return;
    StudioWindowView& window = *found;
    steps.push_back([&store] {
        StudioProject empty;
        empty.name = "빈 영상 프로젝트";
        empty.workspace = Workspace::video;
        store.error = std::nullopt;
        store.showingHome = false;
        store.project = empty;
        store.reconcileSelection();
        store.switchWorkspace(Workspace::video);
    });
    steps.push_back(shot("editor-empty-video.png"));
    steps.push_back([&window, outFolder] {
        saveTitleBar(window, QDir(QString::fromStdString(outFolder)).filePath(QStringLiteral("title-bar.png")));
    });

    steps.push_back([&window] {
        for (QAction* a : window.menuBar()->actions())
            if (a->text() == QStringLiteral("작업 공간")) window.menuBar()->setActiveAction(a);
    });
    steps.push_back([&window] {
        QMenu* menu = window.workspaceMenu();
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("타임라인 배치")) menu->setActiveAction(a);
    });
    steps.push_back([&window] {
        QMenu* menu = window.workspaceMenu();
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("타임라인 배치")) a->menu()->popup(menu->mapToGlobal(menu->actionGeometry(a).topRight()));
    });
    steps.push_back(shot("menu-workspace-timeline-placement.png"));
    steps.push_back([] { closeMenus(); });

    steps.push_back([&store] {
        StudioProject project = sampleMovieProject("트랜스포트", "kavri-monitor-sample.mp4", "생성 클립", writeSampleMovie());
        store.applyDocumentEdit(std::move(project));
        store.editorTransport().seek(1.5, true);
    });
    steps.push_back([&store] { store.editorTransport().seek(1.5, true); });
    steps.push_back([] {});
    steps.push_back(shot("editor-video-transport.png"));
    steps.push_back([&store] { store.scopesVisible = true; });
    steps.push_back([] {});
    steps.push_back(shot("editor-scopes-divider.png"));
    // Both dividers at each end of their ranges, with the picture's size and the ranges written out.
    for (double end : {0.0, 1.0}) {
        steps.push_back([&window, end] {
            // Moving one divider lays the others out again: each is looked up afresh.
            QList<QPointer<NativePanelDivider>> dividers;
            // The divider has no meta-object of its own, so findChildren cannot tell it from other widgets.
            for (QWidget* child : window.findChildren<QWidget*>())
                if (auto* divider = dynamic_cast<NativePanelDivider*>(child)) dividers << divider;
            for (const QPointer<NativePanelDivider>& divider : dividers) {
                if (!divider || !divider->isVisible() || divider->configuration().axis != NativePanelDivider::Axis::height) continue;
                const NativePanelDivider::Configuration c = divider->configuration();
                std::printf("divider %s: %.0f in %.0f…%.0f\n", qPrintable(c.label), c.value, c.lower, c.upper);
                std::fflush(stdout);
                divider->applyValue(end == 0 ? c.lower : c.upper);
            }
        });
        steps.push_back([&window] {
            for (QWidget* child : window.findChildren<QWidget*>())
                if (auto* monitor = dynamic_cast<VideoProgramMonitorView*>(child); monitor && monitor->isVisible()) {
                    std::printf("monitor %d × %d, picture %.0f × %.0f\n", monitor->width(), monitor->height(),
                                monitor->pictureRect().width, monitor->pictureRect().height);
                    std::fflush(stdout);
                }
        });
        steps.push_back(shot(end == 0 ? "editor-scopes-dividers-low.png" : "editor-scopes-dividers-high.png"));
    }
    steps.push_back([&store] { store.scopesVisible = false; });

    // The detached timeline, then the editor window clicked: the timeline stays in front of it.
    steps.push_back([&store] { store.placeTimeline(TimelinePlacement::floating); });
    steps.push_back([] {});
    steps.push_back(shot("timeline-floating.png"));
    steps.push_back([&window] {
        window.raise();
        window.activateWindow();
    });
    steps.push_back([] {});
    steps.push_back(shot("timeline-floating-editor-clicked.png"));
    steps.push_back([&store] { store.placeTimeline(TimelinePlacement::bottom); });

    // The shortcut settings with their modifier toggles, some on and some off.
    steps.push_back([&window] { window.content()->titleBar()->settingsButton()->click(); });
    steps.push_back([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* settings = dynamic_cast<ShortcutSettingsView*>(w); settings && settings->isVisible()) {
                settings->move(395, 130);
                settings->modifierToggle(EditorShortcutAction::playPause, ShortcutModifiers::shift)->click();
            }
    });
    steps.push_back(shot("shortcut-settings-toggles.png"));
    steps.push_back([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* settings = dynamic_cast<ShortcutSettingsView*>(w)) settings->close();
    });

    steps.push_back([&window] {
        if (QAction* item = window.menuAction(QString::fromUtf8(OpenSourceLicensesView::kTitle))) item->trigger();
    });
    steps.push_back([] {
        OpenSourceLicensesView* view = licenceWindow();
        if (!view) return;
        view->move(270, 145);
        const auto& components = view->components();
        for (std::size_t i = 0; i < components.size(); ++i)
            if (components[i].name == QStringLiteral("FFmpeg")) view->componentList()->setCurrentRow(static_cast<int>(i));
    });
    steps.push_back(shot("open-source-licenses.png"));
    // The installed segmentation model among the components, with its package and licence.
    steps.push_back([] {
        OpenSourceLicensesView* view = licenceWindow();
        if (!view) return;
        const auto& components = view->components();
        for (std::size_t i = 0; i < components.size(); ++i)
            if (components[i].name.contains(QStringLiteral("Segmentation"))) view->componentList()->setCurrentRow(static_cast<int>(i));
    });
    steps.push_back(shot("open-source-licenses-model.png"));
    steps.push_back([] {
        if (OpenSourceLicensesView* view = licenceWindow()) view->close();
    });
}

}  // namespace screenshots
}  // namespace kavri
