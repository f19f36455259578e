// Commands on one asset of the media library and the row menu that offers them.

#include <algorithm>

#include "ImageEngine/ImageEngine.hpp"
#include "Media/MediaAssetCommands.hpp"
#include "Media/MediaBinTree.hpp"
#include "Media/MediaLibraryListing.hpp"
#include "Platform/Foundation/TextSearch.hpp"
#include "Store/ListLookup.hpp"
#include "Store/MediaImportTransaction.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/ImportPlacement.hpp"

namespace kavri {

namespace {

constexpr const char* kRenameTitle = "미디어 이름";
constexpr const char* kInUseToolTip = "사용 중인 미디어는 타임라인·레이어에서 먼저 제거";

bool isPhoto(const MediaAsset& asset) { return asset.kind == MediaKind::image || asset.kind == MediaKind::raw; }

}  // namespace

// Selects the asset, then goes to where it is used. In a timeline workspace that is the first clip
// in list order that uses it: the clip is selected and the playhead is paused and moved to its
// start. An asset without a clip is only selected. In other workspaces a photo is shown through
// its first layer, and a layer is added only when none uses the asset, so opening it twice adds no
// second layer.
void StudioStore::openMediaAsset(const Uuid& assetID) {
    const MediaAsset* asset = project->asset(assetID);
    if (!asset) return;
    selectedAsset = assetID;
    if (usesTimeline(project->workspace)) {
        for (const TimelineClip& clip : project->clips) {
            if (clip.assetID != assetID) continue;
            selectedClip = clip.id;
            services_.timeline->pause(*this);
            services_.timeline->seek(*this, clip.start);
            break;
        }
        return;
    }
    if (!isPhoto(*asset)) return;
    std::optional<Uuid> layerID;
    for (const ImageLayer& layer : project->layers)
        if (layer.assetID == assetID) {
            layerID = layer.id;
            break;
        }
    if (!layerID) {
        StudioProject edited = *project;
        // Runs before the new layer is appended, so it sees the project's layers without it.
        // Canvas size and layer go into the same copy and are therefore applied as one edit.
        adoptPhotoCanvasSize(edited, *asset);
        ImageLayer layer = importedPhotoLayer(*asset);
        // The id is kept here because the layer is moved away on the next line, and the selection
        // below needs it.
        layerID = layer.id;
        edited.layers.push_back(std::move(layer));
        applyDocumentEdit(std::move(edited));
    }
    selectedLayer = layerID;
    refreshPreview();
}

// An empty `binID` means the top level and needs no check. Any other id must belong to an existing
// bin, otherwise the asset would point to a folder that is not there.
void StudioStore::moveMediaAsset(const Uuid& assetID, const std::optional<Uuid>& binID) {
    if (binID) {
        if (!project->mediaBins) return;
        const auto& bins = *project->mediaBins;
        if (std::none_of(bins.begin(), bins.end(), [&](const MediaBin& bin) { return bin.id == *binID; })) return;
    }
    const std::optional<std::size_t> index = indexOfID(project->assets, assetID);
    if (!index) return;
    StudioProject edited = *project;
    edited.assets.mutableAt(*index).binID = binID;
    applyDocumentEdit(std::move(edited));
}

void StudioStore::reorderMediaAsset(const Uuid& assetID, const Uuid& target, bool after,
                                    const std::vector<Uuid>& visibleOrder) {
    if (*isBusy) return;
    CowList<MediaAsset> reordered = reorderedAssets(project->assets, assetID, target, after, visibleOrder);
    // A drop that leaves the order as it was ends here, so it makes no document edit.
    if (reordered == project->assets) return;
    StudioProject edited = *project;
    edited.assets = std::move(reordered);
    applyDocumentEdit(std::move(edited));
}

// A cancelled prompt and a blank name both come back from promptForText as none, so an asset
// cannot be given an empty name here.
void StudioStore::renameMediaAsset(const Uuid& assetID) {
    const std::optional<std::size_t> index = indexOfID(project->assets, assetID);
    if (!index) return;
    const std::optional<std::string> name = promptForText(kRenameTitle, project->assets[*index].name);
    if (!name) return;
    StudioProject edited = *project;
    edited.assets.mutableAt(*index).name = *name;
    applyDocumentEdit(std::move(edited));
}

// An asset in use is refused here as well as greyed out in the menu, since its state can change
// while the menu is open.
void StudioStore::removeMediaAsset(const Uuid& assetID) {
    if (!project->asset(assetID) || isMediaAssetInUse(*project, assetID)) return;
    StudioProject edited = *project;
    // Runs from the end so that an erase shifts only elements already visited. With three assets
    // `i` takes 2, 1 and 0; with an empty list the body never runs.
    for (std::size_t i = edited.assets.size(); i-- > 0;)
        if (edited.assets[i].id == assetID) edited.assets.erase(edited.assets.begin() + static_cast<std::ptrdiff_t>(i));
    applyDocumentEdit(std::move(edited));
    if (*selectedAsset == assetID) selectedAsset = std::nullopt;
}

// Typing "  A  " gives "A"; typing only spaces gives none, the same as a cancelled prompt.
std::optional<std::string> StudioStore::promptForText(const std::string& title, const std::string& initialText) {
    const std::optional<std::string> typed = services_.interface->runTextPrompt(title, initialText);
    if (!typed) return std::nullopt;
    std::string trimmed = trimmedWhitespace(*typed);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Builds the row menu from the state at this moment. The enabled flags are therefore a snapshot,
// and the reorder and remove commands test their conditions again when chosen. Without a
// `visibleOrder` the rows are taken in the order of libraryAssets.
std::vector<StoreMenuItem> StudioStore::mediaAssetContextMenu(const Uuid& assetID,
                                                              const std::optional<std::vector<Uuid>>& visibleOrder,
                                                              std::function<void()> didReorder) {
    std::vector<Uuid> order;
    if (visibleOrder) {
        order = *visibleOrder;
    } else {
        for (const MediaAsset& asset : libraryAssets(*project)) order.push_back(asset.id);
    }
    const bool busy = *isBusy;
    const MediaAsset* asset = project->asset(assetID);
    std::vector<StoreMenuItem> menu;
    menu.push_back({"이름 변경…", true, std::nullopt, [this, assetID] { renameMediaAsset(assetID); }, {}});
    if (editsVideo(project->workspace) && asset && asset->kind == MediaKind::video) {
        menu.push_back({"멀티캠 편집…", !busy, std::nullopt, [this, assetID] {
                            selectedAsset = assetID;
                            services_.timeline->openMulticam(*this);
                        }, {}});
    }
    const auto position = std::find(order.begin(), order.end(), assetID);
    if (position != order.end()) {
        const std::size_t at = static_cast<std::size_t>(position - order.begin());
        // Makes the action for one direction. The order is captured by value, so `neighbour` stays
        // a valid index into the rows the menu was opened on even if the library changes
        // meanwhile.
        const auto move = [this, assetID, order, didReorder](std::size_t neighbour, bool after) {
            return [this, assetID, order, didReorder, neighbour, after] {
                reorderMediaAsset(assetID, order[neighbour], after, order);
                if (didReorder) didReorder();
            };
        };
        // The action is attached only when a neighbour exists, because `at - 1` would wrap around
        // for the first row. With three rows, row 0 has no action upwards and row 2 has none
        // downwards, since 2 + 1 < 3 is false.
        StoreMenuItem up{"위로 이동", at >= 1 && !busy, std::nullopt, {}, {}};
        if (at >= 1) up.action = move(at - 1, false);
        StoreMenuItem down{"아래로 이동", at + 1 < order.size() && !busy, std::nullopt, {}, {}};
        if (at + 1 < order.size()) down.action = move(at + 1, true);
        menu.push_back(std::move(up));
        menu.push_back(std::move(down));
    }
    StoreMenuItem folders{"폴더로 이동", true, std::nullopt, {}, {}};
    folders.submenu.push_back({kTopLevelBinName, true, std::nullopt, [this, assetID] { moveMediaAsset(assetID, std::nullopt); }, {}});
    if (project->mediaBins) {
        for (const MediaBin& bin : *project->mediaBins) {
            folders.submenu.push_back({mediaBinPath(*project, bin.id), true, std::nullopt,
                                       [this, assetID, id = bin.id] { moveMediaAsset(assetID, id); }, {}});
        }
    }
    menu.push_back(std::move(folders));
    menu.push_back({"미디어에서 제거", !isMediaAssetInUse(*project, assetID), std::string(kInUseToolTip),
                    [this, assetID] { removeMediaAsset(assetID); }, {}});
    return menu;
}

}  // namespace kavri
