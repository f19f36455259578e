/*
 * Fills the view and production menus from the state of a store and wires the entries back to it.
 * Filling starts by clearing the menu, so titles, check marks and availability show the state at
 * that moment and follow later changes only when the menu is filled again. The handlers keep a
 * reference to the store, which must therefore outlive the menu. The small helpers hold the
 * actions that need more than one step in the store.
 */
#include "App/StudioMenusView.hpp"

#include <QAction>
#include <QMenu>

#include "App/StudioView.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using K = CreativePanelKind;

// The check mark is set before the handler is connected, so building the menu does not call
// changed with the initial state.
QAction* addToggle(QMenu& menu, const QString& title, bool on, std::function<void(bool)> changed) {
    QAction* action = menu.addAction(title);
    action->setCheckable(true);
    action->setChecked(on);
    QObject::connect(action, &QAction::toggled, &menu, std::move(changed));
    return action;
}

// Edits a copy and assigns it back whole, so the store receives the new layout in one assignment.
void hidePanel(StudioStore& store, CreativePanelKind kind) {
    CreativePanelLayout layout = *store.creativePanelLayout;
    layout.hide(kind);
    store.creativePanelLayout = std::move(layout);
}

// Asks whether the panel is floating, not merely whether it is visible: a node panel that is not
// floating takes the opening path. fillViewMenu() picks the entry's title by the same test, so the
// two must change together.
void toggleNodePanel(StudioStore& store) {
    if (!store.isColorNodesPanelFloating()) {
        store.startVideoColorGraph();
        return;
    }
    hidePanel(store, K::colorNodes);
}

void toggleHistogram(StudioStore& store) {
    if (!store.isCreativePanelVisible(K::histogram)) {
        store.showCreativePanel(K::histogram);  // floating, with the photo histogram on
        return;
    }
    hidePanel(store, K::histogram);
    // Hiding the panel leaves this flag on, so it is turned off separately, and before the preview
    // is refreshed so that the refresh sees the new value.
    store.photoHistogramVisible = false;
    store.refreshPreview();
}

}  // namespace

QString StudioMenus::colorSignalTitle(const StudioProject& project) {
    ProjectColorSettings settings = effectiveColorSettings(project.colorSettings);
    // A timeline project is named by its video mode and returns here; the image profile below
    // decides for the other workspaces.
    if (usesTimeline(project.workspace)) {
        switch (settings.videoColorMode) {
            case VideoColorMode::rec709: return QStringLiteral("SDR · Rec.709");
            case VideoColorMode::hlg: return QStringLiteral("HDR · HLG");
            case VideoColorMode::pq: return QStringLiteral("HDR · PQ");
        }
    }
    switch (settings.imagePreviewProfile) {
        case ImagePreviewProfile::rec709: return QStringLiteral("SDR · Rec.709");
        case ImagePreviewProfile::sRGB: return QStringLiteral("SDR · sRGB");
        // Display P3 shares the return at the end, which also gives the function a result for a
        // value outside the listed ones.
        case ImagePreviewProfile::displayP3: break;
    }
    return QStringLiteral("SDR · Display P3");
}

QString StudioMenus::creativePanelTitle(CreativePanelKind kind) {
    switch (kind) {
        case K::adjustments: return QStringLiteral("조정");
        case K::layers: return QStringLiteral("레이어");
        case K::masks: return QStringLiteral("마스크");
        case K::effects: return QStringLiteral("컨트롤");
        case K::aiEditing: return QStringLiteral("AI 편집");
        case K::colorNodes: return QStringLiteral("노드");
        case K::histogram: return QStringLiteral("히스토그램");
        case K::effectLibrary: return QStringLiteral("효과");
    }
    // Reached only by a value outside the listed kinds, which gets an empty title.
    return {};
}

bool StudioMenus::audioMeterVisible(const StudioStore& store) {
    // A setting that was never stored counts as on, so the meter shows until the user turns it
    // off.
    return store.userDefaults().get<bool>(kAudioMeterKey).value_or(true);
}

