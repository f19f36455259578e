// The autosave's file work: a recovery copy per project and document session, and for a store
// with managed storage the save into the project folder and the session records around it.
// The files are written on the recovery queue; the result comes back on the main queue.

#include <algorithm>

#include "Model/ManagedCopyCheck.hpp"
#include "Model/ProjectDocument.hpp"
#include "Store/RecoveryFile.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

using SavedProject = ManagedProjectStorage::SavedProject;

constexpr std::string_view kAutosaveFailurePrefix = "자동 저장 실패: ";

// Writes "LastSession.json" and then the project's own ".session.json".
void writeSessionRecords(const AutomaticProjectSession& record, const std::filesystem::path& folder) {
    record.write((folder / kLastSessionFileName).string());
    record.write((folder / recoverySessionFileName(record.projectID)).string());
}

// "자동 저장됨", naming the assets a save left offline when they are new since the last save.
std::string savedStatus(const StudioProject& saved, const std::vector<Uuid>& offline, const std::vector<Uuid>& toldBefore) {
    if (offline.empty() || offline == toldBefore) return "자동 저장됨";
    const MediaAsset* first = saved.asset(offline.front());
    std::string names = first ? first->name.str() : std::string();
    if (offline.size() > 1) names += " 외 " + std::to_string(offline.size() - 1) + "개";
    return "자동 저장됨 · 원본을 찾지 못한 미디어는 오프라인으로 두었습니다: " + names;
}

// The copies the save kept as they are although they changed in the project folder.
std::vector<std::string> changedCopiesIn(const ManagedProjectStorage& storage, const SavedProject& saved) {
    const auto found = storage.readManifest(std::filesystem::path(saved.url).parent_path().string(), saved.project.id);
    if (!found) return {};
    return changedStoredCopies(saved.project, found->folder, found->manifest);
}

// Those copies by their paths in the folder, in the words that ask for their originals; said
// after every save while they stay so.
std::string keptCopiesNotice(const std::vector<std::string>& kept) {
    std::string names = kept.front();
    if (kept.size() > 1) names += " 외 " + std::to_string(kept.size() - 1) + "개";
    return " · " + std::string(kStoredMediaChangedMessage) + names;
}

}  // namespace

bool StudioStore::runAutosaveStep(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (...) {
        // The same failure again is not raised as a new alert on every edit: the status line keeps it.
        std::string message = std::string(kAutosaveFailurePrefix) + userFacingMessage(std::current_exception(), "store");
        if (lastAutosaveFailure_ == message) {
            status = message;
        } else {
            lastAutosaveFailure_ = message;
            error = message;
        }
        return false;
    }
}

void StudioStore::forgetAutosaveReports() {
    lastAutosaveFailure_.reset();
    if (!offlineMedia->empty()) offlineMedia = std::vector<Uuid>{};
}

void StudioStore::forgetOfflineMediaReadAgain(const std::vector<Uuid>& assets) {
    std::vector<Uuid> remaining = *offlineMedia;
    std::erase_if(remaining, [&](const Uuid& id) { return std::ranges::find(assets, id) != assets.end(); });
    if (remaining == *offlineMedia) return;
    const std::string told = savedStatus(*project, *offlineMedia, {});
    if (status->starts_with(told)) status = savedStatus(*project, remaining, {}) + status->substr(told.size());
    offlineMedia = std::move(remaining);
}

void StudioStore::prepareAutosaveRun() {
    autosaveWork_.reset();  // a superseded run's queued work stops at its next check
    autosaveSnapshot_ = AutosaveSnapshot{session, *project, *saveURL};
}

void StudioStore::cancelAutosave() {
    autosaveTimer_.reset();
    autosaveWork_.reset();
    autosaveSnapshot_.reset();
    ++autosaveRun_;
    releaseAutosaveWaiters();
}

