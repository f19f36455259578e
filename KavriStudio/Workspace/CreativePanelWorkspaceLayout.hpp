#pragma once

#include "Workspace/CreativePanelLayout.hpp"

namespace kavri {

// How the editor's content shares the window with the left, right and bottom docks of creative
// panels. Everything is recomputed from the space on screen on every pass; the layout's stored
// sizes are only read here, except by the dividers (`setDockSize`, `setRightGroupHeight`).
namespace CreativePanelWorkspaceLayout {

inline constexpr double kDividerThickness = 8;
inline constexpr double kMinimumLeftWidth = 280;
inline constexpr double kMinimumRightWidth = 300;
inline constexpr double kMinimumBottomHeight = 180;
inline constexpr double kLeftResetWidth = 300;
inline constexpr double kRightResetWidth = 330;
inline constexpr double kBottomResetHeight = 240;
inline constexpr double kRightGroupResetHeight = 230;
// The drag type that carries a creative panel (its kind's raw value) to a dock.
inline constexpr const char* kDockDragType = "com.kavri.studio.creative-panel-dock";

// The least room of the content: wider while a timeline workspace docks its timeline at a side,
// taller with the scopes shown and with a timeline docked below.
double contentMinimumWidth(Workspace workspace, TimelinePlacement timeline);
double contentMinimumHeight(Workspace workspace, TimelinePlacement timeline, bool scopesVisible);
// The least width of the whole container: the content's and each present side's minimum and divider.
double minimumWidth(double contentMinimumWidth, bool left, bool right);

// The side docks of a container `width` wide. The shown widths give way to the content's minimum
// but never go under the docks' minimums; the bounds are the dividers' ranges.
struct Sides {
    double leftWidth = 0;
    double rightWidth = 0;
    double leftUpper = 0;
    double rightUpper = 0;
};
Sides sides(double width, double contentMinimumWidth, bool left, bool right, const CreativePanelLayout& layout);

// A dock under content in a column `height` high with a divider between: the dock keeps
// `dockMinimum` and the content `contentMinimum`; when both do not fit, both shrink by one factor.
// A non-finite `stored` size shows at the lower bound.
struct Below {
    double contentHeight = 0;
    double dividerThickness = 0;
    double dockHeight = 0;
    double lower = 0;
    double upper = 0;
};
Below below(double height, double contentMinimum, double dockMinimum, double stored);

// The right column split between the adjustments group above and the right dock below, for a
// column `height` high: the dock keeps min(42 %, 160) of the room, the group min(58 %, 220).
struct RightSplit {
    double groupHeight = 0;
    double dockHeight = 0;
    double lower = 0;
    double upper = 0;
};
RightSplit rightSplit(double height, double storedDockHeight);

// A divider's value into the size of its edge; nothing for `floating`. Not clamped to the stored
// ranges: the layout's normalisation does that when it is saved or loaded.
void setDockSize(CreativePanelLayout& layout, TimelinePlacement edge, double value);
void setRightGroupHeight(CreativePanelLayout& layout, double value);

}  // namespace CreativePanelWorkspaceLayout
}  // namespace kavri
