// The store's own edits: the selected clip's numeric properties, timeline clip deletes and gaps, motion
// keyframes at the playhead and liquify brush steps on the selected layer.

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "Store/ListLookup.hpp"
#include "Store/StudioStore.hpp"
#include "Timeline/LinkedClips.hpp"
#include "Timeline/TimelineGaps.hpp"

namespace kavri {

namespace {

// Key times come out of floating-point subtraction, so setSelectedClipTiming matches a key to the
// playhead within this margin instead of by equality.
constexpr double kKeyframeTolerance = 1e-8;  // seconds
// Measured in pixels of the image file. Push steps shorter than this are gathered into one stroke
// by applyLiquifySegment.
constexpr double kQuarterPixel = 0.25;

// The keyframe property carrying the same motion value, or none.
double MotionKeyframe::*keyframeProperty(double TimelineClip::*property) {
    // Start, duration, source-in and any other property fall through to null, which tells
    // setSelectedClipTiming to write the clip itself.
    if (property == &TimelineClip::x) return &MotionKeyframe::x;
    if (property == &TimelineClip::y) return &MotionKeyframe::y;
    if (property == &TimelineClip::scale) return &MotionKeyframe::scale;
    if (property == &TimelineClip::opacity) return &MotionKeyframe::opacity;
    return nullptr;
}

}  // namespace

// In a timeline workspace a clip with a colour graph answers with the selected node's adjustments,
// not its own. A missing clip, node or layer gives default adjustments.
Adjustments StudioStore::activeAdjustments() const {
    if (usesTimeline(project->workspace)) {
        if (!selectedClipColorGraph()) {
            const TimelineClip* clip = selectedTimelineClip();
            return clip ? clip->adjustments : Adjustments{};
        }
        const VideoColorNode* node = selectedVideoColorNode();
        return node ? node->adjustments : Adjustments{};
    }
    const ImageLayer* layer = selectedImageLayer();
    return layer ? layer->adjustments : Adjustments{};
}

// Takes fractions of the canvas and returns fractions of the layer's frame. With a canvas 1000
// wide and a frame at 200 that is 500 wide, x = 0.45 becomes (450 - 200) / 500 = 0.5.
std::optional<NormalizedPoint> StudioStore::normalizedImagePoint(double x, double y) const {
    auto geometry = services_.editor->maskCanvasGeometry(*this);
    if (!geometry || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    const Rect& frame = geometry->layerFrame;
    double u = (x * geometry->canvasWidth - frame.x) / frame.width;
    double v = (y * geometry->canvasHeight - frame.y) / frame.height;
    // Written as a negated test so that a NaN, such as 0 / 0 from an empty frame, is refused along
    // with points outside the layer.
    if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) return std::nullopt;
    return NormalizedPoint{u, v};
}

// Builds a complete new clip list first and applies it only if the command succeeded and the list
// differs, so a refused or empty change makes no document edit. Start, duration and source-in go
// through the timeline service; other properties are written here.
void StudioStore::setSelectedClipTiming(double TimelineClip::*property, TimelineEditTimingPolicy policy, double value) {
    if (!std::isfinite(value)) return;
    const TimelineClip* selected = selectedTimelineClip();
    if (!selected) return;
    const TimelineClip clip = *selected;
    const StudioProject& p = *project;
    CowList<TimelineClip> clips;
    bool applied = runCommand([&] {
        if (property == &TimelineClip::start) {
            clips = services_.timeline->moveClip(p, clip.id, std::nullopt, value);
        } else if (property == &TimelineClip::duration) {
            // The service takes a change, not a target: setting a 5-second clip to 8 passes 3.
            clips = services_.timeline->trimEnd(p, clip.id, policy, *playheadTime, value - clip.duration);
        } else if (property == &TimelineClip::sourceIn) {
            // The slip is measured in timeline seconds.
            double rate = clip.playbackRate.value_or(1.0);
            // A later source-in is a negative slip. Moving it from 10 to 14 at rate 2 gives (10 -
            // 14) / 2 = -2.
            clips = services_.timeline->slip(p, clip.id, policy, *playheadTime, (clip.sourceIn - value) / rate);
        } else {
            clips = p.clips;
            TimelineClip& changed = clips.mutableAt(*indexOfID(clips, clip.id));
            double MotionKeyframe::*keyed = keyframeProperty(property);
            if (!changed.keyframes.empty() && keyed) {
                // Key times count from the clip's start. A playhead outside the clip lands on the
                // nearer end: start 10, duration 5 and playhead 17 give 5.
                double t = std::clamp(services_.timeline->currentTime(*this) - clip.start, 0.0, clip.duration);
                changed.keyframes = services_.timeline->keyframesInsertingKeyframe(clip, Uuid::random(), t);
                // The key is found by its time, not by the random id passed above, so each key
                // within the tolerance of t takes the value.
                for (MotionKeyframe& key : changed.keyframes)
                    if (std::abs(key.time - t) <= kKeyframeTolerance) key.*keyed = value;
            } else {
                changed.*property = value;
            }
        }
        // The engine sees the list inside the command, before applyDocumentEdit can put it in the
        // project.
        if (clips != p.clips) checkClipsWithVideoEngine(clips);
    });
    if (!applied || clips == p.clips) return;
    StudioProject edited = p;
    edited.clips = std::move(clips);
    applyDocumentEdit(std::move(edited));
}

// Deletes the clip together with its linked group. An empty group returns before playback or an
// open edit is touched.
void StudioStore::deleteClip(const Uuid& clipID) {
    if (*isBusy || !usesTimeline(project->workspace)) return;
    std::unordered_set<Uuid> doomed;
    for (const TimelineClip& c : linkedGroup(*project, clipID)) doomed.insert(c.id);
    if (doomed.empty()) return;
    services_.timeline->pause(*this);
    endEditing();
    CowList<TimelineClip> kept;
    // The remaining clips keep their order and their times; this loop does not close the space
    // left behind.
    for (std::size_t i = 0; i < project->clips.size(); ++i)
        if (!doomed.count(project->clips[i].id)) kept.appendShared(project->clips, i);
    commitClipList(std::move(kept));
}

bool StudioStore::selectTimelineGap(const TimelineTrackKey& lane, double time) {
    if (*isBusy || !usesTimeline(project->workspace)) return false;
    // Runs before the gap is measured, so whatever ending the edit changes is already reflected in
    // the gap and in the revision stored with it.
    endEditing();
    // The old selection goes even when no gap is found at this time.
    clearTimelineGapSelection();
    std::optional<TimelineGap> gap = services_.timeline->gapAt(*project, lane, time);
    if (!gap) return false;
    // A gap is only a measured interval, so it is stored with the project, session, workspace and
    // revision it was measured in. isGapSelectionCurrent decides from these whether it may still
    // be used.
    selectedTimelineGap = TimelineGapSelection{*gap, project->id, session, project->workspace, documentMutationRevision};
    return true;
}

// A stale selection reads as none but stays stored, since this method is const.
std::optional<TimelineGap> StudioStore::currentTimelineGap() const {
    if (!selectedTimelineGap->has_value() || !isGapSelectionCurrent(**selectedTimelineGap)) return std::nullopt;
    return (*selectedTimelineGap)->gap;
}

// Also drops the selected clip and asset, so call it before making a new selection, not after.
void StudioStore::clearTimelineGapSelection() {
    selectedTimelineGap = std::nullopt;
    selectedClip = std::nullopt;
    selectedAsset = std::nullopt;
}

void StudioStore::deleteSelectedTimelineGap() {
    if (*isBusy || !usesTimeline(project->workspace) || !selectedTimelineGap->has_value()) return;
    // A copy, because clearTimelineGapSelection empties the stored selection while the gap's start
    // is still needed for the seek.
    const TimelineGapSelection selection = **selectedTimelineGap;
    if (!isGapSelectionCurrent(selection)) {
        clearTimelineGapSelection();
        error = std::string(kGapChangedMessage);
        return;
    }
    CowList<TimelineClip> clips;
    // Computed and checked before pausing, so a refused deletion leaves playback and the selection
    // as they were.
    if (!runCommand([&] {
            clips = clipsAfterGapDeletion(*project, selection.gap);
            checkClipsWithVideoEngine(clips);
        }))
        return;
    services_.timeline->pause(*this);
    endEditing();
    // Checked again because the clips were computed before the pause and endEditing. If either
    // changed the project, committing the older list would overwrite that change.
    if (!isGapSelectionCurrent(selection)) {
        clearTimelineGapSelection();
        error = std::string(kGapChangedMessage);
        return;
    }
    commitClipList(std::move(clips));
    clearTimelineGapSelection();
    // Runs after the commit so that the duration is the new one. A gap start of 12 on a timeline
    // now 10 seconds long seeks to 10.
    services_.timeline->seek(*this, std::min(selection.gap.start, project->timelineDuration()));
    error = std::nullopt;
    status = std::string("빈 구간 삭제");
}

// A selected gap takes precedence over a selected clip.
void StudioStore::deleteTimelineSelection() {
    if (selectedTimelineGap->has_value()) {
        deleteSelectedTimelineGap();
    } else if (selectedClip->has_value()) {
        deleteClip(**selectedClip);
    }
}

void StudioStore::rippleTrim(TimelineRippleDirection direction, std::optional<double> time) {
    if (!usesTimeline(project->workspace) || *isBusy) return;
    const double at = time ? *time : services_.timeline->currentTime(*this);
    std::optional<TimelineRippleResult> result;
    // Two outcomes end the trim early: a failed command returns at once, while a successful one
    // with no result sets the status that there was nothing to trim.
    if (!runCommand([&] {
            result = TimelineRippleResult::compute(*project, *selectedClip, direction, at);
            if (result) checkClipsWithVideoEngine(result->clips);
        }))
        return;
    if (!result) {
        status = std::string(kRippleTrimNothingStatus);
        return;
    }
    services_.timeline->pause(*this);
    endEditing();
    commitClipList(std::move(result->clips));
    // Only the clips were moved out of the result, so its other fields are still readable. The
    // selection is set after the commit and before reconcileSelection looks at it.
    selectedClip = result->selectedClipID;
    reconcileSelection();
    services_.timeline->seek(*this, result->removedLower);
    error = std::nullopt;
    char text[160];
    // Tracks are counted from 0 but shown from 1. Removing 3.0 to 3.5 seconds at 30 frames per
    // second shows 15 frames.
    std::snprintf(text, sizeof text, "트랙 %d 기준 · %.0f프레임 리플 트림 · 모든 트랙 동기화", result->targetTrack + 1,
                  (result->removedUpper - result->removedLower) * project->frameRate);
    status = std::string(text);
}

// Replaces the whole list, so the clips passed in must have been derived from the project as it is
// now.
void StudioStore::commitClipList(CowList<TimelineClip> clips) {
    StudioProject edited = *project;
    edited.clips = std::move(clips);
    applyDocumentEdit(std::move(edited));
}

void StudioStore::addMotionKeyframeAtPlayhead() {
    const TimelineClip* selected = selectedTimelineClip();
    if (!selected) return;
    // With the playhead past the end, the key goes on the end: start 4, duration 6 and playhead 12
    // give 6.
    double t = std::clamp(services_.timeline->currentTime(*this) - selected->start, 0.0, selected->duration);
    StudioProject edited = *project;
    TimelineClip& clip = edited.clips.mutableAt(*indexOfID(edited.clips, selected->id));
    clip.keyframes = services_.timeline->keyframesInsertingKeyframe(clip, Uuid::random(), t);
    applyDocumentEdit(std::move(edited));
}

// Liquify brush steps.

std::optional<StudioStore::LiquifyGestureSegment> StudioStore::applyLiquifySegment(
    const std::optional<LiquifyGestureSegment>& previous, CanvasPoint from, CanvasPoint to) {
    // The returned segment is a handle for merging: the caller passes it back as previous with the
    // next step. An empty result means the next step starts a new stroke.
    const StudioProject& p = *project;
    if (usesTimeline(p.workspace) || *compareOriginal) return std::nullopt;
    const ImageLayer* layer = selectedImageLayer();
    if (!layer) return std::nullopt;
    const MediaAsset* asset = p.asset(layer->assetID);
    if (!asset || asset->width < 1 || asset->height < 1) return std::nullopt;
    if (p.workspace != Workspace::raw && !layer->isVisible) return std::nullopt;
    for (double v : {from.x, from.y, to.x, to.y, *brushRadius, *brushStrength})
        if (!std::isfinite(v)) return std::nullopt;
    if (!(*brushStrength > 0)) return std::nullopt;
    auto f = normalizedImagePoint(from.x, from.y);
    auto t = normalizedImagePoint(to.x, to.y);
    if (!f || !t) return std::nullopt;
    // A push that has not moved adds nothing and keeps the handle, so the next step can still
    // merge.
    if (*liquifyMode == LiquifyMode::push && *f == *t) return previous;

    // The brush radius is a fraction of the canvas's shorter side; a stroke's, of the layer frame's.
    auto geometry = services_.editor->maskCanvasGeometry(*this);
    // A brush radius of 0.1 on a 1600 by 900 canvas is 90 pixels; on a layer frame of 450 by 600
    // that is 90 / 450 = 0.2.
    double radius = geometry ? *brushRadius * std::min(geometry->canvasWidth, geometry->canvasHeight) /
                                   std::min(geometry->layerFrame.width, geometry->layerFrame.height)
                             : 0.0;
    // Also catches missing geometry, which gives 0 above, and a frame of no size, which gives
    // infinity or NaN.
    if (!std::isfinite(radius) || !(radius > 0)) return std::nullopt;

    const double width = asset->width;
    const double height = asset->height;
    auto pixelLength = [&](NormalizedPoint a, NormalizedPoint b) {
        return std::hypot((b.x - a.x) * width, (b.y - a.y) * height);
    };
    const LiquifyMode mode = *liquifyMode;
    const double strength = *brushStrength;
    const bool tiny = mode == LiquifyMode::push && pixelLength(*f, *t) < kQuarterPixel;
    const std::size_t count = layer->strokes.size();
    // The id and index are copied because applyStrokeChange replaces the project that the layer
    // pointer leads into.
    const Uuid layerID = layer->id;
    const std::size_t layerIndex = *indexOfID(p.layers, layerID);

    // Merging rewrites the last stroke, so the handle must still describe it: same session,
    // revision and layer, nothing added after it, and equal contents.
    bool validPrevious = previous && previous->session == session && previous->revision == documentMutationRevision &&
                         previous->layerID == layerID && count == previous->index + 1 &&
                         layer->strokes.back() == previous->stroke;
    // One stroke has one radius and strength, so a change of either starts a new stroke, as does a
    // step that does not begin where the last one ended.
    if (tiny && validPrevious && *f == previous->stroke.to && previous->stroke.mode == LiquifyMode::push &&
        radius == previous->stroke.radius && strength == previous->stroke.strength) {
        NormalizedPoint start = previous->stroke.from;
        StudioProject changed = p;
        CowList<LiquifyStroke>& strokes = changed.layers.mutableAt(layerIndex).strokes;
        if (start == *t) {
            // The movement came back to the stroke's start: the stroke has no effect left.
            strokes.pop_back();
            applyStrokeChange(std::move(changed));
            return std::nullopt;
        }
        LiquifyStroke merged{start, *t, radius, strength, mode};
        strokes.mutableAt(previous->index) = merged;
        applyStrokeChange(std::move(changed));
        // Steps of 0.1 pixels in a line grow the stroke to 0.2, which can still be extended, then
        // to 0.3, which closes it.
        if (pixelLength(start, *t) >= kQuarterPixel) return std::nullopt;
        // The revision is read after the change was applied; the one from before could fail the
        // check on the next step.
        return LiquifyGestureSegment{session, documentMutationRevision, layerID, previous->index, merged};
    }

    LiquifyStroke stroke{*f, *t, radius, strength, mode};
    StudioProject changed = p;
    changed.layers.mutableAt(layerIndex).strokes.push_back(stroke);
    applyStrokeChange(std::move(changed));
    if (!tiny) return std::nullopt;
    // The count was taken before the push, so it is the new stroke's index: with 3 strokes already
    // there, the new one is at 3.
    return LiquifyGestureSegment{session, documentMutationRevision, layerID, count, stroke};
}

// Brush steps skip the edit sequence's comparison, schema raise and selection repair: each step
// changes the stroke list, and nothing a stroke does affects either.
void StudioStore::applyStrokeChange(StudioProject changed) {
    changed.modified = now();
    // History is committed while project still holds the old state. During an open edit it is
    // skipped, so the steps of one drag add no entries here.
    if (!editing) commitHistory();
    project = std::move(changed);
    // The modification time was already set above, so the commit is told not to touch it.
    commitDocumentChange({.touchModified = false, .requestPreview = true});
}

}  // namespace kavri
