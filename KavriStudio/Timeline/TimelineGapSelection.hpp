#pragma once

#include <cstdint>
#include <optional>

#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// An empty stretch of one timeline track, in timeline seconds.
struct TimelineGap {
    TimelineTrackKey lane;
    double start = 0;
    double end = 0;
    std::optional<Uuid> previousClipID;  // none when the gap begins at 0 with no clip before it
    Uuid nextClipID;
    friend bool operator==(const TimelineGap&, const TimelineGap&) = default;
};

// The selected gap with what it was selected in; stale once the document changed (`revision`
// is the store's document mutation count at selection time).
struct TimelineGapSelection {
    TimelineGap gap;
    Uuid projectID;
    Uuid documentSessionID;
    Workspace workspace = Workspace::video;
    std::uint64_t revision = 0;
    friend bool operator==(const TimelineGapSelection&, const TimelineGapSelection&) = default;
};

}  // namespace kavri
