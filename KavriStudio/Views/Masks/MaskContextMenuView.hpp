#pragma once

#include <QDialog>
#include <QMenu>
#include <QPoint>

#include <memory>
#include <optional>

#include "Store/StudioStoreMaskPanel.hpp"

class QLineEdit;

namespace kavri {

class StudioStore;

// The context menu of a mask or of one of its components, wherever masks are listed or drawn.
// Its items are built from the store when the menu opens, and every item resolves its target
// again when chosen: a stale target shows no items and changes nothing.
class MaskContextMenu {
public:
    MaskContextMenu(std::shared_ptr<StudioStore> store, MaskMenuTarget target);
    // Replaces the menu's items by the current ones (none for a stale target).
    void fill(QMenu& menu) const;
    const MaskMenuTarget& target() const { return target_; }

    // For a mask (and a component), the menu filled for the current selection, or nullptr when
    // no target can be built; the caller owns it.
    static QMenu* make(const std::shared_ptr<StudioStore>& store, const Uuid& maskID,
                       const std::optional<Uuid>& componentID, QWidget* parent);
    // Opens the menu at a global position; nothing when no target can be built.
    static void popup(const std::shared_ptr<StudioStore>& store, const Uuid& maskID,
                      const std::optional<Uuid>& componentID, const QPoint& globalPosition, QWidget* parent);

private:
    void addItems(QMenu& menu, const std::vector<MaskMenuItem>& items) const;

    std::shared_ptr<StudioStore> store_;
    MaskMenuTarget target_;
};

// The rename sheet: the current name in a field, "변경" applies it while the target still
// resolves, "취소" does nothing. Without a window to attach to, nothing is shown.
class MaskRenameSheet : public QDialog {
public:
    MaskRenameSheet(std::weak_ptr<StudioStore> store, MaskMenuTarget target, const QString& name, QWidget* window);
    QLineEdit* field() const { return field_; }
    void apply();

    // Opens the sheet for a target over `parent`'s window; none for a stale target.
    static MaskRenameSheet* present(const std::shared_ptr<StudioStore>& store, const MaskMenuTarget& target, QWidget* parent);

private:
    std::weak_ptr<StudioStore> store_;
    MaskMenuTarget target_;
    QLineEdit* field_ = nullptr;
};

// Ends text entry in the active window, so that a field being typed in commits its number first.
void resignKeyFocus();

}  // namespace kavri
