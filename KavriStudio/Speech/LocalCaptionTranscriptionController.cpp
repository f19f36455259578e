/*
 * Carries an automatic caption job from the user's options to cues on the timeline, and looks
 * after the checked configuration that such a job needs. A start freezes the selection and takes a
 * slot shared by the whole process; then the document is made ready, the selection is frozen
 * again, the transcription runs as a task, and its cues go to the store. Jobs end in finishJob,
 * which frees the slot and clears the state. Callbacks may arrive after the controller is gone or
 * has moved on, so they test alive_ first, and the job's steps compare identifiers.
 */
#include "Speech/LocalCaptionTranscriptionController.hpp"

#include <cstdio>

#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

namespace {

// One slot serves every controller in the process. It is cleared after comparing identifiers, so a
// late callback of an old job cannot free the slot of a newer one.
std::optional<Uuid>& activeRequestID() {
    static std::optional<Uuid> slot;
    return slot;
}

std::string messageOf(const std::exception_ptr& failure) { return userFacingMessage(failure, "자동 자막"); }

}  // namespace

// The time is given to one decimal, so 754.26 reads "754.3".
std::string speechCutTranscriptNotice(int count, double timelineEnd) {
    char end[32];
    std::snprintf(end, sizeof end, "%.1f", timelineEnd);
    return "음성이 길어 앞부분의 자막 " + std::to_string(count) + "개만 만들었습니다. 타임라인 " + end +
           "초 이후의 음성에는 자막이 없습니다. 그 뒤는 클립을 나눠 다시 만드세요.";
}

// One accepted start: its identifier, what it was started with, and its cancellation.
struct LocalCaptionTranscriptionController::Job {
    Uuid id;
    // Frozen at the start and replaced by a second freeze once the document is ready; later steps
    // compare the store with the second.
    LocalCaptionASRSelection selection;
    LocalCaptionASROptions options;
    LocalCaptionASRConfiguration configuration;
    CaptionStyle style;
    // Covers the time before the transcription task exists, while the document is still being made
    // ready.
    dispatch::CancellationSource cancellation;
    // Stays default-constructed until transcribeJob assigns it, though cancelTranscription may
    // already call cancel on it.
    dispatch::Task<LocalCaptionASRResult> transcription;
};

std::optional<std::string> LocalCaptionTranscriptionController::busyMessage() {
    if (!activeRequestID()) return std::nullopt;
    return std::string(kSpeechBusyMessage);
}

void LocalCaptionTranscriptionController::installExclusiveWorkProbe() {
    // The probe captures nothing and reads the shared slot, so it stays valid after this
    // controller is gone.
    LocalAIJobStore::setCaptionTranscriptionProbe([] { return activeRequestID().has_value(); });
}

