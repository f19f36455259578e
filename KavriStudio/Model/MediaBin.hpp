#pragma once

#include <optional>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// One folder of the media library; bins form a tree through parentID.
struct MediaBin {
    Uuid id = Uuid::random();
    Text name;
    std::optional<Uuid> parentID;  // absent: a top-level bin
    friend bool operator==(const MediaBin&, const MediaBin&) = default;
};

inline void to_json(Json& j, const MediaBin& v) {
    j = Json::object();
    json::put(j, "id", v.id);
    json::put(j, "name", v.name);
    json::put(j, "parentID", v.parentID);
}

inline void from_json(const Json& j, MediaBin& v) {
    json::requireObject(j);
    v.id = json::required<Uuid>(j, "id");
    v.name = json::required<Text>(j, "name");
    v.parentID = json::optional<Uuid>(j, "parentID");
}

}  // namespace kavri
