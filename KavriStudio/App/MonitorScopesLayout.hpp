#pragma once

#include "Values/ModelEnums.hpp"

namespace kavri {

// How the monitor area splits between the program monitor and the scopes under it, in points.
// Below the room for both minimums (monitor 220 in timeline workspaces, 300 for photos; scopes
// 220) both shrink in proportion, so the divider's range is never empty.
struct MonitorScopesLayout {
    double monitorHeight = 0;
    double scopesHeight = 0;
    double dividerHeight = 0;
    double minScopesHeight = 0;
    double maxScopesHeight = 0;

    static constexpr double kTimelineMonitorMinimum = 220;
    static constexpr double kPhotoMonitorMinimum = 300;
    static constexpr double kScopesMinimum = 220;
    static constexpr double kScopesMaximum = 320;
    static constexpr double kDividerHeight = 8;

    // `height` is the measured area (non-finite or negative counts as 0); `wantedScopes` the
    // height the user last asked for (non-finite: the minimum).
    static MonitorScopesLayout make(double height, double wantedScopes, Workspace workspace);
};

}  // namespace kavri
