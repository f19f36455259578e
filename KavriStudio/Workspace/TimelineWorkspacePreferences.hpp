#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Workspace/StoredRecord.hpp"

namespace kavri {

// Where the timeline sits: a dock of the editor window or a window of its own. Creative panels
// use the same places.
enum class TimelinePlacement { bottom, left, right, floating };
KAVRI_ENUM(TimelinePlacement, {TimelinePlacement::bottom, "bottom"}, {TimelinePlacement::left, "left"},
           {TimelinePlacement::right, "right"}, {TimelinePlacement::floating, "floating"})

// The placement's item in the docking menus of the timeline and the creative panels.
std::string_view menuTitle(TimelinePlacement placement);

// The floating timeline window's frame in screen points, origin at the bottom left.
struct TimelineWindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const TimelineWindowFrame&, const TimelineWindowFrame&) = default;
};
void to_json(Json& j, const TimelineWindowFrame& v);
void from_json(const Json& j, TimelineWindowFrame& v);

// The timeline's dock preferences, stored under "timelineWorkspace.v1".
struct TimelineWorkspacePreferences {
    TimelinePlacement placement = TimelinePlacement::bottom;
    double bottomHeight = 230;
    double sideWidth = 360;
    std::optional<TimelineWindowFrame> floatingFrame;
    friend bool operator==(const TimelineWorkspacePreferences&, const TimelineWorkspacePreferences&) = default;

    static constexpr const char* kDefaultsKey = "timelineWorkspace.v1";

    // Heights and widths brought into range (non-finite ones to their defaults); a floating
    // frame kept only when finite and at least 560 × 220.
    TimelineWorkspacePreferences normalized() const;
    // The stored preferences, normalised; the defaults when absent or unreadable. Never fails.
    static TimelineWorkspacePreferences load(const UserDefaults& defaults);
    bool save(UserDefaults& defaults) const;
};
void to_json(Json& j, const TimelineWorkspacePreferences& v);
void from_json(const Json& j, TimelineWorkspacePreferences& v);

}  // namespace kavri
