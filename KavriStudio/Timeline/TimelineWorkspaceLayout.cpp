/*
 * Divides the editor's room between the timeline and its content, for a timeline docked below or
 * at a side, from a stored size and fixed minimums.
 */
#include "Timeline/TimelineWorkspaceLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Workspace/CreativePanelWorkspaceLayout.hpp"

namespace kavri::TimelineWorkspaceLayout {

// The content keeps 220 points (448 with the scopes), shrinking with the timeline when short.
Bottom bottom(double height, double storedHeight, bool scopesVisible, double contentMinimum) {
    double minimum = scopesVisible ? 448 : 220;
    // Can only raise the minimum: 300 replaces 220, but not the 448 used with scopes.
    if (std::isfinite(contentMinimum)) minimum = std::max(minimum, contentMinimum);
    CreativePanelWorkspaceLayout::Below b =
        CreativePanelWorkspaceLayout::below(height, minimum, kMinimumTimelineHeight, storedHeight);
    return {b.contentHeight, b.dockHeight, b.dividerThickness, b.lower, b.upper};
}

// A 1000-point container allows 672. One of 500 would leave 172, so the limit stays at 320 and the
// content gives way.
double sideWidthLimit(double width) { return std::max(width - 2 - kMinimumSideWidth - 6, kMinimumSideWidth); }

double sideWidth(double width, double storedWidth) {
    double v = std::max(std::isfinite(storedWidth) ? storedWidth : kMinimumSideWidth, kMinimumSideWidth);
    return std::min(v, sideWidthLimit(width));
}

std::string targetTitle(TimelinePlacement placement) {
    switch (placement) {
    case TimelinePlacement::left: return "왼쪽";
    case TimelinePlacement::right: return "오른쪽";
    case TimelinePlacement::bottom: return "아래";
    case TimelinePlacement::floating: return "";
    }
    return "";
}

}  // namespace kavri::TimelineWorkspaceLayout
