/*
 * Puts the copy, paste and reset entries into a menu and passes each click on to the store.
 * Filling empties the menu and then appends, and the appending step reads the store's busy flag,
 * clipboard and targets to decide what is enabled. The click handlers hold their own copies of the
 * store pointer and the optional layer id, so they don't need the object that built the menu.
 * Selective paste takes a longer way: it finds a window, asks the store for a request and opens
 * the sheet on it.
 */
#include "PhotoAdjustmentClipboardActionsView.hpp"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>

#include "PhotoAdjustmentPasteSheet.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The window a menu belongs to: that of the widget that opened it (through its parent menus),
// else the active window.
QWidget* windowOfMenu(QMenu* menu) {
    QWidget* owner = menu;
    // A submenu's parent is the menu it was added to, so the climb from a nested menu goes menu by
    // menu until it meets a plain widget.
    while (auto* parentMenu = qobject_cast<QMenu*>(owner)) {
        if (!parentMenu->parentWidget()) return QApplication::activeWindow();
        owner = parentMenu->parentWidget();
    }
    return owner->window();
}

// The search covers all descendants of the window; a dialog that is hidden or not window-modal
// doesn't count.
bool showsSheet(QWidget* window) {
    for (QDialog* dialog : window->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return true;
    return false;
}

// "전체 보정", then (for the paste only) the sheet entry, a divider and one entry per group.
void addGroupItems(QMenu& menu, const std::function<void(const PhotoAdjustmentGroups&)>& run,
                   const std::function<void()>& selective) {
    QObject::connect(menu.addAction(QStringLiteral("전체 보정")), &QAction::triggered, &menu,
                     [run] { run(allPhotoAdjustmentGroups()); });
    // An empty function means no sheet entry, which is how the reset submenu leaves it out.
    if (selective)
        QObject::connect(menu.addAction(QStringLiteral("선택하여 붙여넣기…")), &QAction::triggered, &menu, selective);
    menu.addSeparator();
    for (PhotoAdjustmentGroup group : allPhotoAdjustmentGroups())
        QObject::connect(menu.addAction(toQString(label(group))), &QAction::triggered, &menu,
                         [run, group] { run({group}); });
}

}  // namespace

PhotoAdjustmentClipboardActions::PhotoAdjustmentClipboardActions(std::shared_ptr<StudioStore> store,
                                                                 std::optional<Uuid> layerID)
    : store_(std::move(store)), layerID_(layerID) {}

bool PhotoAdjustmentClipboardActions::hasTarget() const {
    const std::optional<Uuid> id = layerID_ ? layerID_ : *store_->selectedLayer;
    if (!id) return false;
    for (const ImageLayer* layer : store_->project->photoAdjustmentTargets())
        if (layer->id == *id) return true;
    return false;
}

void PhotoAdjustmentClipboardActions::attach(QMenu& menu) const {
    fill(menu);
    // The handler keeps a copy of this object, so the caller may pass a temporary; the connection
    // ends with the menu.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [actions = *this, menu = &menu] { actions.fill(*menu); });
}

void PhotoAdjustmentClipboardActions::fill(QMenu& menu) const {
    menu.clear();
    // clear() removes the submenus' entries but not the submenus, which are children of this menu
    // and would pile up at each opening.
    for (QMenu* old : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    append(menu);
}

void PhotoAdjustmentClipboardActions::append(QMenu& menu) const {
    const bool idle = !*store_->isBusy;
    const bool target = hasTarget();
    const std::shared_ptr<StudioStore> store = store_;
    const std::optional<Uuid> id = layerID_;

    QAction* copy = menu.addAction(QStringLiteral("보정 복사"));
    copy->setEnabled(idle && target);
    QObject::connect(copy, &QAction::triggered, &menu, [store, id] { store->copyPhotoAdjustments(id); });

    auto* paste = new QMenu(QStringLiteral("보정 붙여넣기"), &menu);
    QPointer<QMenu> owner = &menu;
    addGroupItems(
        *paste, [store, id](const PhotoAdjustmentGroups& groups) { store->pastePhotoAdjustments(id, groups); },
        [actions = *this, owner] {
            if (QWidget* window = owner ? windowOfMenu(owner) : QApplication::activeWindow())
                actions.presentPasteSelection(window);
        });
    paste->setEnabled(store_->photoAdjustmentClipboard->has_value() && idle && target);
    menu.addMenu(paste);

    auto* reset = new QMenu(QStringLiteral("보정 초기화"), &menu);
    addGroupItems(
        *reset, [store, id](const PhotoAdjustmentGroups& groups) { store->resetPhotoAdjustments(id, groups); }, nullptr);
    reset->setEnabled(idle && target);
    menu.addMenu(reset);
}

PhotoAdjustmentPasteSheet* PhotoAdjustmentClipboardActions::presentPasteSelection(QWidget* window) const {
    if (!window || showsSheet(window)) return nullptr;
    std::optional<PhotoAdjustmentPasteRequest> request = store_->makePhotoAdjustmentPasteRequest(layerID_);
    if (!request) return nullptr;
    auto* sheet = new PhotoAdjustmentPasteSheet(store_, std::move(*request), window);
    // The sheet deletes itself on closing, so the returned pointer is good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

}  // namespace kavri
