// The store's folders at creation, the recovery listing and the restore of the last session.

#include "Media/MediaAssetProbe.hpp"
#include "Model/ProjectDocument.hpp"
#include "Store/RecoveryFile.hpp"
#include "Store/StoreFolders.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

void StudioStore::setUpProjectFolders(const Options& options) {
    loadMediaAsset_ = options.loadMediaAsset ? options.loadMediaAsset
                                            : [](const std::string& path) { return makeMediaAsset(path); };
    StoreFolders folders =
        chooseStoreFolders(options.recoveryDirectory, options.projectRoot, isTestHost(), AppFolders::current());
    // An explicit projectRoot takes precedence. managedRoot is dereferenced unchecked here, so
    // chooseStoreFolders has to give one whenever projectRoot is set.
    if (options.projectRoot) {
        managedStorage = ManagedProjectStorage{};
        managedStorage->root = *folders.managedRoot;
    } else if (folders.managedRoot) {
        managedStorage = ManagedProjectStorage::onDesktop();
    }
    recoveryDirectory = folders.recoveryDirectory;
    std::error_code ignored;  // a folder that cannot be made shows up as failing writes later
    std::filesystem::create_directories(recoveryDirectory, ignored);
    recentProjects.setQuietly(RecentProjectLibrary{(recoveryDirectory / kRecentProjectsFileName).string()}.load());
    // Listed once and shared, so the flag and the list come from the same reading of the folder.
    std::vector<std::filesystem::path> listed = listRecoveryFiles(recoveryDirectory);
    hasRecovery.setQuietly(!listed.empty());
    recoveryFiles.setQuietly(std::move(listed));
}

void StudioStore::scheduleRestoreIfWanted(const Options& options, bool recoveryDirectoryGiven) {
    // An explicit option decides. Otherwise a restore needs managed storage and a recovery folder
    // the caller did not choose: managed storage with recoveryDirectoryGiven true gives false.
    // managedStorage is read here, so setUpProjectFolders has to run first.
    bool restores = options.restoresLastSession.value_or(managedStorage.has_value() && !recoveryDirectoryGiven);
    if (!restores) return;
    automaticRestorePending_ = true;
    // The restore runs in a later turn of the main queue. The weak pointer makes it do nothing
    // when the store is gone by then.
    dispatch::MainQueue::shared()->post([life = std::weak_ptr<StudioStore*>(life_)] {
        if (auto store = life.lock()) (*store)->restoreLastSession();
    });
}

void StudioStore::refreshRecoveryFiles() {
    recoveryFiles = listRecoveryFiles(recoveryDirectory);
    hasRecovery = !recoveryFiles->empty();
}

std::optional<StudioStore::RecoveryCandidate> StudioStore::loadRecoveryCandidate(
    const std::filesystem::path& url, const std::optional<AutomaticProjectSession>& record) const {
    try {
        StudioProject read = ProjectDocument::read(url.string());
        // With a session record, a file holding a different project is refused, even if it reads
        // without error.
        if (record && read.id != record->projectID) return std::nullopt;
        return RecoveryCandidate{url, std::move(read)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void StudioStore::restoreLastSession() {
    if (!automaticRestorePending_) return;
    // Cleared before the checks below, so a restore that is turned down is not tried again by a
    // second call.
    automaticRestorePending_ = false;
    // Checked when the queued call runs, not when it was posted: a project opened or edited in
    // between must not be replaced.
    if (!managedStorage || !*showingHome || !project->assets.empty() || *isDirty) return;

    std::optional<AutomaticProjectSession> record =
        AutomaticProjectSession::read((recoveryDirectory / kLastSessionFileName).string());
    std::optional<std::filesystem::path> recoveryURL;
    // A record decides alone, even when it names no recovery file; the listing serves only when
    // there is no record.
    if (record) recoveryURL = record->recoveryURL;
    else if (!recoveryFiles->empty()) recoveryURL = recoveryFiles->front();

    std::vector<std::filesystem::path> urls;
    // The document goes first because the loop keeps the earlier candidate on equal times.
    // Document 10:00 and recovery 10:05 picks the recovery; 10:00 for both picks the document.
    if (record && record->projectURL) urls.emplace_back(*record->projectURL);
    if (recoveryURL) urls.push_back(*recoveryURL);
    std::optional<RecoveryCandidate> picked;
    for (const auto& url : urls) {
        auto candidate = loadRecoveryCandidate(url, record);
        // A later candidate wins only when strictly newer, so the document wins a tie.
        if (candidate && (!picked || candidate->project.modified > picked->project.modified)) picked = std::move(candidate);
    }
    if (!picked) return;

    bool fromRecovery = recoveryURL && picked->url == *recoveryURL;
    if (!openProject(picked->url, fromRecovery)) return;
    // Set even when the recovery file was opened, so the save location is the recorded document.
    if (record && record->projectURL) saveURL = std::filesystem::path(*record->projectURL);
    if (fromRecovery) {
        // The restored content came from the recovery file rather than the document, so it counts
        // as unsaved.
        isDirty = true;
        scheduleAutosave(true);
    }
    status = std::string("작업 복원됨");
}

}  // namespace kavri
