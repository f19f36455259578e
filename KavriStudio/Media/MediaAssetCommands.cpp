/*
 * Builds a new asset list in which visible assets trade slots among themselves, and searches a
 * project's layers, clips and carousel for an asset, both without changing what they are given.
 */
#include "Media/MediaAssetCommands.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kavri {

CowList<MediaAsset> reorderedAssets(const CowList<MediaAsset>& assets, const Uuid& moving, const Uuid& target,
                                    bool after, const std::vector<Uuid>& visibleOrder) {
    std::unordered_map<Uuid, std::size_t> indexByID;
    for (std::size_t i = 0; i < assets.size(); ++i) indexByID.emplace(assets[i].id, i);
    std::vector<Uuid> visible;
    std::unordered_set<Uuid> seen;
    for (const Uuid& id : visibleOrder)
        if (indexByID.contains(id) && seen.insert(id).second) visible.push_back(id);
    if (moving == target || !seen.contains(moving) || !seen.contains(target)) return assets;

    visible.erase(std::find(visible.begin(), visible.end(), moving));
    // Looked up after the erase, which may have shifted it: moving A after C in A B C leaves B C,
    // finds C at 1, steps to the end and gives B C A.
    auto at = std::find(visible.begin(), visible.end(), target);
    if (after) ++at;
    visible.insert(at, moving);

    CowList<MediaAsset> reordered;
    reordered.reserve(assets.size());
    std::size_t next = 0;
    // A slot that held a visible asset takes the next of the new order. With A x B y C stored and
    // C A B wanted, slots 0, 2 and 4 take entries 4, 0 and 2.
    for (std::size_t i = 0; i < assets.size(); ++i) {
        const bool shown = seen.contains(assets[i].id) && next < visible.size();  // a repeated id keeps its slot
        reordered.appendShared(assets, shown ? indexByID.at(visible[next++]) : i);
    }
    return reordered;
}

bool isMediaAssetInUse(const StudioProject& project, const Uuid& assetID) {
    for (const ImageLayer& layer : project.layers)
        if (layer.assetID == assetID) return true;
    for (const TimelineClip& clip : project.clips) {
        if (clip.assetID == assetID) return true;
        if (clip.multicam && clip.multicam->angleIndex(assetID)) return true;
    }
    return project.carousel && project.carousel->photoAssetIDs().contains(assetID);
}

}  // namespace kavri
