// Bringing media files into the project: files are ordered, the ones the project already holds
// are skipped, the rest are read off the main thread and added by one import transaction.

#include <algorithm>

#include "Media/MediaImportOrder.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Store/MediaImportTransaction.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

constexpr const char* kImportBusyMessage = "현재 가져오기 또는 내보내기가 끝난 뒤 다시 시도해 주세요.";
constexpr const char* kImportCheckingStatus = "미디어 확인 중…";
constexpr const char* kImportCountSuffix = "개 미디어 추가";

// Matches either path, so an asset whose current file differs from the one it came from is still
// recognised by its original. The pointer leads into the project's asset list and must not be kept
// across a change to the project.
const MediaAsset* assetAtPath(const StudioProject& project, const std::string& path) {
    for (const MediaAsset& asset : project.assets)
        if (asset.path == path || asset.originalPath == path) return &asset;
    return nullptr;
}

}  // namespace

// Sorts the files into known and new, then reads the new ones in a task. The project itself is not
// changed here: that happens in applyMediaImport, when the results are back.
void StudioStore::importMedia(const std::vector<std::filesystem::path>& files, std::optional<Uuid> binID) {
    if (*isBusy) {
        error = std::string(kImportBusyMessage);
        return;
    }
    std::vector<std::string> locations;
    for (const auto& file : files) locations.push_back(file.string());
    locations = orderedImportURLs(std::move(locations), *defaults_);
    isBusy = true;
    status = std::string(kImportCheckingStatus);

    // Files the project already holds are not read again; rendered pictures among them return.
    std::vector<std::string> toRead;
    std::vector<Uuid> restored;
    for (const std::string& location : locations) {
        // A location may be a file URL or a plain path. Where no path can be taken from it as a
        // URL it is used as it stands, and the resolved form is what gets compared with the
        // assets.
        const std::string path = resolvedPath(pathOfFileURL(location).value_or(location));
        if (const MediaAsset* known = assetAtPath(*project, path)) {
            // Of the known files only rendered ones are brought back, each once even if it was
            // chosen twice. The others are passed over silently.
            if (isRendered(known->purpose) && std::find(restored.begin(), restored.end(), known->id) == restored.end())
                restored.push_back(known->id);
            continue;
        }
        // A new file listed twice is kept twice here; applyMediaImport drops the second one.
        toRead.push_back(location);
    }
    // Works on copies of the loader and the list, so it does not touch the store from the task's
    // thread.
    auto read = [loader = loadMediaAsset_, toRead](const dispatch::CancellationToken&) {
        std::vector<ImportedFile> read;
        for (const std::string& location : toRead) {
            try {
                // Each file has its own try block: one that cannot be read becomes an entry with
                // no asset and a message, and the rest are still loaded.
                read.push_back({loader(location), {}});
            } catch (...) {
                const std::string name = std::filesystem::path(location).filename().string();
                read.push_back({std::nullopt, name + ": " + userFacingMessage(std::current_exception(), "media import")});
            }
        }
        return read;
    };
    // Remembers the session of this moment, so that applyMediaImport can tell whether the result
    // still belongs to the open document.
    auto completion = [life = std::weak_ptr<StudioStore*>(life_), captured = session, binID,
                       restored](dispatch::Outcome<std::vector<ImportedFile>> outcome) {
        if (auto store = life.lock()) (*store)->applyMediaImport(captured, binID, restored, std::move(outcome));
    };
    importTask_.emplace(dispatch::Task<std::vector<ImportedFile>>::run(read, completion));
}

void StudioStore::applyMediaImport(const Uuid& capturedSession, const std::optional<Uuid>& binID,
                                   const std::vector<Uuid>& restoredIDs,
                                   dispatch::Outcome<std::vector<ImportedFile>> outcome) {
    if (session != capturedSession) return;  // another document took the window: nothing applies
    std::vector<std::string> failures;
    std::vector<MediaAsset> newAssets;
    // An error of the whole task becomes a single line. In this case and after a cancellation no
    // new assets are added, but the restored ones still go through the transaction.
    if (outcome.hasError()) {
        failures.push_back(userFacingMessage(outcome.error(), "media import"));
    } else if (!outcome.isCancelled()) {
        for (ImportedFile& file : outcome.value()) {
            if (!file.asset) {
                failures.push_back(std::move(file.failure));
                continue;
            }
            // Known files were sorted out before reading, yet the check is needed again: the
            // project may have gained the asset meanwhile, and two entries of this import can load
            // to the same path.
            const bool known = assetAtPath(*project, file.asset->path) != nullptr ||
                               std::any_of(newAssets.begin(), newAssets.end(),
                                           [&](const MediaAsset& a) { return a.path == file.asset->path; });
            if (!known) newAssets.push_back(std::move(*file.asset));
        }
    }
    // Has to be read before the project is replaced below, because it decides whether the timeline
    // is fitted to the window.
    const bool timelineWasEmpty = project->clips.empty();
    // Returns a changed copy and leaves the current project alone, so the two can be compared.
    MediaImportResult result = applyMediaImportTransaction(*project, newAssets, restoredIDs, binID);
    failures.insert(failures.end(), result.failures.begin(), result.failures.end());
    // An import that changes nothing adds no history step and does not mark the document as
    // modified.
    if (!(result.project == *project)) {
        // Called while the old project is still in place, so that the history holds the state from
        // before the import.
        commitHistory();
        project = std::move(result.project);
        // A selection is replaced only when the transaction names a new one; otherwise the user's
        // choice stays.
        if (result.selectedAsset) selectedAsset = result.selectedAsset;
        if (result.selectedClip) selectedClip = result.selectedClip;
        if (result.selectedLayer) selectedLayer = result.selectedLayer;
        showingHome = false;
        commitDocumentChange({.touchModified = true, .requestPreview = true});
        // The first clips of a timeline are shown whole, as the fit control would show them.
        if (timelineWasEmpty && !project->clips.empty()) timelineFitRevision = *timelineFitRevision + 1;
    }
    status = std::to_string(result.count) + kImportCountSuffix;
    // Lines from reading come first, then those of the transaction, all in one message.
    if (!failures.empty()) {
        std::string lines;
        for (const std::string& line : failures) lines += (lines.empty() ? "" : "\n") + line;
        error = lines;
    }
    isBusy = false;
}

}  // namespace kavri
