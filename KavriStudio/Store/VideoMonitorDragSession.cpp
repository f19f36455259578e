/*
 * Places clips on the program monitor and turns a pointer drag into a new clip position. A press
 * hit-tests the clips with the same rectangle function that draws the outline, selects the hit and
 * stores a copy of it; later steps compute a fresh clip from that copy and the whole translation,
 * then write it to the store. The first real change opens an editing group, and finishing closes
 * it. Store subscriptions end the drag early when the project, selection, playhead or mode changes
 * under it, and the rest of that gesture is then ignored.
 */
#include "Store/VideoMonitorDragSession.hpp"

#include <algorithm>
#include <cmath>

#include "Motion/MotionValue.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/VideoRenderInstruction.hpp"

namespace kavri {

std::optional<Rect> monitorClipRect(const TimelineClip& clip, const StudioProject& project, double t,
                                    ViewportSize viewport) {
    // The asset may be missing here; that case is rejected further down, after the role test,
    // which can decide without it.
    const MediaAsset* asset = project.asset(clip.assetID);
    // A role set on the clip outranks the asset's kind: the kind is consulted only when the clip
    // has no role.
    if (clip.mediaRole) {
        if (*clip.mediaRole == TimelineMediaRole::audio) return std::nullopt;
    } else if (asset && asset->kind == MediaKind::audio) {
        return std::nullopt;
    }
    if (!clip.isEnabled.value_or(true) || !project.isTrackEnabled(TimelineMediaRole::video, clip.track))
        return std::nullopt;
    // The end is exclusive, so of two clips laid end to end only the later one is found at the
    // cut: a clip at 2 s lasting 3 s is present at 2 but not at 5.
    if (!(clip.start <= t && t < clip.start + clip.duration)) return std::nullopt;
    if (!asset || asset->width < 1 || asset->height < 1 || !(viewport.width > 0) || !(viewport.height > 0))
        return std::nullopt;

    // Keyframes, quick motion and fades are evaluated in time since the clip's start, not in
    // timeline time.
    const double u = t - clip.start;
    MotionValue motion{clip.x, clip.y, clip.scale, clip.opacity};
    // Keyed values replace the clip's own position, scale and opacity; quick motion is then
    // applied on top of whichever set won.
    if (auto keyed = evaluateKeyframes(clip.keyframes, u)) motion = *keyed;
    if (clip.quickMotion) {
        const QuickMotionOffset offset = clip.quickMotion->sample(u, clip.duration);
        motion.x += offset.dx;
        motion.y += offset.dy;
        motion.scale *= offset.scale;
        motion.opacity *= offset.opacity;
    }
    // The negated comparisons also reject NaN, which would pass a plain "<= 0" test.
    if (!(motion.opacity * videoengine::fadeFactor(clip, u) > 0) || !(motion.scale > 0) || !std::isfinite(motion.scale))
        return std::nullopt;

    const auto W = static_cast<double>(project.canvasWidth);
    const auto H = static_cast<double>(project.canvasHeight);
    const auto w = static_cast<double>(asset->width);
    const auto h = static_cast<double>(asset->height);
    // The picture is fitted whole into the canvas before the clip's scale applies. A 1080×1920
    // asset on a 1920×1080 canvas gets min(0.5625, 1.78) = 0.5625, so at scale 1 it is 607.5 wide
    // and starts at (1920 − 607.5) / 2 = 656.25; in a 960-wide viewport that becomes 328.125.
    const double s = motion.scale * std::min(H / h, W / w);
    Rect r{viewport.width * (motion.x + (W - s * w) / 2) / W, viewport.height * (motion.y + (H - s * h) / 2) / H,
           viewport.width * s * w / W, viewport.height * s * h / H};
    // Also catches a zero canvas size, whose divisions above give NaN or infinity.
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return std::nullopt;
    return r;
}

// Works from the clip as it was at the press, so dx and dy must be the total translation; passing
// increments would lose the earlier steps.
TimelineClip VideoMonitorDragSession::movedClip(double dx, double dy) const {
    const bool finite = std::isfinite(dx) && std::isfinite(dy) && std::isfinite(viewport.width) &&
                        std::isfinite(viewport.height) && std::isfinite(canvasWidth) && std::isfinite(canvasHeight) &&
                        std::isfinite(time);
    if (!finite || !(viewport.width > 0) || !(viewport.height > 0) || !(canvasWidth > 0) || !(canvasHeight > 0))
        throw StudioError(kInvalidPositionMessage);
    TimelineClip moved = clip;
    // Viewport points become canvas units: with a 1920-wide canvas in a 960-wide viewport, 10
    // points move the clip by 20.
    const double canvasDX = dx * canvasWidth / viewport.width;
    const double canvasDY = dy * canvasHeight / viewport.height;
    if (!moved.keyframes.empty()) {
        const double rate = frameRate < 2 ? 1.0 : static_cast<double>(frameRate);
        // The playhead is snapped to a whole frame within the clip. At 30 fps, a playhead at 2.51
        // s in a clip starting at 1 s gives 1.51 × 30 = 45.3, rounded to 45, so the key lies at
        // 1.5 s. The clamp keeps it between the clip's start and end.
        const double k = std::clamp(std::round((time - clip.start) * rate) / rate, 0.0, std::max(clip.duration, 0.0));
        moved.keyframes = keyframesInsertingKeyframe(moved, k, keyframeID);
        // Finds the key at that time by tolerance, since times are computed doubles, and shifts
        // that one alone; the other keys keep their positions.
        for (MotionKeyframe& key : moved.keyframes)
            if (std::abs(key.time - k) <= 1e-8) {
                key.x += canvasDX;
                key.y += canvasDY;
                break;
            }
    } else {
        moved.x += canvasDX;
        moved.y += canvasDY;
    }
    // Finite inputs can still overflow when scaled or added, so the result is tested as well.
    bool resultFinite = std::isfinite(moved.x) && std::isfinite(moved.y);
    for (const MotionKeyframe& key : moved.keyframes)
        resultFinite = resultFinite && std::isfinite(key.x) && std::isfinite(key.y);
    if (!resultFinite) throw StudioError(kInvalidPositionMessage);
    return moved;
}

VideoMonitorTransformDrag::VideoMonitorTransformDrag(StudioStore& store) : store_(store) { watchStore(); }

// Subscriptions are dropped first, so that closing the edit does not call back into an object
// being destroyed.
VideoMonitorTransformDrag::~VideoMonitorTransformDrag() {
    connections_.clear();
    // An open drag is committed when the overlay goes away.
    finish();
}

bool VideoMonitorTransformDrag::isActive() const {
    const StudioProject& project = *store_.project;
    return !*store_.isBusy && !*store_.showingHome && !*store_.compareOriginal && usesTimeline(project.workspace) &&
           !*store_.maskEditingEnabled;
}

std::optional<Rect> VideoMonitorTransformDrag::outlineRect(ViewportSize viewport) const {
    if (!isActive()) return std::nullopt;
    const TimelineClip* clip = store_.selectedTimelineClip();
    if (!clip) return std::nullopt;
    return monitorClipRect(*clip, *store_.project, *store_.playheadTime, viewport);
}

// The callbacks capture this, so the connections must not outlive the object. Most of them also
// raise the changed signal, because the outline depends on the same state that can end a drag.
void VideoMonitorTransformDrag::watchStore() {
    auto checkActive = [this] {
        if (session_ && !isActive()) cancel();
        changed.emit();
    };
    connections_.push_back(store_.project.subscribe([this, checkActive](const StudioProject& project) {
        if (session_ && project.id != session_->projectID) cancel();
        checkActive();
    }));
    connections_.push_back(store_.selectedClip.subscribe([this](const std::optional<Uuid>& id) {
        if (session_ && (!id || *id != session_->clip.id)) cancel();
        changed.emit();
    }));
    connections_.push_back(store_.playheadTime.subscribe([this](double t) {
        if (session_) {
            const double rate = static_cast<double>(std::max<std::int64_t>(session_->frameRate, 1));
            // Half a frame of slack, about 0.0167 s at 30 fps, lets the playhead settle on the
            // frame without ending the drag; a larger move would put the edit at another time than
            // the session's.
            if (std::abs(t - session_->time) > 0.5 / rate) cancel();
        }
        changed.emit();
    }));
    connections_.push_back(store_.editingCancellationRevision.subscribe([this](int) {
        if (session_) cancel();
    }));
    for (Published<bool>* flag : {&store_.isBusy, &store_.showingHome, &store_.compareOriginal, &store_.maskEditingEnabled})
        connections_.push_back(flag->subscribe([checkActive](bool) { checkActive(); }));
}

void VideoMonitorTransformDrag::handlePointer(const CanvasPointerEvent& event, ViewportSize viewport) {
    switch (event.phase) {
    case PointerPhase::began:
        // Commits a drag that never received its end and clears the ignore flag left by an earlier
        // gesture.
        finish();
        begin(event.startLocation, viewport);
        break;
    case PointerPhase::changed:
        drag(event.translationWidth, event.translationHeight);
        break;
    case PointerPhase::ended:
        // The release may carry a translation that no change event reported, so it is applied
        // before the commit.
        drag(event.translationWidth, event.translationHeight);
        finish();
        break;
    case PointerPhase::cancelled:
        cancel();
        break;
    }
}

void VideoMonitorTransformDrag::begin(Point p, ViewportSize viewport) {
    if (!isActive()) {
        ignored_ = true;
        return;
    }
    // A copy, because the hit pointers refer into its clips while the store is changed below.
    const StudioProject project = *store_.project;
    const double t = *store_.playheadTime;
    std::vector<const TimelineClip*> ordered;
    for (const TimelineClip& clip : project.clips) ordered.push_back(&clip);
    // Higher tracks are tried first; the stable sort keeps project order among clips on the same
    // track.
    std::ranges::stable_sort(ordered, std::greater<>{}, [](const TimelineClip* c) { return c->track; });
    const TimelineClip* hit = nullptr;
    for (const TimelineClip* clip : ordered) {
        auto r = monitorClipRect(*clip, project, t, viewport);
        if (r && p.x >= r->x && p.x < r->x + r->width && p.y >= r->y && p.y < r->y + r->height) {
            hit = clip;
            break;
        }
    }
    if (!hit) {
        ignored_ = true;
        return;
    }
    const TimelineClip clip = *hit;
    store_.services().timeline->pause(store_);
    store_.endEditing();
    store_.selectedClip = clip.id;
    store_.selectedAsset = clip.assetID;
    // Set after the selection has changed, so the selection subscriber finds no session to cancel.
    session_ = VideoMonitorDragSession{project.id,
                                       clip,
                                       t,
                                       static_cast<double>(project.canvasWidth),
                                       static_cast<double>(project.canvasHeight),
                                       viewport,
                                       project.frameRate,
                                       Uuid::random()};
    lastClip_ = clip;
}

void VideoMonitorTransformDrag::drag(double dx, double dy) {
    if (!isActive() || ignored_ || !session_) return;
    const StudioProject& project = *store_.project;
    if (project.id != session_->projectID) return cancel();
    const Uuid clipID = session_->clip.id;
    auto current = std::find_if(project.clips.begin(), project.clips.end(),
                                [&](const TimelineClip& c) { return c.id == clipID; });
    // The clip must still equal what this drag last wrote. If something else edited it, going on
    // would overwrite that edit with a position based on the old copy.
    if (current == project.clips.end() || !lastClip_ || *current != *lastClip_) return cancel();
    // A press that wobbles by less than one point stays a click. Once editing has begun the limit
    // no longer applies, so the clip can be dragged back to its start.
    if (!didEdit_ && std::hypot(dx, dy) < 1) return;

    TimelineClip moved;
    try {
        moved = session_->movedClip(dx, dy);
    } catch (const StudioError& error) {
        store_.status = std::string(error.what());
        return cancel();
    }
    if (moved == *lastClip_) return;
    // The editing group is opened just before the first write, so a plain click opens none.
    if (!didEdit_) {
        store_.beginEditing();
        didEdit_ = true;
    }
    const auto index = static_cast<std::size_t>(current - project.clips.begin());
    StudioProject edited = project;
    edited.clips.mutableAt(index) = moved;
    store_.applyDocumentEdit(std::move(edited));
    // Applying the edit can notify the subscribers above, which may cancel the drag; the cleared
    // state must then stay cleared.
    if (session_) lastClip_ = moved;
}

void VideoMonitorTransformDrag::finish() {
    if (didEdit_) store_.endEditing();
    didEdit_ = false;
    session_.reset();
    lastClip_.reset();
    ignored_ = false;
}

void VideoMonitorTransformDrag::cancel() {
    const bool hadSession = session_.has_value();
    finish();
    // Set after finish, which resets the flag. Further moves of this gesture do nothing until a
    // release or a new press clears it.
    if (hadSession) ignored_ = true;
}

}  // namespace kavri
