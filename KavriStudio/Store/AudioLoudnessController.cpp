/*
 * Measures a clip's loudness in a background task and turns the measurement into a new clip
 * volume, committed as a project edit. Each run gets a fresh request id and a snapshot of session,
 * project and selection; its outcome is applied only if the id is still current and the store
 * still matches the snapshot. The store subscriptions cancel a run or clear a result early.
 * Calling cancelAnalysis first is what lets a new run start from a clean state.
 */
#include "Store/AudioLoudnessController.hpp"

#include <cmath>

#include "Platform/Foundation/Errors.hpp"
#include "Store/AudioAutomationEdits.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"
#include "VideoEngine/AudioLoudnessAnalysis.hpp"

namespace kavri {

AudioLoudnessController::AudioLoudnessController(StudioStore& store, Analysis analysis)
    : store_(store), analysis_(std::move(analysis)) {
    subscriptions_.push_back(store_.project.subscribe([this](const StudioProject& value) {
        if (context_ && (!(value == context_->project) || store_.session != context_->session)) cancelAnalysis();
        if (completedProject_ && !(value == *completedProject_)) clearResult();
    }));
    // A publication of the same clip keeps the run alive but still clears the last result and
    // error.
    subscriptions_.push_back(store_.selectedClip.subscribe([this](const std::optional<Uuid>& value) {
        if (context_ && value != context_->selection) cancelAnalysis();
        clearResult();
    }));
    subscriptions_.push_back(store_.showingHome.subscribe([this](bool home) {
        if (!home) return;
        cancelAnalysis();
        clearResult();
    }));
    subscriptions_.push_back(store_.isBusy.subscribe([this](bool busy) {
        if (busy) cancelAnalysis();
    }));
}

AudioLoudnessController::~AudioLoudnessController() {
    // Goes first, so that no store change can call back into a controller being torn down.
    subscriptions_.clear();
    task_.cancel();
    deadline_.cancel();
}

void AudioLoudnessController::cancelAnalysis() {
    // With the id gone, an outcome still delivered after the cancel fails the comparison at the
    // top of finish.
    request_.reset();
    context_.reset();
    task_.cancel();
    task_ = {};
    deadline_.cancel();
    if (*isAnalyzing) isAnalyzing = false;
    if (*progress != 0) progress = 0.0;
}

void AudioLoudnessController::clearResult() {
    completedProject_.reset();
    if (*result) result = std::nullopt;
    if (*error) error = std::nullopt;
}

void AudioLoudnessController::analyzeLoudness(const AudioLoudnessTarget& target) {
    // These early returns come before the cancel below, so a refused call leaves a running
    // analysis and the last result alone.
    if (*store_.isBusy || *store_.showingHome || !usesTimeline(store_.project->workspace)) return;
    const std::optional<TimelineClip> clip = store_.audioTargetClip();
    if (!clip) return;
    cancelAnalysis();
    clearResult();
    try {
        target.validate();
    } catch (const StudioError& failure) {
        error = std::string(failure.what());
        return;
    }
    // The negated comparison also rejects a NaN volume; a clip without an isEnabled value counts
    // as enabled.
    if (!(clip->volume > 0) || !clip->isEnabled.value_or(true) ||
        !store_.project->isTrackEnabled(TimelineMediaRole::audio, clip->track)) {
        error = std::string(kLoudnessMutedMessage);
        return;
    }
    // Must precede the snapshot: a project change made after it would differ from context_ and
    // cancel the run.
    store_.endEditing();
    const Uuid request = Uuid::random();
    request_ = request;
    context_ = Context{store_.session, *store_.project, *store_.selectedClip};
    isAnalyzing = true;

    std::weak_ptr<AudioLoudnessController*> life = life_;
    deadline_ = startAnalysisDeadline(life, request, kTimeLimit);
    std::function<void(double)> report = analysisProgressReporter(life, request);
    Analysis analysis = analysis_;
    if (!analysis) {
        analysis = [](const StudioProject& p, const Uuid& id, const std::function<void(double)>& progress,
                      const dispatch::CancellationToken& token) {
            return videoengine::measureClipLoudness(p, id, progress, token,
                                                    videoengine::AudioEffectsCache::application());
        };
    }
    // The measurement works on copies, because the store can change while it runs.
    const StudioProject project = *store_.project;
    const TimelineClip captured = *clip;
    task_ = dispatch::Task<AudioLoudnessMeasurement>::run(
        [analysis, project, id = captured.id, report](const dispatch::CancellationToken& token) {
            return analysis(project, id, report, token);
        },
        [this, request, captured, target](dispatch::Outcome<AudioLoudnessMeasurement> outcome) {
            finish(request, captured, target, std::move(outcome));
        });
}

void AudioLoudnessController::finish(const Uuid& request, const TimelineClip& clip, const AudioLoudnessTarget& target,
                                     dispatch::Outcome<AudioLoudnessMeasurement> outcome) {
    if (request_ != request) return;
    std::optional<AudioLoudnessMatch> match;
    std::exception_ptr failure;
    if (outcome.isCancelled()) {
        cancelAnalysis();
        return;
    }
    try {
        // Whatever is thrown while reading the outcome or computing the match becomes the error
        // text below.
        match = AudioLoudnessMatch::make(outcome.value(), clip.volume, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        cancelAnalysis();
        error = userFacingMessage(failure, "loudness");
        return;
    }
    const std::optional<TimelineClip> target_ = store_.audioTargetClip();
    const bool stale = *store_.isBusy || *store_.showingHome || store_.session != context_->session ||
                       !(*store_.project == context_->project) || *store_.selectedClip != context_->selection ||
                       !target_ || target_->id != clip.id;
    if (stale) {
        cancelAnalysis();
        return;
    }
    // Dropped before the commit, or the project subscription would take this run's own edit for a
    // foreign change and cancel it.
    request_.reset();
    context_.reset();
    deadline_.cancel();
    // A clip already at the matched volume gets no edit: 0.8 against 0.8 commits nothing, 0.8
    // against 1.0 does.
    if (std::fabs(match->volume - clip.volume) > 1e-10) {
        StudioProject edited = *store_.project;
        if (const auto index = indexOfID(edited.clips, clip.id)) {
            edited.clips.mutableAt(*index).volume = match->volume;
            commitAudioProjectEdit(store_, std::move(edited));
        }
    }
    result = match;
    // Taken after the commit so that it holds the new volume; the next differing project clears
    // the result.
    completedProject_ = *store_.project;
    task_ = {};
    isAnalyzing = false;
    progress = 1.0;
}

}  // namespace kavri
