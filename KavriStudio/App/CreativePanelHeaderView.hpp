#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Workspace/CreativePanelLayout.hpp"

class QDrag;
class QMenu;
class QToolButton;

namespace kavri {

class StudioStore;

// The front tab of a creative panel's header, which is also the handle the panel is dragged by:
// 4 points of movement start a drag that carries the kind to the docks' drop targets (the store's
// `creativePanelDragging` names the kind meanwhile). Released outside the editor window over no
// target, the panel floats in a window of its own whose top edge is 100 points above and left
// edge 60 points left of the release point.
class CreativePanelDragHandle : public QWidget {
public:
    CreativePanelDragHandle(std::shared_ptr<StudioStore> store, CreativePanelKind kind, QWidget* parent = nullptr);

    CreativePanelKind kind() const { return kind_; }
    bool isDragging() const { return dragging_; }

    // How a drag session ended: the action a target took, the pointer in global coordinates and
    // whether the left button was let go there (not a cancelled press).
    struct DragEnd {
        Qt::DropAction action = Qt::IgnoreAction;
        QPoint globalPoint;
        bool released = false;
    };
    // Runs the session; by default the platform's drag. Tests replace it to drop where they like.
    static inline std::function<DragEnd(QDrag&)> runDrag;

    static constexpr double kDragThreshold = 4;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void startDrag();

    std::weak_ptr<StudioStore> store_;
    CreativePanelKind kind_;
    std::optional<QPointF> start_;
    bool dragging_ = false;
};

// The header over a creative panel: one tab per panel sharing the place (the front one marked,
// the others bring their panel to the front), a menu that docks the front panel, floats it, shows
// other panels or saves the arrangement, and a button that hides the front panel.
class CreativePanelHeaderView : public QWidget {
public:
    CreativePanelHeaderView(std::shared_ptr<StudioStore> store, std::vector<CreativePanelKind> kinds,
                            CreativePanelKind active, QWidget* parent = nullptr);

    CreativePanelKind active() const { return active_; }
    CreativePanelDragHandle* dragHandle() const { return handle_; }
    // The tabs of the panels behind the front one, in the order given.
    const std::vector<QToolButton*>& tabs() const { return tabs_; }
    QMenu* menu() const { return menu_; }
    QToolButton* closeButton() const { return close_; }

private:
    void fillMenu();

    std::shared_ptr<StudioStore> store_;
    CreativePanelKind active_;
    CreativePanelDragHandle* handle_ = nullptr;
    std::vector<QToolButton*> tabs_;
    QMenu* menu_ = nullptr;
    QToolButton* close_ = nullptr;
};

// Whether the panel has a view of its own to show in a dock or window; the docks and windows show
// only such panels, while the layout keeps the others' places.
bool hasCreativePanelBody(CreativePanelKind kind);
// The body of a creative panel with a view of its own; null for the others.
QWidget* makeCreativePanelBody(const std::shared_ptr<StudioStore>& store, CreativePanelKind kind, QWidget* parent);

}  // namespace kavri