// Options left empty fall back to the standard services. The stored configuration is restored
// before the store is looked up, so it is there even when the store is already gone; in that case
// nothing is subscribed.
LocalCaptionTranscriptionController::LocalCaptionTranscriptionController(std::weak_ptr<StudioStore> store, Options options)
    : store_(std::move(store)),
      defaults_(options.defaults ? options.defaults : &UserDefaults::standard()),
      transcribe_(options.transcribe),
      configurationCheck_(options.configurationCheck ? options.configurationCheck : &LocalCaptionConfigurationCheck::shared()),
      configurationTimeout_(options.configurationTimeout),
      inspectConfiguration_(options.inspectConfiguration) {
    installExclusiveWorkProbe();
    if (!transcribe_)
        transcribe_ = [](const LocalCaptionASRRunner::Request& request, const LocalCaptionASRRunner::Stage& stage,
                         const dispatch::CancellationToken& token) { return LocalCaptionASRRunner::transcribe(request, stage, token); };
    if (!inspectConfiguration_)
        inspectConfiguration_ = [](const std::string& python, const std::string& model) {
            return LocalCaptionASRConfiguration::verified(python, model);
        };

    // A stored value that is too large or does not decode is passed over, and the configuration
    // keeps its default.
    if (const std::optional<Json> stored = defaults_->value(kConfigurationKey);
        stored && stored->dump().size() <= kConfigurationByteLimit) {
        try {
            configuration.setQuietly(json::decode<LocalCaptionASRConfiguration>(*stored));
        } catch (const JsonDecodingError&) {
        }
    }

    auto strong = store_.lock();
    if (!strong) return;
    // The callbacks below hold a raw pointer to this controller; the weak alive_ tells them
    // whether it may still be used.
    std::weak_ptr<bool> alive = alive_;
    subscriptions_.push_back(strong->project.subscribe([this, alive](const StudioProject& project) {
        if (alive.lock()) projectChanged(project);
    }));
    subscriptions_.push_back(strong->selectedClip.subscribe([this, alive](const std::optional<Uuid>& clip) {
        if (alive.lock()) selectedClipChanged(clip);
    }));
    subscriptions_.push_back(strong->showingHome.subscribe([this, alive](bool home) {
        if (!alive.lock() || !home) return;
        cancelTranscription();
        cancelConfigurationCheck();
    }));
    // The store becoming busy stops a transcription but leaves a configuration check running,
    // unlike the return to the home screen above.
    subscriptions_.push_back(strong->isBusy.subscribe([this, alive](bool busy) {
        if (alive.lock() && busy) cancelTranscription();
    }));
}

LocalCaptionTranscriptionController::~LocalCaptionTranscriptionController() {
    // alive_ goes first: cancelling the check answers its callback inside the call, and that
    // callback must find the controller gone before it touches a member.
    alive_.reset();
    subscriptions_.clear();
    if (settingsTask_) configurationCheck_->cancel(*settingsTask_);
    if (task_) {
        task_->cancellation.cancel();
        task_->transcription.cancel();
        // The slot is freed here because the job's later callbacks may come long after; they
        // compare identifiers and so do no harm to a job started since.
        if (activeRequestID() == task_->id) activeRequestID().reset();
    }
}

