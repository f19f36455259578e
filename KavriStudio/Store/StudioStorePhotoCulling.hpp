#pragma once

#include <optional>

#include "Photo/PhotoCullingMetadata.hpp"
#include "Photo/PhotoCullingSession.hpp"

namespace kavri {

class StudioStore;

// Whether the project holds a photo that culling takes (a photo or RAW file the user imported).
bool hasCullablePhotos(const StudioStore& store);

// A culling window's identity for the store's project; none (and no message) while the store is
// busy, in a timeline workspace or without a photo to cull. An open editing gesture ends first.
// The window opens on the selected photo when it is one of the photos, else on the first.
std::optional<PhotoCullingSession> makePhotoCullingSession(StudioStore& store);

// The session still belongs to the store's document session, project and workspace, and that
// workspace is a photo workspace. Every culling operation refuses a stale session silently.
bool isCullingSessionCurrent(const StudioStore& store, const PhotoCullingSession& session);

// Gives the photo (and, when synchronised, its RAW/JPEG partners) the rating or flag as one undo
// step. True when applied or when nothing had to change; false when refused: a stale session or a
// busy store without a message, a refused change with its message in the store's `error`.
bool applyPhotoCulling(StudioStore& store, const PhotoCullingSession& session, const Uuid& assetID,
                       const PhotoCullingChange& change, bool synchronisePairs);

// Opens the photo in the RAW workspace with its layer selected (a layer is added for a photo that
// has none: hidden when the project already has layers) and the "색상" inspector tab shown. False
// for a stale session, a busy store or a photo that culling does not take.
bool openPhotoForAdjustment(StudioStore& store, const PhotoCullingSession& session, const Uuid& assetID);

}  // namespace kavri
