#include "Store/StudioStorePhotoCulling.hpp"

#include "Photo/PhotoCulling.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

bool hasCullablePhotos(const StudioStore& store) {
    for (const MediaAsset& asset : store.project->assets)
        if (isCullableAsset(asset)) return true;
    return false;
}

std::optional<PhotoCullingSession> makePhotoCullingSession(StudioStore& store) {
    if (*store.isBusy || usesTimeline(store.project->workspace)) return std::nullopt;
    const auto photos = cullingPhotos(store.project->assets, PhotoCullingFilter::all, 0, "");
    if (photos.empty()) return std::nullopt;
    store.endEditing();
    PhotoCullingSession culling;
    culling.projectID = store.project->id;
    culling.sessionID = store.session;
    culling.workspace = store.project->workspace;
    culling.initialAssetID = photos.front().id;
    for (const MediaAsset& photo : photos)
        if (photo.id == *store.selectedAsset) culling.initialAssetID = photo.id;
    return culling;
}

}  // namespace kavri