void StudioStore::writeAutosave(std::function<void()> finished) {
    if (!autosaveSnapshot_ || autosaveSnapshot_->session != session) return finished();
    AutosaveSnapshot snapshot = *autosaveSnapshot_;
    const Uuid projectID = snapshot.project.id;
    std::filesystem::path recoveryURL =
        recoveryDirectory / ("Recovery-" + projectID.toString() + "-" + snapshot.session.toString() + ".kavri");
    std::optional<std::string> documentURL;
    if (snapshot.saveURL) documentURL = snapshot.saveURL->string();

    if (managedStorage) {
        status = std::string("저장 중…");
        bool written = runAutosaveStep([&] {
            writeSessionRecords(AutomaticProjectSession{documentURL, recoveryURL.string(), projectID}, recoveryDirectory);
        });
        if (!written) return finished();
    }
    // Filled by the work on the recovery queue and read by the completion on the main queue, which
    // runs after it.
    auto keptCopies = std::make_shared<std::vector<std::string>>();
    auto work = [project = snapshot.project, recoveryURL, storage = managedStorage, documentURL,
                 keptCopies](const dispatch::CancellationToken& token) -> std::optional<SavedProject> {
        token.throwIfCancelled();
        ProjectDocument::write(project, recoveryURL.string());
        if (!storage) return std::nullopt;
        SavedProject saved = storage->save(project, documentURL, token);
        token.throwIfCancelled();
        ProjectDocument::write(saved.project, recoveryURL.string());
        removeRecoveryCopiesHoldingTheSavedWork(recoveryURL.parent_path(), project.id, recoveryURL);
        *keptCopies = changedCopiesIn(*storage, saved);
        return saved;
    };
    auto completion = [life = std::weak_ptr<StudioStore*>(life_), snapshot, recoveryURL, finished,
                       keptCopies](dispatch::Outcome<std::optional<SavedProject>> outcome) {
        auto store = life.lock();
        if (!store) return;
        StudioStore* self = *store;
        // The copies kept join the status of a save that went through ("자동 저장됨" is set on that
        // path only), before anyone waiting for the save hears of it.
        auto told = [self, session = snapshot.session, keptCopies, finished] {
            if (!keptCopies->empty() && self->session == session && self->status->starts_with("자동 저장됨"))
                self->status = *self->status + keptCopiesNotice(*keptCopies);
            finished();
        };
        self->finishAutosaveWork(snapshot, recoveryURL, std::move(outcome), told);
    };
    autosaveWork_.emplace(dispatch::Task<std::optional<SavedProject>>::run(recoveryQueue, work, completion));
}

void StudioStore::finishAutosaveWork(const AutosaveSnapshot& snapshot, const std::filesystem::path& recoveryURL,
                                     dispatch::Outcome<std::optional<SavedProject>> outcome,
                                     const std::function<void()>& finished) {
    if (outcome.isCancelled()) return;  // superseded: the newer run reports
    if (session != snapshot.session) return finished();
    if (outcome.hasError()) {
        runAutosaveStep([&] { std::rethrow_exception(outcome.error()); });
        return finished();
    }
    refreshRecoveryFiles();
    const std::optional<SavedProject>& saved = outcome.value();
    if (!saved) return finished();

    adoptSavedProject(saved->project, snapshot.project, snapshot.saveURL, saved->url);
    saveURL = std::filesystem::path(saved->url);
    bool written = runAutosaveStep([&] {
        writeSessionRecords(AutomaticProjectSession{saved->url, recoveryURL.string(), snapshot.project.id},
                            recoveryDirectory);
    });
    if (!written) return finished();
    recordRecentProject(saved->url, snapshot.saveURL);
    // An assignment made without a commit since the snapshot leaves the store dirty.
    if (project->modified == snapshot.project.modified && project->name == snapshot.project.name) isDirty = false;
    lastAutosaveFailure_.reset();
    status = savedStatus(saved->project, saved->offlineAssets, *offlineMedia);
    if (*offlineMedia != saved->offlineAssets) offlineMedia = saved->offlineAssets;
    finished();
}

}  // namespace kavri
