/*
 * Takes a ducking analysis from the main thread to a worker and back into the project.
 * analyzeDucking stores a fresh id in request_ and a snapshot in context_, and finish compares
 * both with the present state before it commits the curve. The two are set and cleared together,
 * so a matching id means that the context exists. The deadline, the store subscriptions and failed
 * runs all end through cancelAnalysis.
 */
#include "Store/AudioAutomationController.hpp"

#include "Platform/Foundation/Errors.hpp"
#include "Store/AudioAutomationEdits.hpp"
#include "Store/AudioLoudnessController.hpp"
#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"

namespace kavri {

using videoengine::DialogueDuckingAnalyzer;

AudioAutomationController::AudioAutomationController(StudioStore& store, Analysis analysis)
    : store_(store), analysis_(std::move(analysis)) {
    subscriptions_.push_back(store_.project.subscribe([this](const StudioProject& value) {
        // Without a context no run is waiting for a result, so project changes pass unnoticed,
        // including the one finish commits.
        if (context_ && (!(value == context_->project) || store_.session != context_->session)) cancelAnalysis();
    }));
    subscriptions_.push_back(store_.showingHome.subscribe([this](bool home) {
        if (home) cancelAnalysis();
    }));
    subscriptions_.push_back(store_.selectedClip.subscribe([this](const std::optional<Uuid>& value) {
        if (context_ && value != context_->selection) cancelAnalysis();
    }));
}

AudioAutomationController::~AudioAutomationController() {
    subscriptions_.clear();
    worker_.cancel();
    deadline_.cancel();
}

void AudioAutomationController::cancelAnalysis() {
    // With the id gone, an outcome, progress report or deadline still queued for the old run no
    // longer matches and is ignored. The error text is left alone, so callers can set it after
    // cancelling.
    request_.reset();
    context_.reset();
    worker_.cancel();
    worker_ = {};
    deadline_.cancel();
    if (*isAnalyzing) isAnalyzing = false;
    if (*progress != 0) progress = 0.0;
}

void AudioAutomationController::analyzeDucking(const Uuid& targetClipID, const std::set<Uuid>& dialogue,
                                               const DialogueDuckingSettings& settings) {
    // These checks come before cancelAnalysis, so a refused request leaves a running analysis
    // untouched.
    if (*store_.isBusy || !usesTimeline(store_.project->workspace)) return;
    const std::optional<TimelineClip> target = store_.audioTargetClip();
    if (!target || target->id != targetClipID) return;
    cancelAnalysis();
    if (*error) error = std::nullopt;
    const Uuid request = Uuid::random();
    request_ = request;
    context_ = Context{store_.session, *store_.project, *store_.selectedClip};
    isAnalyzing = true;

    std::weak_ptr<AudioAutomationController*> life = life_;
    deadline_ = startAnalysisDeadline(life, request, kTimeLimit);
    std::function<void(double)> report = analysisProgressReporter(life, request);
    Analysis analysis = analysis_;
    if (!analysis) {
        analysis = [](const StudioProject& p, const Uuid& target, const std::set<Uuid>& dialogue,
                      const DialogueDuckingSettings& s, const std::function<void(double)>& progress,
                      const dispatch::CancellationToken& token) {
            return DialogueDuckingAnalyzer::analyze(p, target, dialogue, s, progress, token,
                                                    videoengine::AudioEffectsCache::application());
        };
    }
    // The worker gets its own copies of the project and the arguments and never reads the store.
    const StudioProject project = *store_.project;
    worker_ = dispatch::Task<DialogueDuckingAnalyzer::Result>::run(
        [analysis, project, targetClipID, dialogue, settings, report](const dispatch::CancellationToken& token) {
            return analysis(project, targetClipID, dialogue, settings, report, token);
        },
        [this, request, targetClipID](dispatch::Outcome<DialogueDuckingAnalyzer::Result> outcome) {
            finish(request, targetClipID, std::move(outcome));
        });
}

void AudioAutomationController::finish(const Uuid& request, const Uuid& targetID,
                                       dispatch::Outcome<DialogueDuckingAnalyzer::Result> outcome) {
    if (request_ != request) return;
    if (outcome.isCancelled()) {
        cancelAnalysis();
        return;
    }
    if (outcome.hasError()) {
        std::exception_ptr failure;
        try {
            // value() rethrows the stored failure, which is how it becomes an exception_ptr for
            // the message.
            outcome.value();
        } catch (...) {
            failure = std::current_exception();
        }
        cancelAnalysis();
        error = userFacingMessage(failure, "ducking");
        return;
    }
    const std::optional<TimelineClip> target = store_.audioTargetClip();
    // The subscriptions do not watch isBusy, so a store that became busy during the run is noticed
    // only here.
    const bool stale = store_.session != context_->session || !(*store_.project == context_->project) ||
                       *store_.selectedClip != context_->selection || !target || target->id != targetID ||
                       *store_.showingHome || *store_.isBusy;
    if (stale) {
        cancelAnalysis();
        return;
    }
    // Must precede the commit: the edit changes the project, and with a context still set the
    // subscription would take that for an outside change and cancel this run.
    request_.reset();
    context_.reset();
    deadline_.cancel();
    StudioProject edited = *store_.project;
    if (const auto index = indexOfID(edited.clips, targetID)) {
        TimelineClip& clip = edited.clips.mutableAt(*index);
        // Starting from the clip's existing automation replaces only the ducking curve and the
        // switch; a clip without any starts from the defaults.
        ClipAudioAutomation automation = clip.audioAutomation.value_or(ClipAudioAutomation{});
        automation.ducking = outcome.value().curve;
        automation.isEnabled = true;
        clip.audioAutomation = automation;
        commitAudioProjectEdit(store_, std::move(edited));
    }
    worker_ = {};
    isAnalyzing = false;
    // Progress stays at 1 until the next cancelAnalysis, which also runs at the start of a new
    // analysis, sets it back to 0.
    progress = 1.0;
}

}  // namespace kavri
