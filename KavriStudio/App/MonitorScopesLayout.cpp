/*
 * Computes the split from top to bottom: the divider takes its height first, the scopes are
 * limited to their range, and the monitor gets what is left.
 */
#include "App/MonitorScopesLayout.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

MonitorScopesLayout MonitorScopesLayout::make(double height, double wantedScopes, Workspace workspace) {
    MonitorScopesLayout layout;
    double h = std::isfinite(height) && height >= 0 ? height : 0;
    layout.dividerHeight = std::min(h, kDividerHeight);
    double available = h - layout.dividerHeight;
    double monitorMinimum = usesTimeline(workspace) ? kTimelineMonitorMinimum : kPhotoMonitorMinimum;
    double needed = monitorMinimum + kScopesMinimum;
    // For example, a timeline area of 228 leaves 220 for a need of 440, so the scale is 0.5 and
    // both parts get 110.
    double scale = available < needed ? available / std::max(needed, 1.0) : 1.0;
    layout.minScopesHeight = kScopesMinimum * scale;
    // The outer maximum keeps the upper limit from falling below the lower one.
    layout.maxScopesHeight = std::max(layout.minScopesHeight, std::min(available - monitorMinimum * scale, kScopesMaximum));
    double wanted = std::isfinite(wantedScopes) ? wantedScopes : layout.minScopesHeight;
    layout.scopesHeight = std::min(std::max(wanted, layout.minScopesHeight), layout.maxScopesHeight);
    layout.monitorHeight = std::max(available - layout.scopesHeight, 0.0);
    return layout;
}

}  // namespace kavri