void StudioMenus::fillViewMenu(QMenu& menu, StudioStore& store) {
    menu.clear();
    menu.setToolTipsVisible(true);
    // This reference serves only while the menu is being filled. The handlers capture the store
    // instead and read its state when they run.
    const StudioProject& project = *store.project;
    const Workspace workspace = project.workspace;
    const bool timeline = usesTimeline(workspace);

    QObject::connect(menu.addAction(colorSignalTitle(project)), &QAction::triggered, &menu,
                     [&store] { store.showingColorSettings = true; });

    if (editsVideo(workspace)) {
        QString title = store.isColorNodesPanelFloating() ? QStringLiteral("노드 닫기") : QStringLiteral("노드 열기");
        const TimelineClip* clip = store.selectedTimelineClip();
        QAction* nodes = menu.addAction(title);
        // The null test comes first, so without a selected clip the entry is disabled and the role
        // is not looked up. A clip with the audio role disables it as well.
        nodes->setEnabled(clip && project.mediaRole(*clip) != TimelineMediaRole::audio);
        QObject::connect(nodes, &QAction::triggered, &menu, [&store] { toggleNodePanel(store); });
    }
    addToggle(menu, QStringLiteral("스코프"), *store.scopesVisible, [&store](bool on) { store.scopesVisible = on; });
    if (!timeline)
        QObject::connect(menu.addAction(QStringLiteral("히스토그램")), &QAction::triggered, &menu,
                         [&store] { toggleHistogram(store); });
    menu.addSeparator();

    // The entry is the reverse of the stored value: it is checked while focusedPanels is false,
    // and checking it passes false to setFocusedPanels().
    addToggle(menu, QStringLiteral("패널 함께 보기"), !*store.focusedPanels,
              [&store](bool together) { store.setFocusedPanels(!together); });
    QMenu* panels = menu.addMenu(QStringLiteral("패널"));
    addToggle(*panels, QStringLiteral("미디어"), *store.libraryVisible, [&store](bool on) { store.libraryVisible = on; });
    for (K kind : {K::adjustments, K::layers, K::masks, K::effects, K::aiEditing, K::colorNodes, K::histogram,
                   K::effectLibrary}) {
        // Kinds the workspace does not offer are left out instead of being disabled. The entries
        // that remain only show a panel; none of them hides one.
        if (!isAvailable(kind, workspace)) continue;
        QObject::connect(panels->addAction(creativePanelTitle(kind)), &QAction::triggered, &menu,
                         [&store, kind] { store.showCreativePanel(kind); });
    }
    if (timeline) {
        addToggle(menu, QStringLiteral("오디오 미터"), audioMeterVisible(store),
                  [&store](bool on) {
                      // The setting is written before the revision rises, so a subscriber to
                      // timelineSettingsRevision that reads it in response finds the new value.
                      // The number itself only has to change.
                      store.userDefaults().set(kAudioMeterKey, on);
                      store.timelineSettingsRevision = *store.timelineSettingsRevision + 1;
                  });
        QMenu* monitor = menu.addMenu(QStringLiteral("프로그램 모니터"));
        struct Entry { const char* title; MonitorPlacement placement; };
        // The mark comes from comparing each placement with the store's, so at most one of the
        // three is checked when the menu is filled. The titles are plain char literals and are
        // decoded as UTF-8.
        for (Entry e : {Entry{"분리", MonitorPlacement::floating}, Entry{"세로 보기", MonitorPlacement::portrait},
                        Entry{"붙이기", MonitorPlacement::docked}}) {
            MonitorPlacement placement = e.placement;
            QAction* a = monitor->addAction(QString::fromUtf8(e.title));
            a->setCheckable(true);
            a->setChecked(*store.monitorPlacement == placement);
            QObject::connect(a, &QAction::triggered, &menu, [&store, placement] { store.monitorPlacement = placement; });
        }
    }
    QObject::connect(menu.addAction(QStringLiteral("작업 공간 배치 저장")), &QAction::triggered, &menu,
                     [&store] { store.savePanelLayout(); });
}

void StudioMenus::fillProductionMenu(QMenu& menu, StudioStore& store) {
    menu.clear();
    menu.setToolTipsVisible(true);
    const bool video = store.project->workspace == Workspace::video;
    QObject::connect(menu.addAction(QStringLiteral("로컬 AI…")), &QAction::triggered, &menu,
                     [&store] { store.showingLocalAI = true; });
    if (video) {
        QObject::connect(menu.addAction(QStringLiteral("AI 편집…")), &QAction::triggered, &menu,
                         [&store] { store.showCreativePanel(CreativePanelKind::aiEditing); });
        QObject::connect(menu.addAction(QStringLiteral("Premiere MOGRT…")), &QAction::triggered, &menu,
                         [&store] {
                             // The window is looked up when the entry is chosen, not when the menu
                             // is filled. If there is none for this store, the entry does nothing.
                             if (StudioView* window = StudioView::of(store)) window->showingMogrtBridge = true;
                         });
    }
    QObject::connect(menu.addAction(QStringLiteral("모듈…")), &QAction::triggered, &menu,
                     [&store] { store.showingModuleManager = true; });
}

}  // namespace kavri
