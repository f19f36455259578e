#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Platform/Interface/DockDropTargetView.hpp"
#include "Workspace/TimelineWorkspacePreferences.hpp"

class QMimeData;

namespace kavri {

class NativePanelDivider;
class StudioStore;
class TimelinePanel;

// One of the three edges the timeline can be dropped on while it is dragged by its handle.
class TimelineDockTargetView : public DockDropTargetView {
public:
    TimelineDockTargetView(StudioStore& store, TimelinePlacement placement, QWidget* parent);
    TimelinePlacement placement() const { return placement_; }
    // The drop rules: only the timeline's own drag, and only while it is being dragged.
    bool accepts(const QMimeData& data) const override;

protected:
    // Docks the timeline here.
    void land() override;

private:
    StudioStore& store_;
    TimelinePlacement placement_;
};

// The editor's content with the timeline docked below, left or right of it as the user placed it
// (or in a window of its own), a divider between the two, and the dock targets over everything
// while the timeline is dragged by its handle. The content keeps its minimum room.
class TimelineWorkspaceView : public QWidget {
public:
    TimelineWorkspaceView(std::shared_ptr<StudioStore> store, QWidget* content, QWidget* parent = nullptr);
    ~TimelineWorkspaceView() override;

    // The timeline shows only in the workspaces that edit a sequence, and there while the owner
    // asks for it (the effect workspace's pages hide it).
    bool showsTimeline() const;
    void setShowTimeline(bool show);
    TimelinePanel* panel() const { return panel_; }
    QWidget* content() const { return content_; }
    NativePanelDivider* divider() const { return divider_; }
    QWidget* floatingWindow() const { return floating_; }
    std::vector<TimelineDockTargetView*> dockTargets() const { return targets_; }
    // What the content needs above a bottom timeline when that is more than its usual minimum;
    // asked on every layout pass.
    void setContentMinimumHeight(std::function<double()> minimum);

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    std::shared_ptr<StudioStore> store_;
    QPointer<QWidget> content_;
    TimelinePanel* panel_ = nullptr;
    NativePanelDivider* divider_ = nullptr;
    QPointer<QWidget> floating_;
    bool showTimeline_ = true;
    QWidget* overlay_ = nullptr;
    std::vector<TimelineDockTargetView*> targets_;
    std::function<double()> contentMinimum_;
    std::vector<Connection> connections_;
};

}  // namespace kavri
