#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Media/SourceMediaRange.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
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

// JSON: "projectID" and "assetID" required; the others written only when present.
void to_json(Json& j, const MediaTimelinePayload& v);
void from_json(const Json& j, MediaTimelinePayload& v);

// The payload as one line of JSON with its keys in field order, for a drag that leaves the process.
std::string encodeMediaTimelinePayload(const MediaTimelinePayload& payload);
// Reads a payload that may come from another process: the text is bounded and shallow before it is
// parsed, and any fault is StudioError kUnreadablePayloadMessage. The store still checks the result.
MediaTimelinePayload decodeMediaTimelinePayload(std::string_view text);

inline constexpr std::size_t kMaximumPayloadBytes = 32 * 1024;
inline constexpr const char* kUnreadablePayloadMessage = "끌어 온 미디어 정보를 읽을 수 없습니다.";

}  // namespace kavri
