/*
 * Turns a timeline drag payload into JSON text and back. Encoding builds the object with to_json
 * and copies it into an ordered one, which fixes the key order of the text. Decoding limits size
 * and nesting, and reports its failures as a single StudioError.
 */
#include "Media/MediaTimelinePayload.hpp"

namespace kavri {

void to_json(Json& j, const MediaTimelinePayload& v) {
    j = Json::object();
    json::put(j, "projectID", v.projectID);
    json::put(j, "assetID", v.assetID);
    json::put(j, "documentSessionID", v.documentSessionID);
    json::put(j, "workspace", v.workspace);
    json::put(j, "assetPath", v.assetPath);
    json::put(j, "sourceRange", v.sourceRange);
}

void from_json(const Json& j, MediaTimelinePayload& v) {
    json::requireObject(j);
    v.projectID = json::required<Uuid>(j, "projectID");
    v.assetID = json::required<Uuid>(j, "assetID");
    v.documentSessionID = json::optional<Uuid>(j, "documentSessionID");
    v.workspace = json::optional<Workspace>(j, "workspace");
    v.assetPath = json::optional<std::string>(j, "assetPath");
    v.sourceRange = json::optional<SourceMediaRange>(j, "sourceRange");
}

std::string encodeMediaTimelinePayload(const MediaTimelinePayload& payload) {
    const Json sorted = payload;
    nlohmann::ordered_json ordered = nlohmann::ordered_json::object();
    // Keys are copied by name, so a field added to to_json must be added here as well or it is
    // left out of the text.
    for (const char* key : {"projectID", "assetID", "documentSessionID", "workspace", "assetPath", "sourceRange"})
        if (sorted.contains(key)) ordered[key] = sorted[key];
    try {
        // Strict handling makes dump throw on text that is not valid UTF-8, which a file path may
        // contain, where the other modes would alter or drop bytes. An indent of -1 keeps the text
        // on one line.
        return ordered.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::type_error&) {
        throw JsonEncodingError("", JsonEncodingError::Kind::invalidText);
    }
}

MediaTimelinePayload decodeMediaTimelinePayload(std::string_view text) {
    // Checked in bytes before parsing, so oversized text costs no parse.
    if (text.size() > kMaximumPayloadBytes) throw StudioError(kUnreadablePayloadMessage);
    try {
        // An object holding one range object: anything deeper is not a payload.
        return json::decodeText<MediaTimelinePayload>(text, 2);
    } catch (const std::exception&) {
        throw StudioError(kUnreadablePayloadMessage);
    }
}

}  // namespace kavri
