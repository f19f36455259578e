// The scopes' reader of preview pictures: one waiting frame, one analysis at a time off the main
// thread, results of an older scope generation dropped.

#include "Store/StudioStore.hpp"

namespace kavri {

// Photos are always measured as rec709. On a timeline the effective colour settings decide, and
// anything other than hlg or pq ends up as rec709 too.
ScopeSignal scopeSignalForProject(const StudioProject& project) {
    if (!usesTimeline(project.workspace)) return ScopeSignal::rec709;
    switch (effectiveColorSettings(project.colorSettings).videoColorMode) {
        case VideoColorMode::hlg: return ScopeSignal::hlg2020;
        case VideoColorMode::pq: return ScopeSignal::pq2020;
        case VideoColorMode::rec709: break;
    }
    return ScopeSignal::rec709;
}

void StudioStore::submitScopeFrame(const imaging::Image& picture, ScopeSignal signal) {
    if (!*scopesVisible || *showingHome) return;
    // Replaces a frame still waiting. If A is being analysed and B and then C arrive, B is never
    // looked at.
    pendingScopeFrame = picture;
    pendingScopeSignal_ = signal;
    // Stamped on arrival, so a frame that waits through a later refresh cannot pass for one of the
    // new generation.
    pendingScopeGeneration_ = scopeGeneration_;
    hasPendingScope_ = true;
    startNextScopeAnalysis();
}

void StudioStore::startNextScopeAnalysis() {
    // Called both on a new frame and at the end of each analysis; with one running or none waiting
    // it does nothing.
    if (scopeRunning_ || !hasPendingScope_ || !pendingScopeFrame) return;
    // Copied out before the slot is emptied, which lets the next frame wait while this one is
    // analysed.
    imaging::Image picture = *pendingScopeFrame;
    const ScopeSignal signal = pendingScopeSignal_;
    const int generation = pendingScopeGeneration_;
    pendingScopeFrame.reset();
    hasPendingScope_ = false;
    scopeRunning_ = true;
    // The worker holds the services itself and does not reach through the store for them.
    std::shared_ptr<StoreEditorServices> editor = services_.editor;
    // The task's handle is the store's: when the store goes, the completion never runs.
    scopeTask_ = dispatch::Task<std::shared_ptr<const VideoScopeSnapshot>>::run(
        [editor, picture, signal](const dispatch::CancellationToken&) { return editor->analyzeScopeFrame(picture, signal); },
        [this, generation](dispatch::Outcome<std::shared_ptr<const VideoScopeSnapshot>> outcome) {
            finishScopeAnalysis(generation, std::move(outcome));
        });
}

void StudioStore::finishScopeAnalysis(int generation, dispatch::Outcome<std::shared_ptr<const VideoScopeSnapshot>> outcome) {
    // Comes before the staleness check: a dropped result must free the slot too, or no further
    // frame would ever be analysed.
    scopeRunning_ = false;
    if (generation == scopeGeneration_ && *scopesVisible && !*showingHome) {
        if (outcome.hasValue()) {
            scopeSnapshot = outcome.value();
            if (scopeError->has_value()) scopeError = std::nullopt;
        } else if (outcome.hasError()) {
            // A failure removes the old scopes, so they do not stand beside the message. A
            // cancelled analysis changes neither.
            scopeSnapshot = nullptr;
            scopeError = userFacingMessage(outcome.error(), "scopes");
        }
    }
    // Runs after dropped results as well, since the frame now waiting may belong to the current
    // generation.
    startNextScopeAnalysis();
}

}  // namespace kavri
