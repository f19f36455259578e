/*
 * Builds mask context menus from the store's item list and shows the rename sheet. make() resolves
 * a target, wraps it in a MaskContextMenu and refills the menu on each opening; popup() shows such
 * a menu once and lets it delete itself. Chosen items go to performMaskMenuAction, except rename,
 * which goes through MaskRenameSheet::present and reaches the same function when the user accepts.
 * Actions and sheet hold the store weakly and do nothing once it is gone.
 */
#include "MaskContextMenuView.hpp"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "Platform/Interface/StudioPalette.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void resignKeyFocus() {
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
}

MaskContextMenu::MaskContextMenu(std::shared_ptr<StudioStore> store, MaskMenuTarget target)
    : store_(std::move(store)), target_(std::move(target)) {}

void MaskContextMenu::fill(QMenu& menu) const {
    menu.clear();
    addItems(menu, maskMenuItems(*store_, target_));
}

// Calls itself for submenus, so nesting may go to any depth. The lambdas copy target and action
// because the item list is a temporary of fill() and is gone by the time an action is triggered.
void MaskContextMenu::addItems(QMenu& menu, const std::vector<MaskMenuItem>& items) const {
    std::weak_ptr<StudioStore> weak = store_;
    for (const MaskMenuItem& item : items) {
        switch (item.kind) {
            case MaskMenuItem::Kind::title: {
                QAction* title = menu.addSection(toQString(item.text));
                title->setEnabled(false);
                break;
            }
            case MaskMenuItem::Kind::divider: menu.addSeparator(); break;
            case MaskMenuItem::Kind::rename: {
                QAction* a = menu.addAction(toQString(item.text));
                const MaskMenuTarget target = item.target;
                // In a submenu this is the menu above it, which present() climbs past. The guarded
                // pointer turns null if the widget is deleted before the item is chosen.
                QPointer<QWidget> parent = menu.parentWidget();
                QObject::connect(a, &QAction::triggered, &menu, [weak, target, parent] {
                    if (auto s = weak.lock()) MaskRenameSheet::present(s, target, parent);
                });
                break;
            }
            case MaskMenuItem::Kind::action: {
                QAction* a = menu.addAction(toQString(item.text));
                if (item.destructive) a->setProperty("destructive", true);
                const MaskMenuTarget target = item.target;
                // An item of kind action must carry an action; the optional is read without a
                // test.
                const MaskMenuAction action = *item.action;
                QObject::connect(a, &QAction::triggered, &menu, [weak, target, action] {
                    resignKeyFocus();
                    if (auto s = weak.lock()) performMaskMenuAction(*s, action, target);
                });
                break;
            }
            case MaskMenuItem::Kind::submenu: {
                QMenu* sub = menu.addMenu(toQString(item.text));
                addItems(*sub, item.children);
                break;
            }
        }
    }
}

QMenu* MaskContextMenu::make(const std::shared_ptr<StudioStore>& store, const Uuid& maskID,
                             const std::optional<Uuid>& componentID, QWidget* parent) {
    const std::optional<MaskMenuTarget> target = maskMenuTarget(*store, maskID, componentID);
    if (!target) return nullptr;
    auto* menu = new QMenu(parent);
    // The connection below shares ownership of the content, so it lives until the menu is
    // destroyed.
    auto content = std::make_shared<MaskContextMenu>(store, *target);
    content->fill(*menu);
    // The labels follow the store: the items are built again whenever the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [content, menu] { content->fill(*menu); });
    return menu;
}

void MaskContextMenu::popup(const std::shared_ptr<StudioStore>& store, const Uuid& maskID,
                            const std::optional<Uuid>& componentID, const QPoint& globalPosition, QWidget* parent) {
    QMenu* menu = make(store, maskID, componentID, parent);
    if (!menu) return;
    // Nobody keeps the pointer from make() here, so the menu has to delete itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

MaskRenameSheet::MaskRenameSheet(std::weak_ptr<StudioStore> store, MaskMenuTarget target, const QString& name,
                                 QWidget* window)
    : QDialog(window), store_(std::move(store)), target_(std::move(target)) {
    setWindowModality(Qt::WindowModal);
    // The sheet deletes itself on closing, so a caller must not use the pointer from present()
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(target_.componentID ? QStringLiteral("선택 영역 이름 변경") : QStringLiteral("마스크 이름 변경"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    column->addWidget(studioLabel(windowTitle(), 13.5, QFont::DemiBold, StudioPalette::primaryText(), this));
    field_ = new QLineEdit(name, this);
    field_->setObjectName(QStringLiteral("maskRenameField"));
    field_->setFixedSize(280, 24);
    column->addWidget(field_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* change = buttons->addButton(QStringLiteral("변경"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    change->setDefault(true);
    column->addWidget(buttons);
    // The field is read and the new name applied before accept() closes the sheet.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    field_->setFocus();
    field_->selectAll();
}

void MaskRenameSheet::apply() {
    if (auto s = store_.lock()) performMaskMenuAction(*s, MaskMenuAction::rename(field_->text().toStdString()), target_);
}

// Tests the target, finds a window, ends pending edits, and only then reads the name and opens the
// sheet.
MaskRenameSheet* MaskRenameSheet::present(const std::shared_ptr<StudioStore>& store, const MaskMenuTarget& target,
                                          QWidget* parent) {
    if (!maskForMenuTarget(*store, target)) return nullptr;
    // A menu is a window of its own and closes at once: the sheet goes on the window under it.
    QWidget* host = parent;
    while (host && qobject_cast<QMenu*>(host)) host = host->parentWidget();
    // Without a parent the active window takes the sheet.
    QWidget* window = host ? host->window() : QApplication::activeWindow();
    if (!window) return nullptr;
    resignKeyFocus();
    store->endEditing();
    // Read after the pending edits have ended, so that the field starts from the committed name.
    // Ending them can change the store, hence the second test for a missing name.
    const std::optional<std::string> name = maskMenuCurrentName(*store, target);
    if (!name) return nullptr;
    auto* sheet = new MaskRenameSheet(store, target, toQString(*name), window);
    // open() returns at once while the sheet stays up; the result arrives through the button
    // connections.
    sheet->open();
    return sheet;
}

}  // namespace kavri
