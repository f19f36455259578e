/*
 * Drives pointer gestures in the timeline: a press fixes the tool, geometry and route, later
 * events act on that route, and the release either finishes a drag or is handled as a click. Clip
 * drags have two paths: moves recompute from the project kept at the press, while trims, slips and
 * slides go through an edit session. Both hand their clips to one shared step that checks them,
 * opens the store's editing gesture on first acceptance and remembers the result, so that a change
 * from elsewhere can be noticed. Every ending passes through the same reset, which closes that
 * gesture.
 */
#include "Store/TimelineDragRouter.hpp"

#include <cmath>
#include <cstdio>

#include "Platform/Dispatch/MainQueue.hpp"
#include "Model/SchemaVersion.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/LinkedMove.hpp"
#include "Timeline/TimelineLaneLooks.hpp"
#include "Timeline/TimelineSnapping.hpp"
#include "Timeline/TimelineZoom.hpp"

namespace kavri {

namespace {

std::string formatSeconds(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", seconds);
    return text;
}

// The result points into the list, so it must not be kept across a change to that list.
const TimelineClip* findClip(const CowList<TimelineClip>& clips, const Uuid& id) {
    for (const TimelineClip& c : clips)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

TimelineDragRouter::TimelineDragRouter(StudioStore& store, std::shared_ptr<TimelineScrollController> scroll)
    : store_(store), scroll_(std::move(scroll)) {}

// Rounds to the nearest frame and keeps the sign: 50 points at 100 points per second and 30 frames
// per second give 15, and -50 give -15.
long long TimelineDragRouter::travelFrames(double dx, const TimelineGeometry& geometry) {
    return static_cast<long long>(std::round(dx / geometry.pixelsPerSecond * geometry.frameRate));
}

// The transport's seek: pauses, then moves the playhead within the sequence.
void TimelineDragRouter::seek(double time) {
    // A NaN would pass through the clamp below unchanged, since its comparisons are all false.
    if (!std::isfinite(time)) return;
    store_.services().timeline->pause(store_);
    double end = std::max(store_.project->timelineDuration(), 0.0);
    store_.services().timeline->seek(store_, std::clamp(time, 0.0, end));
}

void TimelineDragRouter::beginDrag(double x, double y, const TimelineGeometry& geometry, TimelineModifiers modifiers) {
    // Set before the early returns, so a press refused by a busy store or by unfinished text
    // editing leaves a gesture whose later events do nothing.
    route_ = DragRoute::ignored;
    if (*store_.isBusy) return;
    if (store_.services().interface->endTextEditing() == TextEditingEnd::refused) return;
    dragGeometry_ = geometry;
    dragProjectID_ = store_.project->id;
    lastSeekTime_.reset();
    // The type tool drags like the selection tool. The choice is kept for the whole gesture.
    dragTool_ = *store_.timelineTool == TimelineTool::type ? TimelineTool::selection : *store_.timelineTool;
    scrollOrigin_ = scroll_ ? scroll_->visibleOrigin() : TimelineScrollPoint{};
    if (dragTool_ == TimelineTool::hand) {
        route_ = DragRoute::pan;
        return;
    }
    if (dragTool_ == TimelineTool::zoom) {
        route_ = DragRoute::zoom;
        zoomStart_ = x;
        zoomEnd_ = x;
        // Read at the press only; letting go of the key before the release does not change the
        // zoom direction.
        zoomOutClick_ = modifiers.option;
        return;
    }
    CowList<TimelineClip> visible = TimelineLaneLooks::visibleClips(*store_.project);
    if (const TimelineClip* hit = geometry.clip(x, y, visible)) {
        pressClip(*hit, x, modifiers);
        return;
    }
    std::optional<TimelineLane> lane = geometry.lane(y);
    // A press on empty space can both select a gap and move the playhead. The scrub route drops
    // the gap again once the pointer has travelled past the click threshold.
    if (dragTool_ == TimelineTool::selection && lane)
        store_.selectTimelineGap(TimelineTrackKey{lane->role, lane->track}, geometry.time(x));
    else
        store_.clearTimelineGapSelection();
    route_ = DragRoute::scrub;
    double t = geometry.time(x);
    // Remembered so that a first move event at the same time does not seek again.
    lastSeekTime_ = t;
    seek(t);
}

void TimelineDragRouter::pressClip(const TimelineClip& clip, double x, TimelineModifiers modifiers) {
    draggedClip_ = clip;
    // This copy serves to detect changes made outside the drag; the base project below is the
    // starting point of every move step.
    lastDragClips_ = store_.project->clips;
    dragBaseProject_ = *store_.project;
    store_.selectedClip = clip.id;
    store_.selectedAsset = clip.assetID;
    route_ = DragRoute::clip;
    std::optional<TimelineClipEdge> edge = dragGeometry_->edge(clip, x);
    std::optional<TimelineEditOperation> operation;
    switch (dragTool_) {
    case TimelineTool::selection:
        if (edge) {
            operation = TimelineEditOperation::trim(*edge);
        } else if (modifiers.option) {
            // The duplicate exists only in the base project until a step is accepted, so an Option
            // press released without dragging adds no clip.
            if (auto duplicate = linkedDuplicate(*store_.project, clip.id)) {
                dragBaseProject_ = std::move(duplicate->first);
                duplicateClipID_ = duplicate->second;
            }
        }
        break;
    case TimelineTool::ripple:
    case TimelineTool::rolling:
        if (edge) {
            operation = dragTool_ == TimelineTool::ripple ? TimelineEditOperation::ripple(*edge)
                                                          : TimelineEditOperation::roll(*edge);
        } else {
            // Ignoring the route also keeps the release from being treated as a click, so the
            // playhead stays where it is.
            route_ = DragRoute::ignored;
            store_.status = std::string(timelineToolTitle(dragTool_)) + kEdgeNeededSuffix;
        }
        break;
    case TimelineTool::slip: operation = TimelineEditOperation::slip(); break;
    case TimelineTool::slide: operation = TimelineEditOperation::slide(); break;
    default: break;
    }
    // Without an operation there is no session: the selection tool then moves the clip in
    // moveStep, and other tools such as the razor wait for the release.
    if (!operation) return;
    try {
        editSession_.emplace(*store_.project, clip.id, *operation, *store_.playheadTime,
                             TimelineEditTimingPolicy::frames);
    } catch (const StudioError& e) {
        // A session that cannot start reports like a refused step and leaves the clip selected.
        store_.status = e.what();
        route_ = DragRoute::ignored;
        return;
    }
    lastDragClips_ = store_.project->clips;
}

void TimelineDragRouter::updateDrag(const TimelineDragEvent& event) {
    if (*store_.isBusy || !dragGeometry_) return;
    // Once set, this stays set for the gesture, so dragging back to the press point does not turn
    // it into a click. A travel of 3 by 4 points is exactly 5 and already counts.
    if (std::hypot(event.x - event.startX, event.y - event.startY) >= kClickThreshold) exceededClickThreshold_ = true;
    switch (route_) {
    case DragRoute::idle:
    case DragRoute::ignored: return;
    case DragRoute::scrub: {
        if (exceededClickThreshold_ && store_.selectedTimelineGap->has_value()) store_.clearTimelineGapSelection();
        double t = dragGeometry_->time(event.x);
        if (!lastSeekTime_ || *lastSeekTime_ != t) {
            lastSeekTime_ = t;
            seek(t);
        }
        return;
    }
    case DragRoute::pan:
        if (scroll_)
            scroll_->applyScroll(scrollOrigin_.x - (event.x - event.startX), scrollOrigin_.y - (event.y - event.startY));
        return;
    case DragRoute::zoom:
        // The marquee may reach two seconds past the end: 10 seconds at 100 points per second
        // allow up to 1200.
        zoomEnd_ = std::clamp(event.x, 0.0, dragGeometry_->pixelsPerSecond * (dragGeometry_->duration + 2));
        return;
    case DragRoute::clip:
        if (editSession_) editStep(event);
        else moveStep(event);
        return;
    }
}

bool TimelineDragRouter::projectChangedUnderDrag(const Uuid& projectID) const {
    // The project must still hold exactly the clips of the last accepted step. Anything else means
    // another change came in between, and the next step would overwrite it.
    return store_.project->id != projectID || !lastDragClips_ || !(*lastDragClips_ == store_.project->clips);
}

void TimelineDragRouter::cancelClipDrag() { cancelDrag(); }

void TimelineDragRouter::moveStep(const TimelineDragEvent& event) {
    if (dragTool_ != TimelineTool::selection || !exceededClickThreshold_) return;
    if (!draggedClip_ || !dragBaseProject_ || !findClip(dragBaseProject_->clips, draggedClip_->id)) return;
    Uuid movingID = duplicateClipID_.value_or(draggedClip_->id);
    const TimelineGeometry& geometry = *dragGeometry_;
    // Start at the press plus total travel, not the clip's current position, so earlier snaps do
    // not shift later steps.
    double proposed = geometry.time(draggedClip_->start, event.x - event.startX);
    if (!dragProjectID_ || projectChangedUnderDrag(*dragProjectID_)) {
        cancelClipDrag();
        return;
    }
    TimelineMediaRole role = dragBaseProject_->mediaRole(*draggedClip_);
    std::optional<TimelineLane> lane = geometry.lane(event.y);
    // Over a lane of another media role the clip keeps its original track and still moves in time.
    if (lane && lane->role != role) lane.reset();
    int track = lane ? lane->track : draggedClip_->track;
    const TimelineClip* moving = findClip(dragBaseProject_->clips, movingID);
    if (!moving) return;

    std::optional<CowList<TimelineClip>> result;
    std::optional<double> guide;
    bool snapping = snappingEnabled && !event.modifiers.command;
    if (snapping) {
        std::vector<TimelineClip> group = linkedGroup(*dragBaseProject_, movingID);
        std::vector<double> offsets;
        std::unordered_set<Uuid> leftOut;
        for (const TimelineClip& g : group) {
            // Both edges of every linked clip can snap. If the moving clip spans 4 to 6 and its
            // partner 4 to 7, the offsets are 0, 2, 0 and 3. The group itself is left out of the
            // targets so it cannot snap to its own edges.
            offsets.push_back(g.start - moving->start);
            offsets.push_back(g.start + g.duration - moving->start);
            leftOut.insert(g.id);
        }
        std::vector<double> targets = TimelineSnapping::candidates(*dragBaseProject_, leftOut, *store_.playheadTime);
        for (const TimelineSnapping::Candidate& c :
             TimelineSnapping::alternatives(offsets, targets, proposed, geometry.pixelsPerSecond)) {
            try {
                CowList<TimelineClip> clips = linkedMove(*dragBaseProject_, movingID, c.value, track);
                const TimelineClip* placed = findClip(clips, movingID);
                // A move may succeed yet place the clip elsewhere than asked. Only a placement
                // within a microsecond of the candidate is taken, so the guide marks an edge that
                // really aligns.
                if (placed && std::abs(placed->start - c.value) <= 0.000001) {
                    result = std::move(clips);
                    guide = c.guide;
                    break;
                }
            } catch (const StudioError&) {
                // A refused alternative is passed over silently; the unsnapped move reports.
            }
        }
    }
    // Reached with snapping off or when no alternative fitted. The guide is still empty here, so
    // an unsnapped move shows none.
    if (!result) {
        try {
            result = linkedMove(*dragBaseProject_, movingID, proposed, track);
        } catch (const StudioError& e) {
            snapGuide_.reset();
            store_.status = e.what();
            return;
        }
    }
    // Nothing to apply, so no editing gesture is opened; only the guide follows the pointer.
    if (*result == store_.project->clips) {
        snapGuide_ = guide;
        return;
    }
    if (!applyStep(std::move(*result))) return;
    snapGuide_ = guide;
    // Follows the acceptance because a duplicate enters the project only with its first accepted
    // step.
    if (*store_.selectedClip != std::optional<Uuid>(movingID)) store_.selectedClip = movingID;
    std::string readout;
    if (duplicateClipID_) readout += "복제 · ";
    if (lane) readout += lane->label() + " · ";
    store_.status = readout + formatSeconds(proposed) + "초";
}

void TimelineDragRouter::editStep(const TimelineDragEvent& event) {
    if (!exceededClickThreshold_) return;
    if (projectChangedUnderDrag(editSession_->project().id)) {
        cancelClipDrag();
        return;
    }
    const TimelineGeometry& geometry = *dragGeometry_;
    // Total travel in seconds since the press: 50 points at 100 points per second are 0.5.
    double delta = (event.x - event.startX) / geometry.pixelsPerSecond;
    bool snapping = snappingEnabled && !event.modifiers.command;
    TimelineSnapping::SnappedStep step;
    try {
        step = TimelineSnapping::snappedStep(*editSession_, delta, geometry.pixelsPerSecond, editSession_->playhead(),
                                             snapping);
    } catch (const StudioError& e) {
        snapGuide_.reset();
        store_.status = e.what();
        return;
    }
    if (step.result.clips == store_.project->clips) {
        snapGuide_ = step.guide;
        return;
    }
    CowList<TimelineClip> clips = step.result.clips;
    if (!applyStep(clips)) return;
    snapGuide_ = step.guide;
    // Runs after the step is in the project, because seek clamps to the project's current
    // duration.
    seek(editSession_->previewTime(clips, step.result.playhead));
    store_.status = std::string(timelineToolTitle(dragTool_)) + " · " +
                    std::to_string(travelFrames(event.x - event.startX, geometry)) + "프레임";
}

bool TimelineDragRouter::applyStep(CowList<TimelineClip> clips) {
    try {
        store_.checkClipsWithVideoEngine(clips);
    } catch (const UserFacingError& e) {
        // The clips keep the last accepted step; the drag goes on from there.
        snapGuide_.reset();
        store_.status = e.what();
        return false;
    }
    // Happens on the first accepted step only. The flag tells resetDragState that there is an
    // editing gesture to close.
    if (!movingClip_) {
        store_.services().timeline->pause(store_);
        store_.beginEditing();
        movingClip_ = true;
    }
    StudioProject next = *store_.project;
    next.clips = clips;
    if (!(next == *store_.project)) {
        raiseSchemaVersion(next);
        next.modified = Date::now();
        // Skipped while the store is in its editing state, so the steps of one gesture do not each
        // add a history entry.
        if (!store_.editing) store_.commitHistory();
        store_.project = std::move(next);
        store_.reconcileSelection();
        store_.commitDocumentChange({.touchModified = false, .requestPreview = true});
    }
    // Updated on every accepted step; otherwise the next one would take the drag's own change for
    // a foreign one and cancel.
    lastDragClips_ = std::move(clips);
    return true;
}

void TimelineDragRouter::endDrag(const TimelineDragEvent& event) {
    // Applies the release position as a last step. It may also cancel the drag, in which case the
    // route is ignored and only the reset below remains.
    updateDrag(event);
    if (route_ == DragRoute::zoom && dragGeometry_ && zoomStart_ && zoomEnd_) {
        endZoom();
        return;
    }
    if (route_ == DragRoute::clip && !exceededClickThreshold_) {
        clickClip(event);
        resetDragState();
        return;
    }
    // A drag or scrub between two caption clicks keeps them from pairing as a double click.
    captionClickID_.reset();
    resetDragState();
}

void TimelineDragRouter::endZoom() {
    // These values are copied because resetDragState clears the geometry and both marquee ends
    // before the new zoom is set.
    double pps = dragGeometry_->pixelsPerSecond;
    double s = *zoomStart_;
    double e = *zoomEnd_;
    double width = visibleWidth ? visibleWidth() : 0;
    // Both tests are needed: a drag that went far but came back to within 5 points horizontally
    // still zooms as a click.
    TimelineZoom::Change change = exceededClickThreshold_ && std::abs(e - s) >= kClickThreshold
                                      ? TimelineZoom::marquee(s, e, pps, width)
                                      : TimelineZoom::click(*store_.timelineZoom, zoomOutClick_, s, pps, scrollOrigin_.x);
    double y = scroll_ ? scroll_->visibleOrigin().y : 0;
    resetDragState();
    store_.timelineZoom = change.zoom;
    if (scroll_)
        scroll_->scroll({change.scrollX, y},
                        std::max(width, TimelineZoom::contentWidth(change.zoom, store_.project->timelineDuration())));
}

void TimelineDragRouter::clickClip(const TimelineDragEvent& event) {
    if (*store_.isBusy || !dragGeometry_ || !draggedClip_) {
        captionClickID_.reset();
        return;
    }
    double t = dragGeometry_->time(event.x);
    if (dragTool_ == TimelineTool::razor) {
        // Cuts at the time under the pointer and returns before the seek below.
        store_.splitSelectedClipAtPlayhead(draggedClip_->id, t);
        return;
    }
    seek(t);
    const TimelineModifiers& m = event.modifiers;
    if (dragTool_ != TimelineTool::selection || !draggedClip_->caption || m.shift || m.control || m.option ||
        m.command) {
        captionClickID_.reset();
        return;
    }
    double now = dispatch::MainQueue::shared()->now();
    double distance = std::hypot(event.x - captionClickX_, event.y - captionClickY_);
    // The second click must hit the same clip, less than 5 points away and within the interval:
    // with the default 0.4, a click after 0.3 seconds pairs and one after 0.5 starts a new pair.
    if (captionClickID_ == draggedClip_->id && distance < kClickThreshold && now - captionClickTime_ <= doubleClickInterval) {
        captionClickID_.reset();
        Uuid clipID = draggedClip_->id;
        // The hook runs with the router already idle, so the clip's identifier is copied first.
        // The caller's second reset then finds no open gesture to commit.
        resetDragState();
        if (openCaption) openCaption(clipID);
        return;
    }
    captionClickID_ = draggedClip_->id;
    captionClickTime_ = now;
    captionClickX_ = event.x;
    captionClickY_ = event.y;
}

void TimelineDragRouter::resetDragState() {
    // Only a drag with an accepted step has a gesture to close. The modification date was already
    // set by applyStep, hence touchModified is false. The caption click fields are not cleared
    // here, since the first click of a pair must outlive its own gesture.
    if (movingClip_) {
        store_.editing = false;
        store_.carouselEditSession.reset();
        store_.commitDocumentChange({.touchModified = false, .requestPreview = true});
        store_.updateLiquifyPreparation();
    }
    movingClip_ = false;
    exceededClickThreshold_ = false;
    draggedClip_.reset();
    dragGeometry_.reset();
    dragProjectID_.reset();
    lastSeekTime_.reset();
    route_ = DragRoute::idle;
    editSession_.reset();
    lastDragClips_.reset();
    dragBaseProject_.reset();
    duplicateClipID_.reset();
    zoomStart_.reset();
    zoomEnd_.reset();
    snapGuide_.reset();
}

void TimelineDragRouter::endInterruptedDrag() {
    if (route_ == DragRoute::idle) return;
    captionClickID_.reset();
    resetDragState();
}

void TimelineDragRouter::cancelDrag() {
    if (route_ == DragRoute::idle) return;
    resetDragState();
    // Accepted steps stay in the project. Ignored instead of idle marks the press as still
    // running, until its release resets the route.
    route_ = DragRoute::ignored;
}

}  // namespace kavri
