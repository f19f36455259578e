/*
 * Builds the import result on copies, so the caller's project is never touched. Restored assets
 * are updated first; then each new asset goes through addAsset, which works on its own copy of the
 * running project and hands it back after validation. That copy becomes the running project for
 * the next asset, so placement sees the clips earlier files already put on the tracks. An
 * exception drops the copy, and the loop goes on from the last good project.
 */
#include "Store/MediaImportTransaction.hpp"

#include <algorithm>
#include <exception>

#include "ImageEngine/ImageEngine.hpp"
#include "Model/ProjectValidation.hpp"
#include "Timeline/ImportPlacement.hpp"

namespace kavri {

namespace {

// An id that names no existing bin becomes none, so an asset never points at a folder the project
// lacks.
std::optional<Uuid> existingBin(const StudioProject& project, const std::optional<Uuid>& binID) {
    if (!binID || !project.mediaBins) return std::nullopt;
    const auto& bins = *project.mediaBins;
    const bool exists = std::any_of(bins.begin(), bins.end(), [&](const MediaBin& bin) { return bin.id == *binID; });
    return exists ? binID : std::nullopt;
}

struct Addition {
    StudioProject project;
    std::optional<Uuid> clip;
    std::optional<Uuid> layer;
};

void appendClips(StudioProject& project, const std::vector<TimelineClip>& clips, std::optional<Uuid>& firstClip) {
    if (!clips.empty() && !firstClip) firstClip = clips.front().id;
    for (const TimelineClip& clip : clips) project.clips.push_back(clip);
}

Addition addAsset(const StudioProject& project, MediaAsset asset, const std::optional<Uuid>& bin) {
    const bool isPhoto = asset.kind == MediaKind::image || asset.kind == MediaKind::raw;
    // Refused before the project is copied: 0 x 1080 throws, 1 x 1 passes.
    if (isPhoto && (asset.width < 1 || asset.height < 1)) throw StudioError(kPhotoSizeUnknownMessage);
    Addition added{project, std::nullopt, std::nullopt};
    StudioProject& working = added.project;
    asset.purpose = MediaAssetPurpose::media;
    asset.binID = bin;
    working.assets.push_back(asset);
    if (working.workspace == Workspace::audio) {
        appendClips(working, audioWorkspaceInsertion(working, asset), added.clip);
    } else if (!isPhoto) {
        appendClips(working, placeAudioOnFreeTrack(working, asset), added.clip);
    } else {
        // Only the image and raw workspaces take their canvas from the photo; in the other
        // workspaces that reach this branch the canvas keeps its size.
        if (working.workspace == Workspace::image || working.workspace == Workspace::raw)
            adoptPhotoCanvasSize(working, asset);
        ImageLayer layer = importedPhotoLayer(asset);
        added.layer = layer.id;
        working.layers.push_back(std::move(layer));
        // In a video-editing workspace a photo can yield both a layer and a clip, so both ids may
        // be set.
        if (editsVideo(working.workspace)) appendClips(working, placeAudioOnFreeTrack(working, asset), added.clip);
    }
    validate(working);
    if (!working.clips.empty()) validateLinkedSourceRanges(working);
    return added;
}

}  // namespace

ImageLayer importedPhotoLayer(const MediaAsset& photo) {
    ImageLayer layer;
    layer.assetID = photo.id;
    layer.name = photo.name;
    return layer;
}

MediaImportResult applyMediaImportTransaction(const StudioProject& project, const std::vector<MediaAsset>& newAssets,
                                              const std::vector<Uuid>& restoredAssetIDs,
                                              const std::optional<Uuid>& targetBinID) {
    MediaImportResult result{project};
    const std::optional<Uuid> bin = existingBin(project, targetBinID);
    for (const Uuid& id : restoredAssetIDs) {
        auto& assets = result.project.assets;
        const auto found = std::find_if(assets.begin(), assets.end(), [&](const MediaAsset& a) { return a.id == id; });
        if (found == assets.end()) continue;
        MediaAsset& restored = assets.mutableAt(found);
        restored.purpose = MediaAssetPurpose::media;
        restored.binID = bin;
        result.selectedAsset = id;
        ++result.count;
    }
    for (const MediaAsset& asset : newAssets) {
        try {
            Addition added = addAsset(result.project, asset, bin);
            result.project = std::move(added.project);
            result.selectedAsset = asset.id;
            // Replaced only when this asset made a clip. In the image workspace, a video followed
            // by a photo leaves the video's clip selected while selectedAsset and selectedLayer
            // belong to the photo.
            if (added.clip) result.selectedClip = added.clip;
            if (added.layer) result.selectedLayer = added.layer;
            ++result.count;
        } catch (...) {
            result.failures.push_back(asset.name + ": " + userFacingMessage(std::current_exception(), "media import"));
        }
    }
    return result;
}

}  // namespace kavri
