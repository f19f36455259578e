/*
 * Picks the assets the media library shows. libraryAssets first drops rendered pictures that
 * nothing plain uses; filteredAssets then narrows that list by folder or search text and last by
 * kind. Project order is kept throughout, and sorting by name is a separate step for the caller.
 */
#include "Media/MediaLibraryListing.hpp"

#include <algorithm>

#include "Media/MediaBinTree.hpp"
#include "Platform/Foundation/TextSearch.hpp"

namespace kavri {

namespace {

bool isMember(const MediaAsset& asset, MediaLibraryFilter filter, const std::unordered_set<Uuid>& offlineIDs) {
    switch (filter) {
    case MediaLibraryFilter::all: return true;
    case MediaLibraryFilter::photos: return asset.kind == MediaKind::image || asset.kind == MediaKind::raw;
    case MediaLibraryFilter::video: return asset.kind == MediaKind::video;
    case MediaLibraryFilter::audio: return asset.kind == MediaKind::audio;
    // Offline state is not read from the asset: the caller supplies the set of missing ids.
    case MediaLibraryFilter::offline: return offlineIDs.contains(asset.id);
    }
    return false;
}

}  // namespace

std::string_view title(MediaLibraryFilter filter) {
    switch (filter) {
    case MediaLibraryFilter::all: return "모두";
    case MediaLibraryFilter::photos: return "사진 · RAW";
    case MediaLibraryFilter::video: return "영상";
    case MediaLibraryFilter::audio: return "음원";
    case MediaLibraryFilter::offline: return "오프라인";
    }
    return {};
}

std::vector<MediaAsset> libraryAssets(const StudioProject& project) {
    // A set, so that an asset used by many layers and clips counts once and each lookup below
    // stays cheap.
    std::unordered_set<Uuid> referenced;
    for (const ImageLayer& layer : project.layers)
        if (!layer.textRecipe) referenced.insert(layer.assetID);
    // Text layers, captions and adjustment layers do not count as uses, so a rendered picture that
    // only they refer to stays out of the library.
    for (const TimelineClip& clip : project.clips)
        if (!clip.caption && clip.isAdjustmentLayer != true) referenced.insert(clip.assetID);
    std::vector<MediaAsset> assets;
    for (const MediaAsset& asset : project.assets) {
        if (!isRendered(asset.purpose) || referenced.contains(asset.id)) assets.push_back(asset);
    }
    return assets;
}

std::vector<MediaAsset> filteredAssets(const StudioProject& project, const std::optional<Uuid>& currentBin,
                                       std::string_view search, MediaLibraryFilter filter,
                                       const std::unordered_set<Uuid>& offlineIDs) {
    const std::string text = trimmedWhitespace(search);
    std::vector<MediaAsset> listed;
    // The loop runs over a fresh copy of the assets, which is why a listed one can be moved out
    // without touching the project.
    for (MediaAsset& asset : libraryAssets(project)) {
        if (text.empty()) {
            // The offline filter skips the folder test here; isMember below still removes whatever
            // is not offline.
            if (asset.binID != currentBin && filter != MediaLibraryFilter::offline) continue;
        } else if (!containsIgnoringCase(asset.name, text) &&
                   !containsIgnoringCase(mediaBinPath(project, asset.binID), text)) {
            continue;
        }
        if (isMember(asset, filter, offlineIDs)) listed.push_back(std::move(asset));
    }
    return listed;
}

void sortAssetsByName(std::vector<MediaAsset>& assets) {
    // Assets whose names compare equal, such as "Clip2" and "clip2", stay in their incoming order.
    std::stable_sort(assets.begin(), assets.end(), [](const MediaAsset& a, const MediaAsset& b) {
        return localizedStandardCompare(a.name, b.name) < 0;
    });
}

}  // namespace kavri
