#pragma once

#include <string>

#include "Workspace/TimelineWorkspacePreferences.hpp"

namespace kavri {

// How the timeline shares the editor's room with the content beside it, from the sizes the user
// last chose: the content keeps a minimum, the timeline gets what it asked for within that.
namespace TimelineWorkspaceLayout {

inline constexpr double kDividerThickness = 8;
inline constexpr double kMinimumTimelineHeight = 180;
inline constexpr double kMinimumSideWidth = 320;
inline constexpr double kBottomResetHeight = 320;
inline constexpr double kSideResetWidth = 420;
// The drag type that carries the timeline to a dock edge.
inline constexpr const char* kDockDragType = "com.kavri.studio.timeline-dock";

struct Bottom {
    double contentHeight = 0;
    double timelineHeight = 0;
    double dividerThickness = 0;
    double minimumTimelineHeight = 0;
    double maximumTimelineHeight = 0;
};

// For a container `height` high; the content keeps 220 points (448 with the scopes shown), or
// `contentMinimum` when the content needs more (a monitor's header and transport rows around
// its picture), and both minimums shrink in proportion when even that does not fit.
Bottom bottom(double height, double storedHeight, bool scopesVisible, double contentMinimum = 0);
// The side timeline's width for a container `width` wide.
double sideWidth(double width, double storedWidth);
// The largest side width the container allows.
double sideWidthLimit(double width);
// "아래", "왼쪽", "오른쪽" for the dock targets.
std::string targetTitle(TimelinePlacement placement);

}  // namespace TimelineWorkspaceLayout
}  // namespace kavri
