/*
 * Takes a job from request to imported media. startJob tests the speech lock in the background,
 * then launchWorker checks the request, writes the job folder and starts the process. Polling and
 * the process's exit both lead to refreshStatus, and handleTermination fails a job whose status
 * never reached a finished state. importResult adds a completed job's files to the project.
 * Asynchronous steps hold the store weakly and compare IDs, revisions or generations captured at
 * their start, so late answers are dropped. A window showing another window's job mirrors it
 * through observeWorker.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "Captions/LocalCaptionASRRunner.hpp"
#include "LocalAI/LocalAIWorkerProcess.hpp"
#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "Platform/Foundation/AppFolders.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// One probe shared by the whole process. While it is empty, no caption transcription is assumed to
// run.
std::function<bool()>& captionProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool isRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file passes, while a path that cannot be
    // looked up counts as no file.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Launch.

LocalAIJobRequest LocalAIJobStore::makeRequest(LocalAIOperation operation, const StudioStore& window) const {
    LocalAIJobRequest r;
    // The ID later names the job folder, and the project and session tie the request to this
    // document: startJob and automatic import compare them. The output and checkpoint folders are
    // filled in by launchWorker.
    r.id = Uuid::random();
    r.projectID = window.project->id;
    r.documentSessionID = window.session;
    r.operation = operation;
    r.modelPath = configuration->modelPath;
    return r;
}

std::filesystem::path LocalAIJobStore::makeSelectionFolder() {
    if (!*isPrepared) throw StudioError(kLocalAIPreparingMessage);
    if (configuration->jobsPath.empty()) throw StudioError(kLocalAIChooseJobsFolderMessage);
    const std::filesystem::path folder = std::filesystem::path(configuration->jobsPath) / "선택 입력" / Uuid::random().toString();
    // The volume check has to come first, because create_directories also makes missing parents
    // and could build the path on a different disk.
    verifyLocalAIVolume(folder, configuration->storageVolumes.value_or(std::vector<LocalAIVolumeIdentity>{}));
    std::filesystem::create_directories(folder);
    return folder;
}

std::optional<std::filesystem::path> LocalAIJobStore::workerScript() const {
    std::optional<std::filesystem::path> script =
        options_.workerScript ? options_.workerScript() : installedLocalAIWorkerScript();
    // A script that exists but cannot be read is treated like one that is not installed.
    if (script && !isReadableRegularFile(*script)) return std::nullopt;
    return script;
}

// Refusals before the try block leave the published job and the remembered job path as they were;
// from there on, failures go through failLaunch. The speech preflight must have been recorded by
// startJob beforehand.
void LocalAIJobStore::launchWorker(const LocalAIJobRequest& request, bool busy) {
    if (auto conflict = exclusiveWorkConflictMessage()) {
        // This attempt fails either way, but the retry gives a pending or failed check of an
        // earlier job the chance to be settled before the next one.
        retryStartupChecks();
        throw StudioError(*conflict);
    }
    // The process is tested separately because a status file can already say finished while the
    // worker has not exited yet.
    if (isJobActive() || processID_) throw StudioError(kLocalAIJobRunningMessage);
    if (busy || anyDocumentBusy()) throw StudioError(kLocalAIBusyMessage);
    if (!*isPrepared) throw StudioError(kLocalAIPreparingMessage);
    // The lock test counts for this request under this configuration revision only. It is used up
    // right after, so one passed test allows one launch.
    if (!speechPreflight_ || speechPreflight_->request != request.id ||
        speechPreflight_->configurationRevision != configurationRevision_)
        throw StudioError(kLocalAISpeechPreflightMessage);
    speechPreflight_.reset();
    const auto& offered = *availableOperations;
    if (std::find(offered.begin(), offered.end(), request.operation) == offered.end())
        throw StudioError(kLocalAINotInstalledMessage);
    const std::optional<std::filesystem::path> script = workerScript();
    if (!script) throw StudioError(kLocalAINotInstalledMessage);
    const std::filesystem::path interpreter = configuration->pythonPath;
    if (!isAcceptableInterpreterName(interpreter.filename().string()) || ::access(interpreter.c_str(), X_OK) != 0)
        throw StudioError(kLocalAIInterpreterMessage);
    if (configuration->jobsPath.empty() || configuration->jobsPath.front() != '/')
        throw StudioError(kLocalAIJobsFolderMessage);
    const LocalAIConfiguration bound = bindStorageVolumes(*configuration);
    std::filesystem::create_directories(bound.jobsPath);
    const std::filesystem::path root = canonicalLocalAIPath(bound.jobsPath);
    const std::filesystem::path folder = root / request.id.toString();
    std::error_code lookup;
    // symlink_status does not follow links, so even a dangling link with this name blocks the
    // launch. A lookup that fails for a reason other than absence is refused as well.
    if (std::filesystem::symlink_status(folder, lookup).type() != std::filesystem::file_type::not_found)
        throw StudioError(kLocalAISameJobMessage);

    // The model and volumes come from the current configuration and override the request's own,
    // which may be older when training is resumed. Validation waits until the folders are filled
    // in.
    LocalAIJobRequest completed = request;
    completed.modelPath = configuration->modelPath;
    completed.storageVolumes = bound.storageVolumes;
    completed.outputDirectory = (folder / "output").string();
    completed.checkpointDirectory = (folder / "checkpoints").string();
    completed.validate();

    std::error_code error;
    const std::filesystem::path model = completed.modelPath;
    // The model counts as installed when its folder exists and both files in it are readable.
    if (!std::filesystem::is_directory(model, error) || ::access((model / "model_index.json").c_str(), R_OK) != 0 ||
        ::access((model / "provenance.json").c_str(), R_OK) != 0)
        throw StudioError(kLocalAIModelMessage);
    // Only inputs that the request names are checked: an input, a mask and three frame masks make
    // five paths. The message shows the file name without its folder.
    std::vector<std::string> inputs;
    for (const auto* p : {&completed.inputPath, &completed.maskPath, &completed.datasetManifest})
        if (*p) inputs.push_back(**p);
    if (completed.frame_mask_paths)
        inputs.insert(inputs.end(), completed.frame_mask_paths->begin(), completed.frame_mask_paths->end());
    for (const std::string& input : inputs)
        if (!isRegularFile(input))
            throw StudioError(kLocalAIInputMissingMessage + std::filesystem::path(input).filename().string());

    try {
        // The order matters: both files exist before the record is published, and the job path is
        // remembered before the worker starts, so a later start of the application can find the
        // job again.
        std::filesystem::create_directory(folder);
        writeLocalAIJSON(completed, folder / "job.json");
        const LocalAIJobStatus initial = LocalAIJobStatus::initial(completed.id);
        writeLocalAIJSON(initial, folder / "status.json");
        current = LocalAIJobRecord{completed, folder, initial};
        completedJobID = std::nullopt;
        cancellationRequested = false;
        notice = std::nullopt;
        defaults_->set(kJobKey, folder.string());
        // The worker's output can name the user's files and prompts: readable by the user alone.
        log_ = ::open((folder / "worker.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log_ < 0) throwPosixError((folder / "worker.log").string());
        const AppFolders folders = AppFolders::current();
        LocalAIWorkerLaunch launch;
        launch.executable = interpreter;
        // -I keeps the user's Python environment variables and site packages out, -B avoids
        // writing bytecode files, and -u makes output reach the log without buffering.
        launch.arguments = {"-I", "-B", "-u", script->string(), "--job", (folder / "job.json").string()};
        launch.workingFolder = script->parent_path();
        launch.environment = localAIWorkerEnvironment(folders.home, folders.temporary);
        launch.outputDescriptor = log_;
        std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
        auto main = dispatch::MainQueue::shared();
        const Uuid jobID = completed.id;
        // Marks a worker as present while the start is under way. The real number replaces it, and
        // failLaunch clears it if the start throws.
        processID_ = -1;
        // The exit is posted to the main queue instead of handled in place, so even a worker that
        // ends at once is not processed before launchWorker has stored its number and started
        // polling.
        processID_ = startLocalAIWorker(launch, [weak, main, jobID](int status) {
            main->post([weak, jobID, status] {
                if (auto store = weak.lock()) store->handleTermination(jobID, status);
            });
        });
    } catch (...) {
        // Records the failure in the window before the caller receives the same error.
        failLaunch(completed, std::current_exception());
        throw;
    }
    startPolling();
}

void LocalAIJobStore::failLaunch(const LocalAIJobRequest& request, const std::exception_ptr& error) {
    processID_.reset();
    closeLog();
    // A failure before the record was published, such as a folder that cannot be created, leaves
    // the previous job on display.
    if (current->has_value() && (*current)->request.id == request.id) {
        LocalAIJobRecord record = **current;
        LocalAIJobStatus failed;
        failed.jobID = request.id;
        failed.state = LocalAIJobState::failed;
        failed.stage = "실행 실패";
        failed.error = userFacingMessage(error, "local AI launch");
        record.status = failed;
        current = record;
        try {
            // A disk that refused the launch files may refuse this one too; the published record
            // already carries the failure, so the error is dropped.
            writeLocalAIJSON(failed, record.folder / "status.json");
        } catch (const std::exception&) {
        }
    }
}

void LocalAIJobStore::closeLog() {
    if (log_ >= 0) ::close(log_);
    // -1 means no open log, so a second call does nothing.
    log_ = -1;
}

void LocalAIJobStore::startJob(const LocalAIJobRequest& request, std::shared_ptr<StudioStore> window,
                               dispatch::CancellationToken token, std::function<void(std::exception_ptr)> done) {
    // Refusals found here reach `done` before startJob returns; later results arrive once the lock
    // test has ended.
    try {
        if (auto conflict = exclusiveWorkConflictMessage()) {
            retryStartupChecks();
            throw StudioError(*conflict);
        }
        if (*window->isBusy || anyDocumentBusy()) throw StudioError(kLocalAIBusyMessage);
        // The request was made for a document that is no longer open, so the start ends as
        // cancelled and not as an error to show.
        if (request.documentSessionID != window->session || request.projectID != window->project->id)
            throw dispatch::Cancelled();
    } catch (...) {
        done(std::current_exception());
        return;
    }
    const int revision = configurationRevision_;
    const std::filesystem::path lockFile = options_.speechLockFile.value_or(LocalCaptionASRRunner::workerLockFile());
    const Uuid key = Uuid::random();
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    // The lock is tested in the background. The map owns the task until its completion erases it,
    // and a key of its own lets starts overlap without replacing each other.
    lockTasks_[key] = dispatch::Task<bool>::run(
        [lockFile](const dispatch::CancellationToken&) {
            LocalCaptionASRRunner::ensureNoRunningWorker(lockFile);
            return true;
        },
        [weak, key, request, window, token, revision, done](dispatch::Outcome<bool> outcome) {
            auto store = weak.lock();
            if (!store) return;
            std::exception_ptr failure;
            try {
                (void)outcome.value();
                // Everything is compared again, because the document, the configuration or the
                // caller's wish may have changed during the lock test.
                if (token.isCancelled()) throw dispatch::Cancelled();
                if (request.documentSessionID != window->session || request.projectID != window->project->id ||
                    store->configurationRevision_ != revision)
                    throw dispatch::Cancelled();
                // Recorded directly before launchWorker, which demands it.
                store->speechPreflight_ = SpeechPreflight{request.id, revision};
                try {
                    store->launchWorker(request, *window->isBusy);
                } catch (...) {
                    // launchWorker can throw before using up the preflight. A leftover would let
                    // this request start later without a new lock test, so it is removed, unless
                    // it already belongs to another request.
                    if (store->speechPreflight_ && store->speechPreflight_->request == request.id)
                        store->speechPreflight_.reset();
                    throw;
                }
                if (store->speechPreflight_ && store->speechPreflight_->request == request.id)
                    store->speechPreflight_.reset();
            } catch (...) {
                failure = std::current_exception();
            }
            store->lockTasks_.erase(key);
            done(failure);
        });
}

LocalAIJobRequest LocalAIJobStore::resumeTrainingRequest(const StudioStore& window) const {
    if (!current->has_value()) throw StudioError(kLocalAINoCheckpointMessage);
    const LocalAIJobRecord& job = **current;
    // Resuming needs a training job that is no longer active and has reported a checkpoint.
    if (job.request.operation != LocalAIOperation::train || isJobActive() || !job.status.checkpointPath)
        throw StudioError(kLocalAINoCheckpointMessage);
    try {
        const std::filesystem::path checkpoint = canonicalLocalAIPath(*job.status.checkpointPath);
        const std::filesystem::path checkpoints = canonicalLocalAIPath(job.folder / "checkpoints");
        // Both paths are resolved in the same way before they are compared. A folder such as
        // checkpoints/step-200 below the job qualifies; the checkpoints folder itself does not.
        if (!liesStrictlyInside(checkpoint, checkpoints) || !std::filesystem::is_directory(checkpoint))
            throw StudioError(kLocalAICheckpointMissingMessage);
    } catch (const std::exception&) {
        // Any standard exception, including a failed path lookup, becomes this one message.
        throw StudioError(kLocalAICheckpointMissingMessage);
    }
    // Copying keeps the training settings. The new ID is needed because launchWorker refuses an
    // existing job folder, and the project and session are those of the window now. The checkpoint
    // still lies in the old job's folder, which must therefore stay in place.
    LocalAIJobRequest next = job.request;
    next.id = Uuid::random();
    next.projectID = window.project->id;
    next.documentSessionID = window.session;
    next.resumeCheckpoint = job.status.checkpointPath;
    return next;
}

// Monitoring.

void LocalAIJobStore::refreshStatus(std::function<void()> done) {
    if (!current->has_value()) {
        if (done) done();
        return;
    }
    // The background read works on a copy, since the store belongs to the main thread.
    const LocalAIJobRecord copy = **current;
    const Uuid token = Uuid::random();
    // The newest refresh wins: if a second one begins before the first has answered, the first
    // answer is dropped even when it arrives last.
    refreshID_ = token;
    // Without a process of its own, as with a job found at start-up, the store gets no exit
    // callback, so the read is asked to check liveness too.
    const bool liveness = !processID_;
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    refreshTasks_[token] = dispatch::Task<LocalAIStartup::Update>::run(
        [copy, liveness](const dispatch::CancellationToken&) { return readStatusUpdate(copy, liveness); },
        [weak, token, copy, done](dispatch::Outcome<LocalAIStartup::Update> outcome) {
            auto store = weak.lock();
            if (!store) return;
            const bool applies = store->refreshID_ == token && store->current->has_value() &&
                                 (*store->current)->request.id == copy.request.id;
            if (applies && outcome.hasValue()) {
                store->applyStartupUpdate(outcome.value(), true);
                // Stopping also raises the poll generation, so the polling callback invoked below
                // ends without starting another pass.
                if (isFinished((*store->current)->status.state)) store->stopPolling();
            } else if (applies && outcome.hasError() && !store->processID_) {
                // With a worker of its own the store stays quiet about a failed read, since
                // handleTermination will settle the job when the process exits.
                store->notice = userFacingMessage(outcome.error(), "local AI status");
            }
            store->refreshTasks_.erase(token);
            // Called even when the answer was dropped, because polling and handleTermination
            // continue from here.
            if (done) done();
        });
}

void LocalAIJobStore::stopPolling() {
    poll_.cancel();
    pollActive_ = false;
    // Cancelling the timer does not reach a refresh that is already running; the new generation
    // makes its callback return without effect.
    ++pollGeneration_;
}

void LocalAIJobStore::startPolling() {
    // Ends an earlier loop so that two never run side by side. If the generation was 4, it becomes
    // 5 here, and callbacks that captured 4 return at once.
    stopPolling();
    pollActive_ = true;
    const std::uint64_t generation = pollGeneration_;
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    // One pass: wait, refresh, and go again while the job is unfinished. The pass is kept alive
    // by the timer and the refresh that are waiting to run it, and by nothing else.
    auto pass = std::make_shared<std::function<void()>>();
    std::weak_ptr<std::function<void()>> weakPass = pass;
    *pass = [weak, generation, weakPass] {
        auto store = weak.lock();
        auto self = weakPass.lock();
        if (!store || !self || store->pollGeneration_ != generation) return;
        store->poll_ = dispatch::MainQueue::shared()->startTimer(kPollInterval, [weak, generation, self] {
            auto store = weak.lock();
            if (!store || store->pollGeneration_ != generation) return;
            // The next wait begins after this refresh has answered, so reads do not pile up; the
            // real period is kPollInterval plus the time of the read.
            store->refreshStatus([weak, generation, self] {
                auto store = weak.lock();
                if (!store || store->pollGeneration_ != generation) return;
                if (!store->current->has_value() || isFinished((*store->current)->status.state)) {
                    store->pollActive_ = false;
                    return;
                }
                (*self)();
            });
        });
    };
    (*pass)();
}

void LocalAIJobStore::handleTermination(const Uuid& jobID, int exitStatus, std::function<void()> done) {
    // The late exit of an earlier job must not clear the process number or the log of the current
    // one.
    if (!current->has_value() || (*current)->request.id != jobID) {
        if (done) done();
        return;
    }
    stopPolling();
    // Answers from reads begun before the exit may be out of date and are dropped. The process
    // number is cleared before the final refresh, which then includes the liveness check.
    refreshID_.reset();
    processID_.reset();
    closeLog();
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    // A last read collects what the worker wrote before it ended. A job that reads completed stays
    // so whatever the exit status; one still running after exit status 9 becomes failed with "(9)"
    // in its error.
    refreshStatus([weak, jobID, exitStatus, done] {
        auto store = weak.lock();
        if (!store) return;
        if (store->current->has_value() && (*store->current)->request.id == jobID &&
            !isFinished((*store->current)->status.state)) {
            // Edits a copy of the record, unlike failLaunch, which builds a new status. The other
            // fields survive, among them checkpointPath, which resumeTrainingRequest needs.
            LocalAIJobRecord record = **store->current;
            record.status.state = LocalAIJobState::failed;
            record.status.error = "로컬 실행기가 종료되었습니다 (" + std::to_string(exitStatus) + ").";
            record.status.stage = "종료";
            store->current = record;
            try {
                writeLocalAIJSON(record.status, record.folder / "status.json");
            } catch (const std::exception&) {
            }
        }
        if (done) done();
    });
}

void LocalAIJobStore::cancel() {
    if (!isJobActive()) return;
    try {
        // An empty file asks the worker to stop; nothing here ends the process, so the job stays
        // active until its status says otherwise. The request is published after the file has been
        // written, and a failed write gives a notice instead.
        writeFileAtomically((*current)->folder / "cancel.flag", std::string_view());
        cancellationRequested = true;
    } catch (...) {
        notice = userFacingMessage(std::current_exception(), "local AI cancel");
    }
}

void LocalAIJobStore::observeWorker(LocalAIJobStore& source) {
    if (!source.current->has_value()) return;
    // From here on the source follows the job alone: this store's timer stops, and an answer still
    // on its way is ignored.
    stopPolling();
    refreshID_.reset();
    workerObservation_.clear();
    observedWorker_ = source.weak_from_this();
    const int ownRevision = configurationRevision_;
    const int sourceRevision = source.configurationRevision_;
    // Deliveries are tied to this job and folder. When the source moves on to another job, the
    // mirror keeps the last state it received.
    const LocalAIJobRecord remembered = **source.current;
    current = *source.current;
    completedJobID = *source.completedJobID;
    cancellationRequested = *source.cancellationRequested;
    std::weak_ptr<LocalAIJobStore> self = weak_from_this();
    std::weak_ptr<LocalAIJobStore> other = source.weak_from_this();
    auto deliver = [self, other, ownRevision, sourceRevision, remembered] {
        // The source sets its fields one after another. Posting delays the copy until that update
        // has run to its end, so the mirror does not take a half-changed state.
        dispatch::MainQueue::shared()->post([self, other, ownRevision, sourceRevision, remembered] {
            auto store = self.lock();
            auto source = other.lock();
            // Rejects deliveries queued for a source that this store has since stopped observing,
            // or that no longer exists.
            if (!store || !source || store->observedWorker_.lock() != source) return;
            if (store->configurationRevision_ != ownRevision || source->configurationRevision_ != sourceRevision ||
                !(*store->configuration == *source->configuration))
                return;
            const auto& record = *source->current;
            if (!record || record->request.id != remembered.request.id || record->folder != remembered.folder) return;
            store->current = record;
            store->completedJobID = *source->completedJobID;
            store->notice = *source->notice;
            store->cancellationRequested = *source->cancellationRequested;
        });
    };
    // One update of the source can trigger several deliveries. Each copies the complete state, so
    // repeats do no harm.
    workerObservation_.push_back(source.current.subscribe([deliver](const auto&) { deliver(); }));
    workerObservation_.push_back(source.completedJobID.subscribe([deliver](const auto&) { deliver(); }));
    workerObservation_.push_back(source.notice.subscribe([deliver](const auto&) { deliver(); }));
    workerObservation_.push_back(source.cancellationRequested.subscribe([deliver](const auto&) { deliver(); }));
}

std::optional<std::filesystem::path> LocalAIJobStore::jobFolderToReveal() const {
    if (!current->has_value()) return std::nullopt;
    return (*current)->folder;
}

void LocalAIJobStore::setCaptionTranscriptionProbe(std::function<bool()> probe) { captionProbe() = std::move(probe); }

// Separate passes give the reasons a fixed rank across windows: a running job in the second window
// is reported before a failed check in the first, and failed before pending or checking. No value
// means that exclusive work may start.
std::optional<std::string> LocalAIJobStore::exclusiveWorkConflictMessage() {
    if (captionProbe() && captionProbe()()) return std::string("자동 자막 작업이 끝난 뒤 실행할 수 있습니다.");
    const auto stores = liveStores();
    for (const auto& s : stores)
        if (s->isJobActive()) return std::string(kLocalAIOtherJobActiveMessage);
    for (const auto& s : stores)
        if (*s->previousJobCheck == PreviousJobCheck::failed) return std::string(kLocalAIPreviousCheckFailedMessage);
    for (const auto& s : stores)
        if (*s->previousJobCheck == PreviousJobCheck::pending || *s->previousJobCheck == PreviousJobCheck::checking)
            return std::string(kLocalAIPreviousCheckingMessage);
    return std::nullopt;
}

void LocalAIJobStore::retryStartupChecks() {
    for (const auto& s : liveStores()) {
        // A check under way, already resolved or not needed is left alone.
        if (*s->previousJobCheck != PreviousJobCheck::pending && *s->previousJobCheck != PreviousJobCheck::failed) continue;
        std::weak_ptr<LocalAIJobStore> weak = s;
        // Posting lets the caller finish first, so a check does not change states in the middle of
        // a launch that is being refused.
        dispatch::MainQueue::shared()->post([weak] {
            if (auto store = weak.lock()) store->resumePreviousJobCheck();
        });
    }
}

bool LocalAIJobStore::anyDocumentBusy() {
    for (const auto& s : liveStores())
        if (auto window = s->window_.lock())
            if (*window->isBusy || *window->exportInProgress) return true;
    return false;
}

bool LocalAIJobStore::isReadableRegularFile(const std::filesystem::path& file) {
    // The file type is tested as well because access alone would also accept a readable folder.
    return isRegularFile(file.string()) && ::access(file.c_str(), R_OK) == 0;
}

// Result import.

void LocalAIJobStore::importResult(std::shared_ptr<StudioStore> window, bool automatic, dispatch::CancellationToken token,
                                   std::function<void(dispatch::Outcome<bool>)> done) {
    using Result = dispatch::Outcome<bool>;
    if (token.isCancelled()) return done(Result::cancelled());
    if (!current->has_value() || (*current)->status.state != LocalAIJobState::completed)
        return done(Result::failure(std::make_exception_ptr(StudioError(kLocalAINoResultMessage))));
    const LocalAIJobRecord job = **current;
    // Automatic import goes only to the document that made the request; a manual one goes into
    // whichever document the window has open. Refusals here answer false, meaning nothing was
    // added, and are not errors.
    if ((automatic && (job.request.documentSessionID != window->session || job.request.projectID != window->project->id)) ||
        *window->isBusy || *importing)
        return done(Result::success(false));
    // Keeps a second import out until the completion, or the failed read below, clears it.
    importing = true;
    const Uuid originSession = window->session;
    const Uuid originProject = window->project->id;
    std::vector<std::filesystem::path> urls;
    LocalAIJobResult result;
    try {
        result = json::decode<LocalAIJobResult>(readLocalAIJSONFile(job.folder / "result.json"));
        urls = result.assetURLs(job.folder, job.request.id);
    } catch (...) {
        importing = false;
        return done(Result::failure(std::current_exception()));
    }
    // Files already in the project are not described again.
    std::vector<std::filesystem::path> fresh;
    for (const auto& url : urls) {
        bool known = false;
        // A match on either path counts as already present, so repeating an import does not list a
        // file twice.
        for (const MediaAsset& a : window->project->assets)
            known = known || a.path == url.string() || a.originalPath == url.string();
        if (!known) fresh.push_back(url);
    }
    auto loader = window->mediaAssetLoader();
    const Uuid key = Uuid::random();
    std::weak_ptr<LocalAIJobStore> weak = weak_from_this();
    importTasks_[key] = dispatch::Task<std::vector<MediaAsset>>::run(
        [fresh, loader](const dispatch::CancellationToken& cancel) {
            std::vector<MediaAsset> described;
            for (const auto& url : fresh) {
                // Cancellation is noticed between files; a file being described is finished first.
                cancel.throwIfCancelled();
                // Results are appended in the order of `fresh`, which the completion relies on
                // when it looks them up by position.
                described.push_back(loader ? loader(url.string()) : makeMediaAsset(url.string()));
            }
            return described;
        },
        [weak, key, window, token, job, urls, fresh, result, originSession, originProject, done](dispatch::Outcome<std::vector<MediaAsset>> outcome) {
            auto store = weak.lock();
            if (!store) return;
            // Both are cleared before the first return below, so no outcome leaves the store
            // marked as importing.
            store->importTasks_.erase(key);
            store->importing = false;
            // The user could switch documents, start another job or begin other work while the
            // files were being described. Adding them then would change the wrong project, so such
            // an import ends with false.
            auto mayContinue = [&] {
                return store->current->has_value() && (*store->current)->request.id == job.request.id &&
                       (*store->current)->status.state == LocalAIJobState::completed && window->session == originSession &&
                       window->project->id == originProject && !*window->isBusy;
            };
            if (token.isCancelled() || outcome.isCancelled()) return done(Result::cancelled());
            if (outcome.hasError()) return done(Result::failure(outcome.error()));
            if (!mayContinue()) return done(Result::success(false));
            const std::vector<MediaAsset>& described = outcome.value();
            std::vector<MediaAsset> added;
            for (std::size_t i = 0; i < urls.size(); ++i) {
                // The two lists can differ in length. With results a, b and c, of which b was
                // known, `fresh` holds a and c: c has index 2 in `urls` and in the result, but 1
                // in `described`.
                auto described_at = std::find(fresh.begin(), fresh.end(), urls[i]);
                if (described_at == fresh.end()) continue;  // imported before this import began
                const MediaAsset& asset = described[static_cast<std::size_t>(described_at - fresh.begin())];
                // Checked again because the project may have gained the file meanwhile; the loop
                // over `added` catches a file that the result names twice.
                bool known = false;
                for (const MediaAsset& a : window->project->assets)
                    known = known || a.path == urls[i].string() || a.originalPath == urls[i].string();
                for (const MediaAsset& a : added) known = known || a.path == asset.path;
                if (known) continue;
                // One mismatch refuses the whole import. The project is still untouched, as
                // additions are collected first and applied after the loop.
                if (asset.kind != result.assets[i].kind)
                    return done(Result::failure(std::make_exception_ptr(StudioError(kLocalAIResultKindMessage))));
                added.push_back(asset);
            }
            if (!added.empty()) {
                // Comes before the copy, so that a change made by ending the edit is part of what
                // gets applied.
                window->endEditing();
                StudioProject edited = *window->project;
                for (const MediaAsset& a : added) edited.assets.push_back(a);
                // All new assets go in as a single document edit. The selection follows it, since
                // the asset must be in the project first.
                window->applyDocumentEdit(std::move(edited));
                window->selectedAsset = added.back().id;
                window->libraryVisible = true;
                return done(Result::success(true));
            }
            // With nothing to add, the last result is selected if the project has it, so asking
            // again still leads the user to the file. The answer stays false.
            if (!urls.empty()) {
                for (const MediaAsset& a : window->project->assets)
                    if (a.path == urls.back().string() || a.originalPath == urls.back().string()) {
                        window->selectedAsset = a.id;
                        window->libraryVisible = true;
                        break;
                    }
            }
            done(Result::success(false));
        });
}

}  // namespace kavri
