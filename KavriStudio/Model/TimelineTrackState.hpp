#pragma once

#include <cstdint>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// The stored switch of one timeline track; a track without an entry plays.
struct TimelineTrackState {
    TimelineMediaRole kind = TimelineMediaRole::video;
    std::int64_t index = 0;  // track number within the role, as TimelineClip::track
    bool isEnabled = true;
    friend bool operator==(const TimelineTrackState&, const TimelineTrackState&) = default;
};

inline void to_json(Json& j, const TimelineTrackState& v) {
    j = Json::object();
    json::put(j, "kind", v.kind);
    json::put(j, "index", v.index);
    json::put(j, "isEnabled", v.isEnabled);
}

inline void from_json(const Json& j, TimelineTrackState& v) {
    json::requireObject(j);
    v.kind = json::required<TimelineMediaRole>(j, "kind");
    v.index = json::required<std::int64_t>(j, "index");
    v.isEnabled = json::required<bool>(j, "isEnabled");
}

}  // namespace kavri
