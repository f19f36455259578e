/*
 * Turns style changes into store edits and redraws of the caption's picture. An accepted update
 * opens a store gesture if the session owns none, applies the style, then restarts two timers: one
 * leads to refreshMedia's drawing, the other to endEdit. A non-null mediaCancel_ marks a refresh
 * as waiting or running, and callbacks given to whenRefreshed are held until it is cleared.
 * store_, target_, documentSession_ and cancellation_ together say what the open gesture belongs
 * to, so they are replaced only after that gesture has been ended.
 */
#include "Store/CaptionInspectorSession.hpp"

#include "Platform/Foundation/Errors.hpp"
#include "Store/CaptionTargets.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {

// A refresh under way keeps drawing and lands in the project; only its report to this session
// is dropped.
CaptionInspectorSession::~CaptionInspectorSession() { life_.reset(); }

// Leaves without a trace when the style is already stored, when the target has no style or does
// not fit the workspace, or when the store is busy. An invalid style only sets the failure text;
// the open gesture and both timers stay as they were.
void CaptionInspectorSession::update(const CaptionStyle& style, const CaptionInspectorTarget& target, StudioStore& store) {
    const std::optional<CaptionStyle> current = captionStyleFor(*store.project, target);
    if (current == style) return;
    try {
        style.validate(isTextTarget(*store.project, target));
    } catch (const StudioError& e) {
        failure = std::string(e.what());
        return;
    }
    if (!targetMatchesWorkspace(*store.project, target) || !current || *store.isBusy) return;

    // True on the first update too, since target_ is still empty. The old gesture and picture are
    // settled before the members below change, because endEdit and refreshMedia read them.
    if (target != target_ || documentSession_ != store.session || cancellation_ != *store.editingCancellationRevision) {
        const bool wasDragging = dragging_;
        dragging_ = false;
        finishTimer_.reset();
        endEdit();
        refreshMedia(true);
        // The previous target's refresh runs to its end; a refresh of the new one must not stop it.
        mediaCancel_.reset();
        // A drag survives the switch, so scheduleFinish still starts no timer until endDrag.
        dragging_ = wasDragging;
        store_ = &store;
        target_ = target;
        documentSession_ = store.session;
        cancellation_ = *store.editingCancellationRevision;
    }
    // The gesture is the session's, drags included: it ends 0.3 s after the last change or when
    // the drag ends, as one undo step.
    if (!ownsEdit_) {
        store.beginEditing();
        ownsEdit_ = true;
    }
    try {
        store.applyCaptionInspectorStyle(style, target);
    } catch (const StudioError& e) {
        failure = std::string(e.what());
        // A target switch above may have cleared mediaCancel_, and this path starts no new
        // refresh, so waiters of the old one are released here.
        notifyRefreshed();
        return;
    }
    if (failure->has_value()) failure = std::nullopt;
    needsMediaRefresh_ = true;
    // Both delays restart with each change: changes at 0 s and 0.2 s draw once at 0.44 s and,
    // outside a drag, end the gesture at 0.5 s.
    refreshMedia(false);
    scheduleFinish();
}

void CaptionInspectorSession::settle() {
    dragging_ = false;
    finishTimer_.reset();
    endEdit();
    refreshMedia(true);
}

void CaptionInspectorSession::reset() {
    finishTimer_.reset();
    mediaTimer_.reset();
    if (mediaCancel_) mediaCancel_->cancel();
    mediaCancel_.reset();
    // Must come before documentSession_ is cleared, or endEdit would give up the gesture without
    // closing it in the store.
    endEdit();
    target_.reset();
    documentSession_.reset();
    if (failure->has_value()) failure = std::nullopt;
    dragging_ = false;
    needsMediaRefresh_ = false;
    notifyRefreshed();
}

void CaptionInspectorSession::whenRefreshed(std::function<void()> then) {
    if (!mediaCancel_) return then();
    refreshWaiters_.push_back(std::move(then));
}

