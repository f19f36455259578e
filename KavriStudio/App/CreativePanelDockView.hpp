#pragma once

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Signal.hpp"
#include "Workspace/CreativePanelLayout.hpp"

namespace kavri {

class CreativePanelHeaderView;
class InspectorPanel;
class NativePanelDivider;
class StudioStore;

// One dock of creative panels at an edge of the editor (left, right or bottom): a header with a
// tab per panel the layout shows there and the front panel's body. The right dock carries the
// adjustments panel as its own group above its tabs, with a divider between the two that sets the
// layout's `rightGroupHeight`. The dock hides while it has nothing to show; its container sizes it.
class CreativePanelDockView : public QWidget {
public:
    CreativePanelDockView(std::shared_ptr<StudioStore> store, TimelinePlacement placement, QWidget* parent = nullptr);
    ~CreativePanelDockView() override;

    TimelinePlacement placement() const { return placement_; }
    // The tabbed panels and the one in front; empty and none while the dock shows no tabs.
    const std::vector<CreativePanelKind>& kinds() const { return kinds_; }
    std::optional<CreativePanelKind> active() const { return active_; }
    CreativePanelHeaderView* header() const { return header_; }
    // The adjustments group's inspector (right dock only), kept for the life of the dock.
    InspectorPanel* adjustments() const { return adjustments_; }
    // The divider between the adjustments group and the tabs (right dock only); shown while both are.
    NativePanelDivider* splitDivider() const { return split_; }

    // The shown panels at the edge that have a view; the histogram of the photo workspaces is
    // drawn beside the monitor by the photo panels, so the docks leave it out.
    static std::vector<CreativePanelKind> dockedKinds(const StudioStore& store, TimelinePlacement placement);
    // Whether the dock at the edge has anything to show (tabs, or the right edge's adjustments group).
    static bool isShown(const StudioStore& store, TimelinePlacement placement);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void arrange();
    void splitColumn();

    std::shared_ptr<StudioStore> store_;
    TimelinePlacement placement_;
    std::vector<CreativePanelKind> kinds_;
    std::optional<CreativePanelKind> active_;
    QWidget* adjustmentsGroup_ = nullptr;
    InspectorPanel* adjustments_ = nullptr;
    NativePanelDivider* split_ = nullptr;
    QWidget* tabbed_ = nullptr;
    CreativePanelHeaderView* header_ = nullptr;
    QWidget* body_ = nullptr;
    std::vector<Connection> connections_;
};

}  // namespace kavri
