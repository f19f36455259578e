// Saving a project as a document, the recent projects list, and following the media that a
// managed save placed into the project folder.

#include "Model/ProjectDocument.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// The table points into the project's asset list, so that project must outlive it and stay
// unchanged while it is in use.
StudioStore::AssetsByID assetsByID(const StudioProject& project) {
    StudioStore::AssetsByID table;
    for (const MediaAsset& asset : project.assets) table.emplace(asset.id, &asset);  // the first of a duplicate id wins
    return table;
}

// The result is standardised so that two folders can be compared as plain strings.
std::string folderOf(const std::filesystem::path& document) {
    return standardizedPath(std::filesystem::path(standardizedPath(document.string())).parent_path().string());
}

}  // namespace

// Everything that can refuse comes first: the panel, the check for other windows, the write
// itself. Cancelling the panel changes nothing.
void StudioStore::saveProject(bool choosingLocation) {
    std::filesystem::path target;
    if (!choosingLocation && saveURL->has_value()) {
        target = **saveURL;
    } else {
        auto chosen = services_.interface->runSavePanel(
            SavePanelOptions{.allowedExtensions = {"kavri"}, .proposedName = project->name.str() + ".kavri"});
        if (!chosen) return;
        target = *chosen;
    }
    if (!services_.documents->isProjectFree(target, *this)) {
        error = std::string("다른 창에서 열린 프로젝트입니다. 다른 이름으로 저장하세요.");
        return;
    }
    // Both steps share one command, so when the destination check throws, the write is never
    // reached.
    bool written = runCommand([&] {
        ProjectDocument::checkSaveDestination(target.string(), *project);
        ProjectDocument::write(*project, target.string());
    });
    if (!written) return;
    // Changed only after a successful write: a failed save keeps the old location and the unsaved
    // mark.
    saveURL = target;
    isDirty = false;
    recordRecentProject(target, std::nullopt);
    status = "프로젝트 저장됨 · " + target.filename().string();
}

// Records the current project, so it must be called once the store holds the right one. The
// previous path, when given, is passed on as the entry to be replaced.
void StudioStore::recordRecentProject(const std::filesystem::path& url,
                                      const std::optional<std::filesystem::path>& previous) {
    RecentProjectLibrary library{(recoveryDirectory / kRecentProjectsFileName).string()};
    std::optional<std::string> replaced;
    if (previous) replaced = previous->string();
    try {
        recentProjects = library.record(*project, url.string(), replaced, now());
    } catch (const std::exception&) {
        // The list is a convenience: a save or open still counts when it cannot be written.
    }
}

// Carries the media locations of a finished save into the live project. Only locations are taken
// over, never the saved project as a whole, so edits made since the snapshot survive.
void StudioStore::adoptSavedProject(const StudioProject& saved, const StudioProject& snapshot,
                                    const std::optional<std::filesystem::path>& previousURL,
                                    const std::filesystem::path& savedURL) {
    AssetsByID savedAssets = assetsByID(saved);
    AssetsByID snapshotAssets = assetsByID(snapshot);
    std::optional<std::string> oldFolder;
    if (previousURL) oldFolder = folderOf(*previousURL);
    std::string newFolder = folderOf(savedURL);
    auto rebase = [&](StudioProject& p) { rebaseMediaLocations(p, savedAssets, snapshotAssets, oldFolder, newFolder); };

    StudioProject rebased = *project;
    rebase(rebased);
    // The undo snapshots get the same treatment; otherwise an undo would bring back the old media
    // paths.
    workspaceHistory.updateSnapshots(rebase);
    // With no location changed in the live project, assigning it again and redrawing would be
    // wasted.
    if (rebased.assets == project->assets) return;
    project = std::move(rebased);
    refreshPreview();
}

// Two rules, tried in turn for each asset. One still at its snapshot path takes the location from
// the save. Any other one inside the old project folder follows to the new folder, provided the
// file is there: with /a and /b as folders, /a/media/x.jpg becomes /b/media/x.jpg.
void StudioStore::rebaseMediaLocations(StudioProject& project, const AssetsByID& saved, const AssetsByID& snapshot,
                                       const std::optional<std::string>& oldFolder, const std::string& newFolder) {
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        const MediaAsset& asset = project.assets[i];
        auto savedIt = saved.find(asset.id);
        auto snapshotIt = snapshot.find(asset.id);
        if (savedIt != saved.end() && snapshotIt != snapshot.end()) {
            // A different path means the asset was pointed elsewhere after the snapshot, for
            // example by a relink. The saved location would undo that, so the folder rule below
            // decides instead.
            if (asset.path == snapshotIt->second->path) {
                const MediaAsset& placed = *savedIt->second;
                if (asset.path == placed.path && asset.bookmark == placed.bookmark &&
                    asset.originalPath == placed.originalPath)
                    continue;  // unchanged: keep the list element shared
                MediaAsset& target = project.assets.mutableAt(i);
                target.path = placed.path;
                target.bookmark = placed.bookmark;
                target.originalPath = placed.originalPath;
                continue;
            }
        }
        // A first save has no old folder, and saving in the same folder moves nothing.
        if (!oldFolder || *oldFolder == newFolder) continue;
        // The closing slash keeps /a/film from also matching /a/film2/x.jpg. The root already ends
        // in one.
        const std::string prefix = *oldFolder == "/" ? "/" : *oldFolder + "/";
        if (!asset.path.starts_with(prefix)) continue;
        std::string moved = (std::filesystem::path(newFolder) / asset.path.substr(prefix.size())).string();
        std::error_code ignored;
        // The error-code form does not throw: a place that cannot be examined counts as missing,
        // and the asset keeps its old path.
        if (!std::filesystem::exists(moved, ignored)) continue;
        MediaAsset& target = project.assets.mutableAt(i);
        target.path = moved;
        target.bookmark = std::nullopt;  // Linux keeps no bookmarks to make afresh
    }
}

}  // namespace kavri
