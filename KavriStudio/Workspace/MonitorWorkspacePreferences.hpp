#pragma once

#include <optional>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// Where the program monitor is shown. Portrait and landscape are requests that reshape the
// separate window and then become floating.
enum class MonitorPlacement { docked, floating, portrait, landscape };
KAVRI_ENUM(MonitorPlacement, {MonitorPlacement::docked, "docked"}, {MonitorPlacement::floating, "floating"},
           {MonitorPlacement::portrait, "portrait"}, {MonitorPlacement::landscape, "landscape"})

// The monitor's stored window preferences, under "monitorWorkspace.v1". The frame is coded as
// [[x, y], [width, height]] in screen points.
struct MonitorWorkspacePreferences {
    bool detached = false;
    std::optional<Rect> frame;
    friend bool operator==(const MonitorWorkspacePreferences&, const MonitorWorkspacePreferences&) = default;

    static constexpr const char* kDefaultsKey = "monitorWorkspace.v1";

    // Not detached and no frame when absent or unreadable; a frame that is not finite or not
    // within 320…16000 × 300…16000 is dropped. Never fails.
    static MonitorWorkspacePreferences load(const UserDefaults& defaults);
    bool save(UserDefaults& defaults) const;
};
void to_json(Json& j, const MonitorWorkspacePreferences& v);
void from_json(const Json& j, MonitorWorkspacePreferences& v);

}  // namespace kavri