void LocalCaptionTranscriptionController::checkConfiguration(const std::string& pythonPath, const std::string& modelPath) {
    if (*isRunning) return;
    auto store = store_.lock();
    if (!store) return;
    // The earlier check's callback runs inside this call while its revision is still current, so
    // it may clear the checking state. The new state therefore has to be set after it.
    if (settingsTask_) configurationCheck_->cancel(*settingsTask_);
    settingsRevision_ = Uuid::random();
    const Uuid revision = settingsRevision_;
    const Uuid session = store->session;
    settingsSession_ = session;
    isCheckingConfiguration = true;
    error = std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    // The callback comes on a later turn of the main queue, so this assignment cannot overwrite
    // the reset made inside it.
    settingsTask_ = configurationCheck_->inspect(
        pythonPath, modelPath, configurationTimeout_, inspectConfiguration_,
        [this, alive, revision, session](dispatch::Outcome<LocalCaptionASRConfiguration> outcome) {
            // An answer counts only for the newest check and for the document session it was
            // started in; others are dropped without touching the state.
            if (!alive.lock() || settingsRevision_ != revision) return;
            auto current = store_.lock();
            if (!current || current->session != session) return;
            settingsTask_.reset();
            std::exception_ptr failure;
            if (outcome.hasValue()) {
                try {
                    // Saved before it is published: if saving throws, the configuration in use
                    // stays the old one and the failure is shown.
                    defaults_->setValue(kConfigurationKey, json::encode(outcome.value()));
                    isCheckingConfiguration = false;
                    settingsSession_.reset();
                    configuration = outcome.value();
                    return;
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            isCheckingConfiguration = false;
            settingsSession_.reset();
            if (outcome.hasError()) failure = outcome.error();
            // An outcome with neither a value nor an error leaves failure null, and no message
            // appears.
            if (failure) error = messageOf(failure);
        });
}

void LocalCaptionTranscriptionController::cancelConfigurationCheck() {
    // The revision changes before the cancellation, so the callback that runs inside cancel is
    // ignored and the state is cleared here instead.
    settingsRevision_ = Uuid::random();
    settingsSession_.reset();
    if (settingsTask_) configurationCheck_->cancel(*settingsTask_);
    settingsTask_.reset();
    isCheckingConfiguration = false;
}

void LocalCaptionTranscriptionController::startTranscription(const LocalCaptionASROptions& options, const CaptionStyle& style) {
    if (*isRunning || *isCheckingConfiguration) return;
    auto store = store_.lock();
    if (!store) return;
    // The previous outcome is cleared before the refusals below, so that a refusal does not stand
    // beside an old count or notice.
    error = std::nullopt;
    completedCount = std::nullopt;
    notice = std::nullopt;
    if (auto busy = busyMessage()) return error.set(*busy);
    if (auto conflict = LocalAIJobStore::exclusiveWorkConflictMessage()) return error.set(*conflict);
    if (LocalAIJobStore::anyDocumentBusy() || *store->exportInProgress) return error.set(kSpeechOtherWorkMessage);
    // Editing is ended before the selection is frozen, so the freeze reads the store as it is
    // afterwards.
    store->endEditing();
    std::optional<LocalCaptionASRSelection> selection;
    try {
        selection = LocalCaptionASRSelection::freeze(*store, options.language, options.maximumMinutes);
    } catch (...) {
        return error.set(messageOf(std::current_exception()));
    }
    // Without a trust record there is no verified environment to run in.
    if (!configuration->trust) return error.set(kSpeechNoConfigurationMessage);

    auto job = std::make_shared<Job>();
    job->id = Uuid::random();
    job->selection = *selection;
    job->options = options;
    job->configuration = *configuration;
    job->style = style;
    requestID_ = job->id;
    // From here on the slot is taken, and each way out has to pass through finishJob or release it
    // by identifier.
    activeRequestID() = job->id;
    isRunning = true;
    isCancelling = false;
    stage = "프로젝트 준비";
    // While the document is being made ready, projectChanged watches just these values; context_
    // takes over after the second freeze.
    preparing_ = Preparing{selection->session, selection->clipID, selection->clip(), selection->project.workspace};
    task_ = job;
    std::weak_ptr<bool> alive = alive_;
    // The work begins on a later turn, so this call returns with the running state already set. If
    // the controller is gone by then, the slot is still released.
    dispatch::MainQueue::shared()->post([this, alive, job] {
        if (alive.lock()) runJob(job);
        else if (activeRequestID() == job->id) activeRequestID().reset();
    });
}

// False once finishJob has cleared requestID_ or a newer job has replaced it, so late steps leave
// the current state alone.
bool LocalCaptionTranscriptionController::ownsJob(const Job& job) const { return requestID_ == job.id; }

void LocalCaptionTranscriptionController::runJob(std::shared_ptr<Job> job) {
    auto store = store_.lock();
    if (!store) return failJob(job, std::make_exception_ptr(dispatch::Cancelled()));
    // Continues once the document is ready, or at once when the store has no managed storage. By
    // then the user may have cancelled, switched documents or picked another clip, so all of this
    // is tested again.
    auto afterSave = [this, job, alive = std::weak_ptr<bool>(alive_)](bool ready) {
        if (!alive.lock()) {
            if (activeRequestID() == job->id) activeRequestID().reset();
            return;
        }
        auto store = store_.lock();
        if (!store) return failJob(job, std::make_exception_ptr(dispatch::Cancelled()));
        if (!ready)
            return failJob(job, std::make_exception_ptr(StudioError(store->error->value_or(kSpeechSaveFirstMessage))));
        if (job->cancellation.isCancelled() || !ownsJob(*job) || store->session != job->selection.session ||
            *store->selectedClip != std::optional<Uuid>(job->selection.clipID))
            return failJob(job, std::make_exception_ptr(dispatch::Cancelled()));
        try {
            // Making the document ready may have changed the project, and the job must compare
            // against the project as it now stands.
            job->selection = LocalCaptionASRSelection::freeze(*store, job->options.language, job->options.maximumMinutes);
        } catch (...) {
            return failJob(job, std::current_exception());
        }
        // context_ is set before preparing_ is cleared, and from now on projectChanged compares
        // the whole project.
        context_ = job->selection;
        preparing_.reset();
        transcribeJob(job);
    };
    if (store->managedStorage) store->confirmReadyToLeaveDocument(afterSave);
    else afterSave(true);
}

void LocalCaptionTranscriptionController::transcribeJob(std::shared_ptr<Job> job) {
    const TimelineClip clip = job->selection.clip();
    const MediaAsset* asset = job->selection.project.asset(clip.assetID);
    LocalCaptionASRRunner::Request request{job->configuration, *asset, clip, job->options};
    std::weak_ptr<bool> alive = alive_;
    auto main = dispatch::MainQueue::shared();
    // Reports are posted to the main queue. One that arrives after the job has ended or while it
    // is stopping is dropped, so it cannot replace "중지 중".
    LocalCaptionASRRunner::Stage report = [this, alive, main, id = job->id](const std::string& text) {
        main->post([this, alive, id, text] {
            if (alive.lock() && requestID_ == id && !*isCancelling) stage = text;
        });
    };
    // A local copy is captured, so the task does not reach into the controller, which may be
    // destroyed while it runs.
    Transcribe transcribe = transcribe_;
    job->transcription = dispatch::Task<LocalCaptionASRResult>::run(
        [transcribe, request, report](const dispatch::CancellationToken& token) { return transcribe(request, report, token); },
        [this, alive, job](dispatch::Outcome<LocalCaptionASRResult> outcome) {
            if (!alive.lock()) {
                if (activeRequestID() == job->id) activeRequestID().reset();
                return;
            }
            // A cancellation wins even over a result that arrived in time, so nothing is applied
            // after the user has stopped the job.
            if (outcome.isCancelled() || job->cancellation.isCancelled())
                return failJob(job, std::make_exception_ptr(dispatch::Cancelled()));
            if (outcome.hasError()) return failJob(job, outcome.error());
            applyResult(job, outcome.value());
        });
}

void LocalCaptionTranscriptionController::applyResult(std::shared_ptr<Job> job, const LocalCaptionASRResult& result) {
    auto store = store_.lock();
    // The cues belong to the frozen clip and project; if either no longer matches the store, the
    // result is dropped as a cancellation.
    if (!store || !ownsJob(*job) || !job->selection.isCurrent(*store))
        return failJob(job, std::make_exception_ptr(dispatch::Cancelled()));
    std::vector<SubtitleCue> cues;
    try {
        cues = result.subtitleCues(job->selection.clip());
    } catch (...) {
        return failJob(job, std::current_exception());
    }
    // No recognized speech is a completed job with a count of 0, not an error. Leaving here also
    // means cues.back() below has an element to read.
    if (cues.empty()) {
        stage = "인식된 음성 없음";
        completedCount = 0;
        return finishJob(job->id);
    }
    stage = "자막 적용";
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<StudioStore> weakStore = store_;
    // Handed to the store with the cues, so the store can ask whether the job still stands; a
    // request to stop makes it false.
    auto isCurrent = [this, alive, weakStore, job] {
        auto current = weakStore.lock();
        return alive.lock() && current && ownsJob(*job) && !*isCancelling && job->selection.isCurrent(*current);
    };
    const bool cut = result.truncated;
    const double lastEnd = cues.back().end;
    store->applyCaptionMedia(cues, job->style, std::nullopt, isCurrent,
                             [this, alive, job, cut, lastEnd](dispatch::Outcome<std::vector<Uuid>> outcome) {
                                 if (!alive.lock()) {
                                     if (activeRequestID() == job->id) activeRequestID().reset();
                                     return;
                                 }
                                 if (!outcome.hasValue()) {
                                     return failJob(job, outcome.isCancelled()
                                                             ? std::make_exception_ptr(dispatch::Cancelled())
                                                             : outcome.error());
                                 }
                                 const int count = int(outcome.value().size());
                                 // The count and notice are set before finishJob, which clears
                                 // requestID_ and would make this test fail.
                                 if (ownsJob(*job)) {
                                     completedCount = count;
                                     stage = "자막 " + std::to_string(count) + "개 생성";
                                     if (cut) notice = speechCutTranscriptNotice(count, lastEnd);
                                 }
                                 finishJob(job->id);
                             });
}

// Rethrows the stored exception to sort it: a cancellation shows "취소됨" and no error, anything else
// clears the stage and shows its message. A job that is no longer the current one changes no
// display, but still goes on to finishJob.
void LocalCaptionTranscriptionController::failJob(const std::shared_ptr<Job>& job, const std::exception_ptr& failure) {
    if (ownsJob(*job)) {
        bool cancelled = false;
        try {
            std::rethrow_exception(failure);
        } catch (const dispatch::Cancelled&) {
            cancelled = true;
        } catch (...) {
        }
        stage = cancelled ? "취소됨" : "";
        if (!cancelled) error = messageOf(failure);
    }
    finishJob(job->id);
}

void LocalCaptionTranscriptionController::finishJob(const Uuid& id) {
    // Freed by identifier before the ownership test, so a job that has been replaced still gives
    // back a slot it holds.
    if (activeRequestID() == id) activeRequestID().reset();
    if (requestID_ != id) return;
    requestID_.reset();
    context_.reset();
    preparing_.reset();
    task_.reset();
    isCancelling = false;
    // Comes last, so whoever reacts to the end of the run finds the slot free and the job's state
    // cleared.
    isRunning = false;
}

// Only asks for the stop. isRunning and the slot stay set until the job's own callback reaches
// finishJob, so a new start is refused until then.
void LocalCaptionTranscriptionController::cancelTranscription() {
    if (!*isRunning) return;
    isCancelling = true;
    stage = "중지 중";
    if (task_) {
        // The first call reaches a job still being prepared, the second one whose transcription is
        // running.
        task_->cancellation.cancel();
        task_->transcription.cancel();
    }
}

void LocalCaptionTranscriptionController::projectChanged(const StudioProject& project) {
    auto store = store_.lock();
    if (!store) return;
    // A check started in another document session is given up, even when no transcription is
    // running.
    if (settingsSession_ && *settingsSession_ != store->session) cancelConfigurationCheck();
    if (preparing_) {
        const TimelineClip* clip = nullptr;
        for (const TimelineClip& candidate : project.clips)
            if (candidate.id == preparing_->selection) clip = &candidate;
        // During preparation other edits to the project pass; a change of session or workspace, or
        // a clip that was altered or removed, stops the job.
        if (store->session != preparing_->session || project.workspace != preparing_->workspace || !clip ||
            !(*clip == preparing_->clip))
            cancelTranscription();
    } else if (context_) {
        // Once the selection is frozen for good, a difference anywhere in the project stops the
        // job.
        if (!(project == context_->project) || store->session != context_->session) cancelTranscription();
    }
}

void LocalCaptionTranscriptionController::selectedClipChanged(const std::optional<Uuid>& clip) {
    std::optional<Uuid> jobClip;
    if (context_) jobClip = context_->clipID;
    else if (preparing_) jobClip = preparing_->selection;
    // Clearing the selection counts as a change too, since an empty value differs from the job's
    // clip. With no job there is nothing to compare.
    if (jobClip && clip != jobClip) cancelTranscription();
}

}  // namespace kavri
