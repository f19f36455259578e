#pragma once

#include <optional>
#include <string>

#include "Media/SourceMediaRange.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// What a drag of a library item (or of a source monitor range) onto the timeline carries. It names
// the asset by the project, session, workspace and path of the moment it was made, so that a drop
// after any of them changed is refused; the store checks it again on every hover and drop.
struct MediaTimelinePayload {
    Uuid projectID;
    Uuid assetID;
    std::optional<Uuid> documentSessionID;
    std::optional<Workspace> workspace;
    std::optional<std::string> assetPath;
    std::optional<SourceMediaRange> sourceRange;  // absent: the whole asset
    friend bool operator==(const MediaTimelinePayload&, const MediaTimelinePayload&) = default;
};

}  // namespace kavri
