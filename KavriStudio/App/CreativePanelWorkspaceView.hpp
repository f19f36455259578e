#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Interface/DockDropTargetView.hpp"
#include "Workspace/CreativePanelLayout.hpp"

class QMimeData;

namespace kavri {

class CreativePanelDockView;
class NativePanelDivider;
class StudioStore;

// One of the three docks a creative panel can be dropped on while it is dragged by its header.
class CreativePanelDropTargetView : public DockDropTargetView {
public:
    CreativePanelDropTargetView(StudioStore& store, TimelinePlacement placement, QWidget* parent);
    TimelinePlacement placement() const { return placement_; }
    // Only a creative panel's own drag, and only while the store names the panel being dragged.
    bool accepts(const QMimeData& data) const override;

protected:
    // Docks the dragged panel here; the kind comes from the store, not from the drag's contents.
    void land() override;

private:
    StudioStore& store_;
    TimelinePlacement placement_;
};

// The editor's content between the left, right and bottom docks of creative panels, with a
// divider between each dock and the content that sets the dock's size in the store's layout. The
// sizes shown follow the room on screen: the content keeps its minimum, the docks theirs, and
// when the height is short the content and the bottom dock shrink together. While a panel is
// dragged by its header, drop targets for the three docks lie over everything.
class CreativePanelWorkspaceView : public QWidget {
public:
    CreativePanelWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent = nullptr);
    ~CreativePanelWorkspaceView() override;

    QWidget* content() const { return content_; }
    // The left, right and bottom docks, in that order.
    const std::vector<CreativePanelDockView*>& docks() const { return docks_; }
    CreativePanelDockView* dock(TimelinePlacement placement) const;
    // The divider between the content and the dock at the edge (left, right or bottom).
    NativePanelDivider* divider(TimelinePlacement placement) const;
    // Shown only while a panel is dragged.
    const std::vector<CreativePanelDropTargetView*>& dropTargets() const { return targets_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void arrange();
    void configureDivider(TimelinePlacement edge, double value, double lower, double upper, double reset);

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> content_;
    std::vector<CreativePanelDockView*> docks_;
    std::vector<NativePanelDivider*> dividers_;
    QWidget* overlay_ = nullptr;
    std::vector<CreativePanelDropTargetView*> targets_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
