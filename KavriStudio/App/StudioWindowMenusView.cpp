// The editor window's "작업 공간" and "타임라인" menus and the menu items of keyboard shortcut
// actions.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "App/EditorShortcutHostView.hpp"
#include "App/StudioWindowView.hpp"
#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStore.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"
#include "Workspace/WorkspaceLabel.hpp"

namespace kavri {

namespace {

using A = EditorShortcutAction;

// Both the timeline placement menu and the panel submenus list the placements in this order.
constexpr TimelinePlacement kTimelinePlacements[] = {TimelinePlacement::bottom, TimelinePlacement::left,
                                                     TimelinePlacement::right, TimelinePlacement::floating};

// The timeline menu lists every shortcut action except these, which live in other menus or have
// no menu item.
bool isOutsideTimelineMenu(A action) {
    // A new action falls to the default and so appears in the timeline menu. Those put in the file
    // and edit menus through addShortcutItem() have to be listed here: two enabled items with one
    // Ctrl key in the same window make the shortcut ambiguous, and Qt then triggers neither.
    switch (action) {
    case A::exportMovie:
    case A::split:
    case A::keyframe:
    case A::compare:
    case A::selectionTool:
    case A::rippleTrimPrevious:
    case A::rippleTrimNext:
    case A::handTool:
    case A::zoomTool:
    case A::deleteClip: return true;
    default: return false;
    }
}

}  // namespace

// The new item has no key yet. refreshShortcutItems() gives it key, text and enabled state, so
// that must run after the last item has been added, as buildMenus() does.
QAction* StudioWindowView::addShortcutItem(QMenu* menu, EditorShortcutAction action) {
    QAction* item = menu->addAction(toQString(title(action)));
    item->setShortcutContext(Qt::WindowShortcut);
    connect(item, &QAction::triggered, this, [this, action, item] {
        EditorKeyboardController& keyboard = system_.app().keyboard();
        // Fired by its key, the item acts where the key may act (ending typing or a canvas tool
        // first); chosen from the open menu, it acts on this window's store.
        std::optional<EditorShortcutContext> keyContext = system_.shortcutHost().menuKeyContext(item);
        if (!keyContext) keyboard.setStore(store_.get());
        keyboard.performFromMenu(action, keyContext);
    });
    shortcutItems_.emplace_back(item, action);
    // menuAction() finds items by their exact text. While an action has no Ctrl key, its text
    // carries a tab and the key, so the bare title does not match it.
    actions_.push_back(item);
    return item;
}

// Runs at the end of buildMenus(), when the bindings change, from refreshMenus() and when the
// timeline menu opens. Text and shortcut are both written on each pass, so nothing remains from an
// earlier binding.
void StudioWindowView::refreshShortcutItems() {
    const EditorShortcutBindings& bindings = *system_.app().shortcuts().bindings;
    const StudioStore& s = *store_;
    for (auto& [item, action] : shortcutItems_) {
        auto found = bindings.find(action);
        std::optional<std::string> sequence;
        if (found != bindings.end() && found->second.modifiers.contains(ShortcutModifiers::command))
            sequence = found->second.keySequenceText();
        if (sequence) {
            item->setText(toQString(title(action)));
            // Portable text is read the same way whatever language the interface uses.
            item->setShortcut(QKeySequence(toQString(*sequence), QKeySequence::PortableText));
        } else {
            // Keys without Ctrl are served by the keyboard controller, never by the menu; after a
            // tab the menu shows the key in its shortcut column, aligned with the Ctrl keys.
            std::string shown = found == bindings.end() ? std::string("미지정") : found->second.displayText();
            // Clearing the shortcut stops the earlier key from firing. If an action moves from
            // Ctrl+K to K, Ctrl+K is dropped here and the item only displays the new key.
            item->setShortcut(QKeySequence());
            item->setText(toQString(std::string(title(action)) + "\t" + shown));
        }
        // The source actions act only while the source monitor's window has the keyboard.
        const bool sourceKey = *s.sourceMonitor && *(*s.sourceMonitor)->windowKey;
        // A disabled action does not answer its shortcut either, so this test also holds back the
        // Ctrl keys while the home screen is up or the store is busy.
        bool disabled = *s.showingHome || *s.isBusy || (isTimelineAction(action) && !usesTimeline(s.project->workspace)) ||
                        (isSourceAction(action) && !sourceKey);
        item->setEnabled(!disabled);
    }
}

void StudioWindowView::buildWorkspaceMenu() {
    StudioStore& s = *store_;
    // At this point the bar holds the file and edit menus, so value(1) is the edit menu and this
    // one lands between them. With fewer than two menus value(1) is null and the menu is appended.
    workspaceMenu_ = menuBar_->insertMenu(menuBar_->actions().value(1), new QMenu(QStringLiteral("작업 공간"), menuBar_))->menu();
    QMenu* menu = workspaceMenu_;
    menu->setFont(studioFont(13));
    auto add = [this, menu](const QString& title, QKeySequence keys, std::function<void()> action) {
        QAction* a = menu->addAction(title);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(action));
        actions_.push_back(a);
        return a;
    };
    // This and the following actions hold the store by reference, so store_ has to stay the same
    // object for the life of the window.
    add(QStringLiteral("명령 검색…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), [&s] { s.showingCommandSearch = true; });
    menu->addSeparator();
    int position = 1;
    for (const WorkspaceLabel& label : kWorkspaceLabels) {
        const Workspace workspace = label.workspace;
        // Keys follow the order of kWorkspaceLabels: the first entry gets Ctrl+1, the second
        // Ctrl+2. Reordering that table moves the keys.
        add(toQString(label.title), QKeySequence(QStringLiteral("Ctrl+%1").arg(position++)),
            [&s, workspace] { s.switchWorkspace(workspace); });
    }
    menu->addSeparator();
    add(QStringLiteral("미디어 패널 표시/숨기기"), {}, [&s] { s.libraryVisible = !*s.libraryVisible; });
    add(QStringLiteral("조정 패널 표시/숨기기"), {}, [&s] {
        if (s.creativePanelLayout->state(CreativePanelKind::adjustments).visible) {
            // The layout is copied, changed and assigned back as a whole, so the change passes
            // through the property's assignment instead of altering its value in place.
            CreativePanelLayout layout = *s.creativePanelLayout;
            layout.panels[CreativePanelKind::adjustments].visible = false;
            s.creativePanelLayout = std::move(layout);
        } else {
            s.showCreativePanel(CreativePanelKind::adjustments);
        }
    });
    add(QStringLiteral("스코프 표시/숨기기"), {}, [&s] { s.scopesVisible = !*s.scopesVisible; });
    add(QStringLiteral("색관리 설정…"), {}, [&s] { s.showingColorSettings = true; });
    timelinePlacementMenu_ = menu->addMenu(QStringLiteral("타임라인 배치"));
    for (TimelinePlacement placement : kTimelinePlacements) {
        QAction* item =
            timelinePlacementMenu_->addAction(toQString(menuTitle(placement)), this, [&s, placement] { s.placeTimeline(placement); });
        item->setCheckable(true);
        // The placement travels with the item as an integer, so the check marks can be matched
        // without relying on the items' order or titles.
        item->setData(static_cast<int>(placement));
    }
    // The current placement carries the check mark, as in the timeline's own placement menu.
    connect(timelinePlacementMenu_, &QMenu::aboutToShow, this, [this] {
        // The items form no exclusive group, and choosing a checkable item toggles its own mark.
        // Each opening therefore sets all the marks again, clearing the old ones too.
        for (QAction* item : timelinePlacementMenu_->actions())
            item->setChecked(item->data().toInt() == static_cast<int>(*store_->timelinePlacement));
    });
    menu->addSeparator();
    for (CreativePanelKind kind : {CreativePanelKind::adjustments, CreativePanelKind::layers, CreativePanelKind::masks,
                                   CreativePanelKind::effects, CreativePanelKind::aiEditing, CreativePanelKind::colorNodes,
                                   CreativePanelKind::histogram, CreativePanelKind::effectLibrary}) {
        QMenu* panel = menu->addMenu(toQString(title(kind)));
        panel->addAction(QStringLiteral("표시"), this, [&s, kind] { s.showCreativePanel(kind); });
        panel->addAction(QStringLiteral("숨기기"), this, [&s, kind] {
            CreativePanelLayout layout = *s.creativePanelLayout;
            // The full state is read first and written back with just visible changed, so the
            // panel's other settings are kept.
            CreativePanelState state = layout.state(kind);
            state.visible = false;
            layout.panels[kind] = state;
            s.creativePanelLayout = std::move(layout);
        });
        panel->addSeparator();
        for (TimelinePlacement placement : kTimelinePlacements)
            panel->addAction(toQString(menuTitle(placement)), this,
                             [&s, kind, placement] { s.placeCreativePanel(kind, placement); });
        // Kept with its kind so that the opening handler below can show or hide the submenu for
        // the current workspace.
        panelMenus_.emplace_back(panel, kind);
    }
    menu->addSeparator();
    add(QStringLiteral("작업 공간 배치 저장"), {}, [&s] { s.savePanelLayout(); });
    connect(menu, &QMenu::aboutToShow, this, [this] {
        const StudioStore& st = *store_;
        // Looked up by title, so this string has to match the one given to add() above.
        if (QAction* scopes = menuAction(QStringLiteral("스코프 표시/숨기기"))) scopes->setEnabled(!*st.showingHome);
        timelinePlacementMenu_->setEnabled(!*st.showingHome && usesTimeline(st.project->workspace));
        // Only the panels the workspace offers are listed.
        for (auto& [panel, kind] : panelMenus_) {
            const bool available = isAvailable(kind, st.project->workspace);
            // The submenu's entry in the parent menu is its menuAction(); calling setVisible() on
            // the submenu itself would act on the popup.
            panel->menuAction()->setVisible(available);
            panel->setEnabled(available && !*st.showingHome);
        }
    });
}

// Appends to the bar and has to be followed directly by buildClipMenu(), which inserts itself
// before the last menu.
void StudioWindowView::buildTimelineMenu() {
    QMenu* menu = menuBar_->addMenu(QStringLiteral("타임라인"));
    menu->setFont(studioFont(13));
    QAction* multicam = menu->addAction(QStringLiteral("멀티캠 편집…"));
    connect(multicam, &QAction::triggered, this, [this] { store_->openMulticamWindow(); });
    actions_.push_back(multicam);
    menu->addSeparator();
    for (A action : allEditorShortcutActions())
        if (!isOutsideTimelineMenu(action)) addShortcutItem(menu, action);
    connect(menu, &QMenu::aboutToShow, this, [this, multicam] {
        const StudioStore& s = *store_;
        // Multicam depends on editsVideo(), not on usesTimeline() as the timeline's shortcut
        // actions do.
        multicam->setEnabled(!*s.showingHome && !*s.isBusy && editsVideo(s.project->workspace));
        // The window's constructor does not subscribe to the source monitor, so the source actions
        // get their enabled state brought up to date here, just before they are seen.
        refreshShortcutItems();
    });
}

}  // namespace kavri
