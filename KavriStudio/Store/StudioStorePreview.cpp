// The one dispatcher of preview work: builds a request from the current state and hands it to
// the photo renderer or the video scheduler, making older work stale.

#include <algorithm>

#include "Store/StoreImageServices.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/VideoPreviewLayout.hpp"

namespace kavri {
namespace {

// For a failure that carries no message of ours.
constexpr const char* kVideoPreviewFailedMessage = "타임라인 미리보기를 준비할 수 없습니다.";

}  // namespace

// Gathers what besides the project's content decides the photo picture. presentPhotoPreview builds
// a fresh one and compares it with the request's, so a result is dropped once the session, layer,
// mask overlay or zoom mode has moved on. State that should make running work stale belongs in
// here.
PhotoPreviewContext StudioStore::currentPhotoPreviewContext() const {
    return PhotoPreviewContext{
        session,
        project->id,
        project->workspace,
        *selectedLayer,
        *compareOriginal,
        *showMaskOverlay ? *selectedMask : std::nullopt,
        services_.editor->colorPreviewRequest(*this),
        project->colorSettings,
        isPhotoCropActive(),
        services_.editor->frequencyPreviewRequest(*this),
        *photoActualPixels,
    };
}

// Holds no layer, mask or tool state, so changing one of those does not cancel video preparation.
// The timeline's structure is not part of it either; acceptsVideoPreview compares that separately.
VideoPreviewContext StudioStore::currentVideoPreviewContext() const {
    return VideoPreviewContext{session, project->id, project->workspace, *compareOriginal, project->colorSettings};
}

void StudioStore::refreshPreview() {
    // Rises on each call, even when nothing gets rendered. If it goes from 7 to 8, a result
    // carrying 7 is from then on accepted only while a gesture is open.
    int requestRevision = ++previewRevision_;
    PhotoPreviewContext context = currentPhotoPreviewContext();
    // During a gesture on an unchanged photo, scope frames already waiting keep their generation.
    if (!(editing && lastPhotoScopeContext_ && *lastPhotoScopeContext_ == context)) {
        // An analysis already running carries the old number, so finishScopeAnalysis drops its
        // result. The frame still waiting is thrown away here.
        ++scopeGeneration_;
        hasPendingScope_ = false;
        pendingScopeFrame.reset();
    }
    lastPhotoScopeContext_ = context;

    // With the home screen up nothing is submitted, so no later callback could be relied on to end
    // the rendering state; it is cleared here.
    if (*showingHome) {
        services_.photoPreviewRenderer->cancel();
        cancelVideoScheduler();
        isRendering = false;
        return;
    }
    StudioProject renderable = renderableProject(true);
    bool original = *compareOriginal;
    // The workspace picks the path, and each path first silences the other renderer, so the photo
    // and video sides never both work for one store state.
    if (usesTimeline(renderable.workspace)) {
        refreshVideo(renderable, original, requestRevision);
    } else {
        refreshPhoto(renderable, original, requestRevision);
    }
}

// Forgetting the last context makes the next refreshVideo see its context as new, whatever it is,
// and start from a cancelled scheduler.
void StudioStore::cancelVideoScheduler() {
    services_.videoPreviewScheduler->cancel();
    services_.videoPreviewScheduler->resetPausedFramePresentation();
    isVideoLayoutPending = false;
    lastVideoContext_.reset();
}

void StudioStore::refreshVideo(const StudioProject& renderable, bool original, int requestRevision) {
    services_.photoPreviewRenderer->cancel();
    // An empty timeline submits no request, so the player, the scopes and the rendering flag have
    // to be cleared by hand.
    if (renderable.clips.empty()) {
        cancelVideoScheduler();
        services_.videoPreviewScheduler->clearPlayer();
        clearScopeResults();
        isRendering = false;
        return;
    }
    VideoPreviewContext context = currentVideoPreviewContext();
    // A new context makes preparation in flight stale; a content edit only replaces the pending one.
    if (!lastVideoContext_ || *lastVideoContext_ != context) {
        services_.videoPreviewScheduler->cancel();
        lastVideoContext_ = context;
    }
    // Works on its own copy, because the comparison below strips the look and neither the caller's
    // project nor the stored one may lose it.
    StudioProject shown = renderable;
    if (original) {
        // Only the look goes; times and tracks stay, so the player layout does not change.
        for (std::size_t i = 0; i < shown.clips.size(); ++i) {
            TimelineClip& clip = shown.clips.mutableAt(i);
            clip.adjustments = Adjustments{};
            clip.effects.reset();
            clip.masks.reset();
            clip.colorGraph.reset();
        }
    }
    if (!*isRendering) isRendering = true;
    // Has to be asked before the next line, which moves the project into the request.
    isVideoLayoutPending = services_.videoPreviewScheduler->needsNewLayout(shown);
    services_.videoPreviewScheduler->submit(VideoPreviewRequest{std::move(shown), context, requestRevision});
}

// Photo side of refreshPreview. It brings the store's flags in line first and then hands the
// renderer a self-contained request; the answer comes back through presentPhotoPreview.
void StudioStore::refreshPhoto(const StudioProject& renderable, bool original, int requestRevision) {
    cancelVideoScheduler();
    // Without layers there is nothing to draw, so the old picture goes at once instead of waiting
    // for a result that will not come.
    if (renderable.layers.empty()) {
        services_.photoPreviewRenderer->cancel();
        photoPreviewImage = nullptr;
        clearScopeResults();
        isRendering = false;
        return;
    }
    // Asked for only when it is both switched on and on screen. Otherwise a histogram left from
    // before is removed below, so no outdated one shows when the panel returns.
    bool histogram = *photoHistogramVisible && services_.editor->isHistogramPanelVisible(*this);
    std::optional<ColorPreviewRequest> colorRequest = services_.editor->colorPreviewRequest(*this);
    colorSamplingInput.reset();  // the picture for picking comes with the result
    if (!histogram && photoHistogram->has_value()) photoHistogram = std::nullopt;
    // A fitted preview is 256…8192 pixels on its longest side, an actual-pixels one up to 16384.
    int low = *photoActualPixels ? 1 : 256;
    int high = *photoActualPixels ? 16384 : 8192;
    // For a fitted preview a wish of 100 becomes 256 and 10000 becomes 8192; in actual-pixels mode
    // 10000 stays as it is.
    int dimension = std::min(std::max(*previewMaxDimension, low), high);
    if (!*isRendering) isRendering = true;

    PhotoPreviewRequest request;
    request.project = renderable;
    // Taken here, after the assignments above, so it describes the state at the moment of
    // submitting. The result is shown only if the same call still gives an equal value on arrival.
    request.context = currentPhotoPreviewContext();
    request.revision = requestRevision;
    request.requestedAt = dispatch::MainQueue::shared()->now();
    request.original = original;
    // Left empty while the overlay is off, even with a mask selected, by the same rule as in the
    // context.
    request.overlayID = *showMaskOverlay ? *selectedMask : std::nullopt;
    request.colorRequest = colorRequest;
    request.maxDimension = dimension;
    request.interactive = editing;
    request.liquifyActive = *liquifyEnabled;
    request.wantsScopes = *scopesVisible;
    request.wantsHistogram = histogram;
    services_.photoPreviewRenderer->submit(std::move(request));
}

// With the newest revision at 12, a result of 10 is shown during a gesture and refused once the
// gesture has ended.
bool StudioStore::acceptsPreviewResult(int requestRevision) const {
    // While a gesture is open every step's picture is worth showing; otherwise only the newest.
    return editing || requestRevision == previewRevision_;
}

// Returns true only when a picture was put on screen. Workspace, context and revision are checked
// before the outcome is looked at, so outdated work can neither draw nor report an error.
bool StudioStore::presentPhotoPreview(const PhotoPreviewRequest& request, const dispatch::Outcome<PhotoPreviewResult>& outcome,
                                      double seconds) {
    if (*showingHome || usesTimeline(project->workspace)) return false;
    if (request.context != currentPhotoPreviewContext()) return false;
    if (!acceptsPreviewResult(request.revision)) return false;
    if (!outcome.hasValue()) {
        // A cancelled render ends without a message, and so does a failed older step of a gesture,
        // since a newer request is already on its way.
        if (outcome.hasError() && request.revision == previewRevision_) {
            clearScopeResults();
            // Only the system's own Korean messages are shown; anything else gets the general one.
            try {
                std::rethrow_exception(outcome.error());
            } catch (const UserFacingError& e) {
                error = std::string(e.what());
            } catch (...) {
                error = std::string(kPhotoRenderFailedMessage);
            }
        }
        return false;
    }
    const PhotoPreviewResult& result = outcome.value();
    photoPreviewRequestedAt_ = request.requestedAt;
    photoPreviewImage = result.image;
    ++previewFrameCount;
    lastPreviewWasInteractive = request.interactive;
    lastPreviewRenderSeconds = seconds;
    // A result without an analysed histogram leaves the shown one standing. The switch is read
    // again because it may have been turned off since the request.
    if (result.analyzedHistogram && *photoHistogramVisible) photoHistogram = result.histogram;
    // The frame is stamped with the scope generation of this moment, not with the revision of the
    // request.
    if (*scopesVisible && result.scopeImage) submitScopeFrame(*result.scopeImage, ScopeSignal::rec709);
    // Stricter than the picture itself: during a gesture older pictures are shown, but colours may
    // be picked only from the newest one. Until that arrives the input stays empty, as
    // refreshPhoto left it.
    if (request.revision == previewRevision_ && request.colorRequest && result.samplingInput)
        colorSamplingInput = ColorSamplingInput{*request.colorRequest, *result.samplingInput};
    // The rendering flag is left alone here; photoPreviewRendererBecameIdle clears it when the
    // renderer has nothing more to do.
    return true;
}

// Decides whether a prepared video preview still fits the current state.
bool StudioStore::acceptsVideoPreview(const VideoPreviewRequest& request) const {
    if (*showingHome || !usesTimeline(project->workspace)) return false;
    if (request.context != currentVideoPreviewContext()) return false;
    // An edit can move or trim clips without changing the context, so the layouts are compared
    // too. A request with its look stripped for the original view still matches, because the
    // layout does not depend on the look.
    if (videoengine::VideoPreviewLayout::make(request.project) != videoengine::VideoPreviewLayout::make(renderableProject(true))) {
        return false;
    }
    return acceptsPreviewResult(request.revision);
}

void StudioStore::videoPreviewShown() {
    isVideoLayoutPending = false;
    // During a gesture the flag stays on, so it does not flicker between the steps.
    if (*isRendering && !editing) isRendering = false;
}

// The pointer must hold an exception, since rethrowing a null one is undefined. A user-facing
// error keeps its own text and anything else gets the general message.
void StudioStore::videoPreviewFailed(std::exception_ptr failure) {
    isVideoLayoutPending = false;
    if (*isRendering && !editing) isRendering = false;
    try {
        std::rethrow_exception(failure);
    } catch (const UserFacingError& e) {
        error = std::string(e.what());
    } catch (...) {
        error = std::string(kVideoPreviewFailedMessage);
    }
}

void StudioStore::photoPreviewRendererBecameIdle() {
    // refreshVideo cancels the photo renderer, so the renderer may turn idle while a video preview
    // is being prepared. The workspace check keeps that from clearing the flag the video side has
    // set.
    if (!usesTimeline(project->workspace) && *isRendering && !editing) isRendering = false;
}

}  // namespace kavri
