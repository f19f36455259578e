/*
 * Turns the window's current space and the stored sizes into shown sizes and divider bounds. The
 * side docks, the bottom dock and the split right column are each worked out by a separate
 * function that keeps no state, so a pass can repeat them freely. Stored sizes are treated as
 * wishes: they are clamped for showing but not written back, so a dock regains its stored size
 * once the window grows. Only the two setters at the end change the layout.
 */
#include "Workspace/CreativePanelWorkspaceLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kavri::CreativePanelWorkspaceLayout {

double contentMinimumWidth(Workspace workspace, TimelinePlacement timeline) {
    const bool side = timeline == TimelinePlacement::left || timeline == TimelinePlacement::right;
    // A side placement counts only in a workspace with a timeline; otherwise the answer is 320
    // whatever `timeline` holds.
    return usesTimeline(workspace) && side ? 646 : 320;
}

double contentMinimumHeight(Workspace workspace, TimelinePlacement timeline, bool scopesVisible) {
    double height = usesTimeline(workspace) ? 220 : 300;
    if (scopesVisible) height += 228;
    // With a timeline below and the scopes shown the sum is 220 + 228 + 188 = 636.
    if (usesTimeline(workspace) && timeline == TimelinePlacement::bottom) height += 188;
    return height;
}

double minimumWidth(double contentMinimumWidth, bool left, bool right) {
    return contentMinimumWidth + (left ? kMinimumLeftWidth + kDividerThickness : 0) +
           (right ? kMinimumRightWidth + kDividerThickness : 0);
}

// The right width reserves a fixed room for the left dock (its minimum and two dividers), the
// right divider's bound the left width actually shown.
Sides sides(double width, double c, bool left, bool right, const CreativePanelLayout& layout) {
    // The order matters: right width, then left from it, then the right bound from the left. For
    // width 1250, content 646 and stored 300 and 330, the right gets 1250 - 646 - 296 = 308, the
    // left 280, and with two dividers the total is exactly 1250.
    Sides s;
    if (right) {
        const double reserved = left ? kMinimumLeftWidth + 2 * kDividerThickness : kDividerThickness;
        s.rightWidth = std::min(layout.rightWidth, std::max(width - c - reserved, kMinimumRightWidth));
    }
    if (left) {
        const double reserved = right ? s.rightWidth + 2 * kDividerThickness : kDividerThickness;
        s.leftUpper = std::max(width - c - reserved, kMinimumLeftWidth);
        s.leftWidth = std::min(layout.leftWidth, s.leftUpper);
    }
    // This cannot join the first block, because it needs the left width just settled.
    if (right) {
        const double reserved = left ? s.leftWidth + 2 * kDividerThickness : kDividerThickness;
        s.rightUpper = std::max(width - c - reserved, kMinimumRightWidth);
    }
    return s;
}

Below below(double height, double contentMinimum, double dockMinimum, double stored) {
    Below b;
    const double h = std::isfinite(height) && height >= 0 ? height : 0;
    b.dividerThickness = std::min(h, kDividerThickness);
    const double available = h - b.dividerThickness;
    double m = contentMinimum;
    double scale = 1;
    if (std::isfinite(m) && m >= 0) {
        // Example: 400 available for content 320 and dock 180 gives a factor of 0.8, so the dock
        // gets 144 and the content 256.
        if (available < m + dockMinimum) scale = available / std::max(m + dockMinimum, 1.0);
    } else {
        m = 0;
        if (available < dockMinimum) scale = available / dockMinimum;
    }
    b.lower = dockMinimum * scale;
    // The bound is never under `lower`, so the clamp below always has a valid range.
    b.upper = std::min(std::max(available - scale * m, b.lower), std::numeric_limits<double>::max());
    const double requested = std::isfinite(stored) ? stored : b.lower;
    b.dockHeight = std::min(std::max(requested, b.lower), b.upper);
    b.contentHeight = std::max(available - b.dockHeight, 0.0);
    return b;
}

RightSplit rightSplit(double height, double storedDockHeight) {
    RightSplit s;
    // Without a usable height both bounds stay 0 and the dock closes to 0. At height 508 there are
    // 500 to share: the bounds are 160 and 280, so a stored 230 is kept and the group gets 270.
    if (std::isfinite(height) && height - kDividerThickness >= 0) {
        const double available = height - kDividerThickness;
        s.lower = std::min(0.42 * available, 160.0);
        s.upper = std::max(available - std::min(0.58 * available, 220.0), s.lower);
    }
    // A non-finite size falls back to the reset height here, while `below` falls back to its lower
    // bound.
    const double value = std::isfinite(storedDockHeight) ? storedDockHeight : kRightGroupResetHeight;
    s.dockHeight = std::min(std::max(value, s.lower), s.upper);
    s.groupHeight = std::isfinite(height) ? std::max(height - s.dockHeight - kDividerThickness, 0.0) : 0;
    return s;
}

void setDockSize(CreativePanelLayout& layout, TimelinePlacement edge, double value) {
    switch (edge) {
        case TimelinePlacement::bottom: layout.bottomHeight = value; break;
        case TimelinePlacement::left: layout.leftWidth = value; break;
        case TimelinePlacement::right: layout.rightWidth = value; break;
        case TimelinePlacement::floating: break;
    }
}

void setRightGroupHeight(CreativePanelLayout& layout, double value) { layout.rightGroupHeight = value; }

}  // namespace kavri::CreativePanelWorkspaceLayout
