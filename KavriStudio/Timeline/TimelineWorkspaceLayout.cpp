#include "Timeline/TimelineWorkspaceLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavri::TimelineWorkspaceLayout {

Bottom bottom(double height, double storedHeight, bool scopesVisible) {
    Bottom b;
    double h = std::isfinite(height) && height >= 0 ? height : 0;
    b.dividerThickness = std::min(h, kDividerThickness);
    double available = h - b.dividerThickness;
    double content = scopesVisible ? 448 : 220;
    double scale = available < content + kMinimumTimelineHeight
                       ? available / std::max(content + kMinimumTimelineHeight, 1.0)
                       : 1;
    b.minimumTimelineHeight = kMinimumTimelineHeight * scale;
    b.maximumTimelineHeight = std::max(b.minimumTimelineHeight,
                                       std::min(available - content * scale, std::numeric_limits<double>::max()));
    double wanted = std::isfinite(storedHeight) ? storedHeight : b.minimumTimelineHeight;
    b.timelineHeight = std::clamp(wanted, b.minimumTimelineHeight, b.maximumTimelineHeight);
    b.contentHeight = std::max(available - b.timelineHeight, 0.0);
    return b;
}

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