// Posts the waiters instead of calling them, so none runs in the middle of update or of a refresh
// completion.
void CaptionInspectorSession::notifyRefreshed() {
    if (mediaCancel_ || refreshWaiters_.empty()) return;
    std::vector<std::function<void()>> waiting = std::move(refreshWaiters_);
    refreshWaiters_.clear();
    for (std::function<void()>& then : waiting) dispatch::MainQueue::shared()->post(std::move(then));
}

void CaptionInspectorSession::endEdit() {
    if (!ownsEdit_) return;
    // Ownership is dropped before the checks: a gesture of another document, or one already
    // cancelled, is forgotten without calling endEditing on the store.
    ownsEdit_ = false;
    if (!store_ || !documentSession_ || *documentSession_ != store_->session) return;
    // An undo or redo has closed the gesture already.
    if (*store_->editingCancellationRevision != cancellation_) return;
    store_->endEditing();
}

void CaptionInspectorSession::scheduleFinish() {
    finishTimer_.reset();
    if (dragging_) return;
    finishTimer_.emplace(dispatch::MainQueue::shared()->startTimer(kFinishDelay, [this] {
        finishTimer_.reset();
        endEdit();
    }));
}

void CaptionInspectorSession::beginDrag() {
    dragging_ = true;
    finishTimer_.reset();
}

void CaptionInspectorSession::endDrag() {
    dragging_ = false;
    endEdit();
    refreshMedia(true);
}

// Replaces any earlier refresh of this session. With `force` the drawing begins inside this call,
// otherwise after kRefreshDelay.
void CaptionInspectorSession::refreshMedia(bool force) {
    mediaTimer_.reset();
    if (mediaCancel_) mediaCancel_->cancel();
    mediaCancel_.reset();
    if (!needsMediaRefresh_ || !store_ || !target_ || !documentSession_) return notifyRefreshed();
    const std::optional<CaptionStyle> style = captionStyleFor(*store_->project, *target_);
    if (!style) return notifyRefreshed();
    // Copies for the delayed drawing, since the members may describe another target by the time it
    // completes.
    const CaptionInspectorTarget target = *target_;
    const Uuid documentSession = *documentSession_;
    const int cancellation = cancellation_;
    auto source = std::make_shared<dispatch::CancellationSource>();
    mediaCancel_ = source;
    StudioStore* store = store_;
    std::weak_ptr<CaptionInspectorSession*> life = life_;
    auto draw = [store, life, source, target, documentSession, cancellation, style] {
        if (source->isCancelled()) return;
        store->refreshCaptionMedia(target, documentSession, cancellation, source->token(),
                                   [life, source, target, documentSession, style, store](dispatch::Outcome<void> outcome) {
                                       auto alive = life.lock();
                                       if (!alive) return;
                                       CaptionInspectorSession& self = **alive;
                                       // A newer refresh has its own source, and a late completion
                                       // of an older one must not clear it.
                                       if (self.mediaCancel_ == source) self.mediaCancel_.reset();
                                       self.notifyRefreshed();
                                       const bool same = self.documentSession_ == documentSession && self.target_ == target;
                                       if (outcome.hasValue()) {
                                           // If the style changed while the picture was drawn, the
                                           // flag stays set and a later refresh draws again. A
                                           // cancelled refresh also leaves it set and reports no
                                           // failure.
                                           if (same && captionStyleFor(*store->project, target) == style)
                                               self.needsMediaRefresh_ = false;
                                       } else if (outcome.hasError() && same) {
                                           self.failure = outcome.errorMessage();
                                       }
                                   });
    };
    if (force) {
        draw();
        return;
    }
    mediaTimer_.emplace(dispatch::MainQueue::shared()->startTimer(kRefreshDelay, [this, draw] {
        mediaTimer_.reset();
        draw();
    }));
}

}  // namespace kavri
