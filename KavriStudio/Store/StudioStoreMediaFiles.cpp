/*
 * Copies new size, duration and sound readings onto the matching asset records, in a copy of the
 * current project and, through the same lambda, in the undo history. The copy replaces the project
 * only when it differs, and only then is the document marked dirty and an autosave scheduled. The
 * preview is refreshed once at most, after the project is in place. The ids that were read go to
 * the store's offline bookkeeping last.
 */
#include "Store/StudioStoreMediaFiles.hpp"

#include <algorithm>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void adoptMediaFilesReadableAgain(StudioStore& store, const std::vector<MediaAsset>& readings) {
    const auto adopt = [&](StudioProject& project) {
        for (const MediaAsset& reading : readings) {
            const std::optional<std::size_t> index = indexOfID(project.assets, reading.id);
            if (!index) continue;
            const MediaAsset& record = project.assets[*index];
            // A matching id is not enough: a record that now names another path or kind keeps its
            // own values.
            if (record.path != reading.path || record.kind != reading.kind) continue;
            if (record.width == reading.width && record.height == reading.height && record.duration == reading.duration &&
                record.hasAudio == reading.hasAudio)
                continue;  // unchanged: the list element stays shared
            MediaAsset& refreshed = project.assets.mutableAt(*index);
            refreshed.width = reading.width;
            refreshed.height = reading.height;
            refreshed.duration = reading.duration;
            refreshed.hasAudio = reading.hasAudio;
        }
    };
    StudioProject adopted = *store.project;
    adopt(adopted);
    store.workspaceHistory.updateSnapshots(adopt);
    const bool changed = !(adopted == *store.project);
    if (changed) {
        store.project = std::move(adopted);
        if (!*store.isDirty) store.isDirty = true;
        store.scheduleAutosave(false);
    }
    // Checked apart from `changed`, because a file put back unaltered gives equal readings while
    // its clip is still missing from the preview.
    const bool leftOut = std::ranges::any_of(*store.offlinePreviewClips, [&](const videoengine::OfflineClip& clip) {
        return std::ranges::any_of(readings, [&](const MediaAsset& reading) { return reading.id == clip.assetID; });
    });
    // A preview that stopped on a frame it could not compose may have stopped on one of these files.
    const auto& preview = store.services().videoPreviewScheduler;
    const bool failed = preview && preview->showsFailedPreview();
    if (changed || leftOut || failed) store.refreshPreview();
    std::vector<Uuid> readAgain;
    for (const MediaAsset& reading : readings) readAgain.push_back(reading.id);
    store.forgetOfflineMediaReadAgain(readAgain);
}

}  // namespace kavri
