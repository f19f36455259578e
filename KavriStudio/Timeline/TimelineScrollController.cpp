/*
 * Moves the timeline's scrolling surface and tells the header column where it ended up. A scroll
 * request is remembered, posted to the main queue and retried until the document is wide enough,
 * then handed to the immediate scroll, which clamps it. Both routes raise one shared generation
 * count, so whichever comes last cancels the attempts still waiting.
 */
#include "Timeline/TimelineScrollController.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/MainQueue.hpp"

namespace kavri {

void TimelineScrollController::attach(TimelineScrollSurface* surface) {
    if (surface_ != surface) surface_ = surface;
    syncHeader();
}

void TimelineScrollController::detach(TimelineScrollSurface* surface) {
    // A late detach from a surface that has already been replaced must not unbind the new one.
    if (surface_ == nullptr || surface_ != surface) return;
    surface_ = nullptr;
    magnify = nullptr;
    ++generation_;
    pending_.reset();
}

TimelineScrollPoint TimelineScrollController::visibleOrigin() const {
    if (!surface_) return {};
    return {surface_->originX(), surface_->originY()};
}

TimelineScrollPoint TimelineScrollController::currentPosition() const { return pending_ ? *pending_ : visibleOrigin(); }

double TimelineScrollController::visibleWidth() const { return surface_ ? surface_->viewportWidth() : 0; }

void TimelineScrollController::scroll(TimelineScrollPoint to, double contentWidth) {
    if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(contentWidth)) return;
    int generation = ++generation_;
    pending_ = to;
    // weak_from_this needs a shared_ptr owner; the weak pointer lets a queued attempt lapse once
    // the controller is gone.
    std::weak_ptr<TimelineScrollController> weak = weak_from_this();
    dispatch::MainQueue::shared()->post([weak, generation, contentWidth, to] {
        if (auto self = weak.lock()) self->performAttempt(generation, 0, contentWidth, to);
    });
}

void TimelineScrollController::performAttempt(int generation, int attempt, double width, TimelineScrollPoint to) {
    if (generation != generation_) return;
    if (surface_) surface_->layoutNow();
    double documentWidth = surface_ ? surface_->documentWidth() + 1 : 1;
    // The extra point forgives rounding: a 999-point document satisfies a request for 1000. After
    // eight retries, about 0.16 seconds, the scroll goes ahead with whatever width there is.
    if (attempt < kMaximumAttempts && (!surface_ || documentWidth < width)) {
        std::weak_ptr<TimelineScrollController> weak = weak_from_this();
        dispatch::MainQueue::shared()->postAfter(kAttemptDelay, [weak, generation, attempt, width, to] {
            if (auto self = weak.lock()) self->performAttempt(generation, attempt + 1, width, to);
        });
        return;
    }
    applyScroll(to.x, to.y);
}

void TimelineScrollController::applyScroll(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y) || !surface_) return;
    // Outdates waiting attempts, so an older request cannot undo this scroll.
    ++generation_;
    pending_.reset();
    double maxX = std::max(surface_->documentWidth() - surface_->viewportWidth(), 0.0);
    double maxY = std::max(surface_->documentHeight() - surface_->viewportHeight(), 0.0);
    surface_->setOrigin(std::clamp(x, 0.0, maxX), std::clamp(y, 0.0, maxY));
    syncHeader();
}

void TimelineScrollController::syncHeader() {
    if (verticalPositionChanged) verticalPositionChanged(visibleOrigin().y);
}

}  // namespace kavri
