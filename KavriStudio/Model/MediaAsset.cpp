/*
 * Converts a MediaAsset to and from JSON through one writing and one reading template. The writer
 * serves both the JSON tree and the direct printer, the reader both the tree and the in-place
 * view, so a field added to each template reaches all four entry points.
 */
#include "Model/MediaAsset.hpp"

#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

namespace kavri {

// The codings read in place of the parts read here (defined beside their records).
void from_json(const JsonView& j, MediaAsset& v);

// Each record written through one template, into nlohmann-json's tree and the printed document alike.
template <class J>
void writeMediaAsset(J& j, const MediaAsset& v) {
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "path", v.path);
    json::put(j, "originalPath", v.originalPath);
    json::put(j, "bookmark", v.bookmark);
    json::put(j, "kind", v.kind);
    json::put(j, "width", v.width);
    json::put(j, "height", v.height);
    json::put(j, "duration", v.duration);
    json::put(j, "hasAudio", v.hasAudio);
    json::put(j, "binID", v.binID);
    json::put(j, "purpose", v.purpose);
    json::put(j, "culling", v.culling);
}

void to_json(Json& j, const MediaAsset& v) {
    // Replaces whatever j held, so no earlier members remain beside the asset's own.
    j = Json::object();
    writeMediaAsset(j, v);
}
// Adds only the members; unlike to_json it does not start the object itself.
void print_json(JsonPrinter& j, const MediaAsset& v) { writeMediaAsset(j, v); }

// Read from nlohmann-json's tree and in place alike.
template <class J>
void readMediaAsset(const J& j, MediaAsset& v) {
    json::requireObject(j);
    // Fields are assigned one by one, so an exception partway leaves v partly filled.
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.path = json::required<std::string>(j, "path");
    v.originalPath = json::optional<std::string>(j, "originalPath");
    v.bookmark = json::optional<Bytes>(j, "bookmark");
    v.kind = json::required<MediaKind>(j, "kind");
    // Width, height and duration are stored as read, with no range check here.
    v.width = json::required<std::int64_t>(j, "width");
    v.height = json::required<std::int64_t>(j, "height");
    v.duration = json::required<double>(j, "duration");
    v.hasAudio = json::optional<bool>(j, "hasAudio");
    v.binID = json::optional<Uuid>(j, "binID");
    v.purpose = json::optional<MediaAssetPurpose>(j, "purpose");
    v.culling = json::optional<PhotoCullingMetadata>(j, "culling");
}

void from_json(const Json& j, MediaAsset& v) { readMediaAsset(j, v); }
void from_json(const JsonView& j, MediaAsset& v) { readMediaAsset(j, v); }

}  // namespace kavri
