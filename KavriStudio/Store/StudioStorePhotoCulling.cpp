/*
 * Connects the culling window to the store: it opens a session, checks it before each operation,
 * and turns ratings, flags and opened photos into project edits. A session carries the project,
 * document session and workspace it was made for, and both editing functions refuse it once one of
 * these differs. Edits are prepared on a copy of the project and go through one shared commit
 * step, so a refused or empty change leaves the stored project alone.
 */
#include "Store/StudioStorePhotoCulling.hpp"

#include "ImageEngine/ImageEngine.hpp"
#include "Model/SchemaVersion.hpp"
#include "Photo/PhotoCulling.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// Commits a photo-workspace change made by culling as one undo step: schema version, date,
// history (unless a gesture is open), selection repair; the preview is left as it is.
void commitCullingProject(StudioStore& store, StudioProject edited) {
    raiseSchemaVersion(edited);
    edited.modified = Date::now();
    // This has to come before the assignment below, while the store still holds the project from
    // before the change.
    if (!store.editing) store.commitHistory();
    store.project = std::move(edited);
    store.reconcileSelection();
    // The modified date was already set above, so the commit is told not to touch it again.
    store.commitDocumentChange({.touchModified = false, .requestPreview = false});
}

}  // namespace

bool hasCullablePhotos(const StudioStore& store) {
    for (const MediaAsset& asset : store.project->assets)
        if (isCullableAsset(asset)) return true;
    return false;
}

std::optional<PhotoCullingSession> makePhotoCullingSession(StudioStore& store) {
    if (*store.isBusy || usesTimeline(store.project->workspace)) return std::nullopt;
    const auto photos = cullingPhotos(store.project->assets, PhotoCullingFilter::all, 0, "");
    if (photos.empty()) return std::nullopt;
    // Comes after the refusals, so a call that returns none leaves an open gesture running.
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

bool isCullingSessionCurrent(const StudioStore& store, const PhotoCullingSession& session) {
    return session.isCurrent(store.session, store.project->id, store.project->workspace) &&
           !usesTimeline(store.project->workspace);
}

bool applyPhotoCulling(StudioStore& store, const PhotoCullingSession& session, const Uuid& assetID,
                       const PhotoCullingChange& change, bool synchronisePairs) {
    if (!isCullingSessionCurrent(store, session) || *store.isBusy) return false;
    StudioProject edited = *store.project;
    bool changed = false;
    // applyCulling() works on the copy, so a change that throws halfway through a RAW/JPEG pair
    // leaves the store's project as it was; only the message is kept.
    try {
        changed = applyCulling(edited.assets, change, assetID, synchronisePairs,
                               [&](std::size_t i) -> MediaAsset& { return edited.assets.mutableAt(i); });
    } catch (const StudioError& e) {
        store.error = std::string(e.what());
        return false;
    }
    if (!changed) return true;
    StudioProject next = *store.project;
    next.assets = edited.assets;
    // A second test by value: a change reported as made but leaving an equal project adds no undo
    // step.
    if (next == *store.project) return true;
    commitCullingProject(store, std::move(next));
    return true;
}

bool openPhotoForAdjustment(StudioStore& store, const PhotoCullingSession& session, const Uuid& assetID) {
    if (!isCullingSessionCurrent(store, session) || *store.isBusy) return false;
    const MediaAsset* found = store.project->asset(assetID);
    if (!found || !isCullableAsset(*found)) return false;
    // Copied before the workspace switch, which may replace the project that the found pointer
    // refers to.
    const MediaAsset asset = *found;
    store.switchWorkspace(Workspace::raw);
    bool hasLayer = false;
    // Searched after the switch, so the answer fits the project that the new layer would be added
    // to.
    for (const ImageLayer& layer : store.project->layers) hasLayer = hasLayer || layer.assetID == assetID;
    if (!hasLayer) {
        ImageLayer layer;
        layer.assetID = asset.id;
        layer.name = asset.name;
        layer.isVisible = store.project->layers.empty();
        StudioProject edited = *store.project;
        // Called before the layer is appended, so it sees the layer list without the new photo.
        adoptPhotoCanvasSize(edited, asset);
        edited.layers.push_back(std::move(layer));
        if (edited != *store.project) commitCullingProject(store, std::move(edited));
    }
    // The media library's selection: the photo and its layer.
    store.openMediaAsset(assetID);
    store.showInspectorTab("색상");
    return true;
}

}  // namespace kavri
