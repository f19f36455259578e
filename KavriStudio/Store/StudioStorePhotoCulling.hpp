#pragma once

#include <optional>

#include "Photo/PhotoCullingSession.hpp"

namespace kavri {

class StudioStore;

// A culling window's identity for the store's project; none (and no message) while the store is
// busy, in a timeline workspace or without a photo to cull. An open editing gesture ends first.
// The window opens on the selected photo when it is one of the photos, else on the first.
std::optional<PhotoCullingSession> makePhotoCullingSession(StudioStore& store);

// Whether the project has a photo that culling takes (a picture or RAW file that is no rendered
// caption or text).
bool hasCullablePhotos(const StudioStore& store);

}  // namespace kavri
