#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Photo/PhotoCullingMetadata.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/ModelEnums.hpp"

namespace kavri {

// One media file of the project.
struct MediaAsset {
    Uuid id = Uuid::random();
    Text name;
    // File paths compare byte by byte: two spellings of one accented name are two files.
    std::string path;  // absolute in memory; a document may store it relative to its folder
    std::optional<std::string> originalPath;  // where the file was imported from, when path names a copy
    std::optional<Bytes> bookmark;     // preferred over path to reach the file
    MediaKind kind = MediaKind::image;
    std::int64_t width = 0;   // pixels
    std::int64_t height = 0;  // pixels
    double duration = 0;  // seconds
    std::optional<bool> hasAudio;  // absent: no sound
    std::optional<Uuid> binID;     // absent: top level of the library
    std::optional<MediaAssetPurpose> purpose;  // absent: imported media
    std::optional<PhotoCullingMetadata> culling;
    friend bool operator==(const MediaAsset&, const MediaAsset&) = default;
};

void to_json(Json& j, const MediaAsset& v);
void print_json(JsonPrinter& j, const MediaAsset& v);
void from_json(const Json& j, MediaAsset& v);

}  // namespace kavri
