#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "Workspace/CreativePanelLayout.hpp"

class QMenu;
class QToolButton;

namespace kavri {

class StudioStore;

// The header over a creative panel: one tab per panel sharing the place (the front one marked,
// the others bring their panel to the front), a menu that docks the front panel, floats it, shows
// other panels or saves the arrangement, and a button that hides the front panel.
class CreativePanelHeaderView : public QWidget {
public:
    CreativePanelHeaderView(std::shared_ptr<StudioStore> store, std::vector<CreativePanelKind> kinds,
                            CreativePanelKind active, QWidget* parent = nullptr);

    CreativePanelKind active() const { return active_; }
    // The tabs of the panels behind the front one, in the order given.
    const std::vector<QToolButton*>& tabs() const { return tabs_; }
    QMenu* menu() const { return menu_; }
    QToolButton* closeButton() const { return close_; }

private:
    void fillMenu();

    std::shared_ptr<StudioStore> store_;
    CreativePanelKind active_;
    std::vector<QToolButton*> tabs_;
    QMenu* menu_ = nullptr;
    QToolButton* close_ = nullptr;
};

// Whether the panel has a view of its own to show in a dock or window (the adjustments and the
// histogram so far); the layout keeps the others' places, but nothing shows them.
bool hasCreativePanelBody(CreativePanelKind kind);
// The body of a creative panel with a view of its own; null for the others.
QWidget* makeCreativePanelBody(const std::shared_ptr<StudioStore>& store, CreativePanelKind kind, QWidget* parent);

}  // namespace kavri
