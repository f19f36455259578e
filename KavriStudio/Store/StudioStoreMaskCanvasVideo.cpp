/*
 * Turns pointer events over the video frame into edits of the selected clip's masks. handlePointer
 * hit-tests a press against controls built from the masks as they look at the playhead, starts a
 * drag on a hit, and feeds later events to updateVideoMaskCanvasDrag. That passes the reshaped
 * component to updateVideoMaskComponent, which stores it as a shape keyframe or as a shift of the
 * whole shape. Evaluation and storage both take their time from videoMaskTime, so an edit lands at
 * the moment that is shown. Between events the session keeps the drag, the geometry of the press
 * and an ignore flag, and endDrag clears them and closes the editing gesture.
 */
#include "Store/StudioStoreMaskCanvasVideo.hpp"

#include <algorithm>
#include <cmath>

#include "Motion/MotionValue.hpp"
#include "Store/StudioStoreVideoMaskEdits.hpp"

namespace kavri {

namespace {

// Shape keys whose times differ by no more than this count as the same moment, so rounding does
// not leave two keys for one frame.
constexpr double kKeyframeTolerance = 0.000001;

bool finitePositive(double v) { return std::isfinite(v) && v > 0; }

// The result points into `mask` and is valid only while that mask lives and its components stay
// unchanged.
const MaskComponent* componentIn(const LayerMask& mask, const Uuid& id) {
    const auto found = std::ranges::find(mask.components, id, &MaskComponent::id);
    return found == mask.components.end() ? nullptr : &*found;
}

// The stable order of the hit candidates: the nearer, then the selected, then shape handles.
std::optional<MaskCanvasControl> bestHit(const std::vector<MaskCanvasControl>& controls, Point at) {
    std::optional<MaskCanvasControl> best;
    double bestDistance = 0;
    for (const MaskCanvasControl& c : controls) {
        const double d = std::hypot(c.position.x - at.x, c.position.y - at.y);
        if (!(d <= VideoMaskPointerSession::kHitRadius)) continue;
        if (!best || MaskCanvasControl::hitOrder(c, d, *best, bestDistance)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

double videoMaskTime(const StudioStore& store) {
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip) return 0;
    // The playhead is held inside the clip before the playback rate is applied. With start 10,
    // duration 4, sourceIn 2, rate 2 and no offset, a playhead at 11.5 gives 2 + 1.5 × 2 = 5, and
    // one at 20 gives 2 + 4 × 2 = 10.
    const double local = std::min(std::max(*store.playheadTime - clip->start, 0.0), clip->duration);
    return clip->sourceIn + local * clip->playbackRate.value_or(1) + clip->maskTimeOffset.value_or(0);
}

bool videoMaskCanvasActive(const StudioStore& store) {
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip || !store.hasVideoMaskTarget() || !store.isCreativePanelVisible(CreativePanelKind::masks) ||
        !*store.maskEditingEnabled || *store.compareOriginal)
        return false;
    const double t = *store.playheadTime;
    // The end is excluded: a clip that starts at 10 and lasts 4 is active at 10 but not at 14,
    // where an adjoining clip would begin.
    return clip->start <= t && t < clip->start + clip->duration;
}

std::optional<VideoMaskGeometry> videoMaskGeometry(const StudioStore& store, double viewWidth, double viewHeight) {
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip) return std::nullopt;
    const StudioProject& project = *store.project;
    const double wc = double(project.canvasWidth), hc = double(project.canvasHeight);
    double ws = wc, hs = hc;
    // An adjustment layer takes the canvas size as its source size; any other clip needs its asset
    // for that.
    if (!clip->isAdjustmentLayer.value_or(false)) {
        const MediaAsset* asset = project.asset(clip->assetID);
        if (!asset) return std::nullopt;
        ws = asset->width;
        hs = asset->height;
    }
    // Motion runs on time since the clip's start, without the playback rate or source offset that
    // videoMaskTime applies.
    const double tau = *store.playheadTime - clip->start;
    double x = clip->x, y = clip->y, scale = clip->scale;
    // Keyframes replace the clip's own position and scale. Quick motion then works on whichever
    // values hold, adding to the position and multiplying the scale.
    if (const std::optional<MotionValue> value = evaluateKeyframes(clip->keyframes, tau)) {
        x = value->x;
        y = value->y;
        scale = value->scale;
    }
    if (clip->quickMotion) {
        const QuickMotionOffset offset = clip->quickMotion->sample(tau, clip->duration);
        x += offset.dx;
        y += offset.dy;
        scale *= offset.scale;
    }
    // The sizes are checked before the divisions below, and the negated comparisons also turn away
    // values that are not numbers.
    if (!finitePositive(viewWidth) || !finitePositive(viewHeight) || !(wc >= 1) || !(hc >= 1) || !(ws >= 1) ||
        !(hs >= 1) || !finitePositive(scale) || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    // The source is fitted whole into the canvas, then scaled and centred. A 1000 × 1000 source on
    // a 1920 × 1080 canvas has fit 1.08, so at scale 1 and position 0, 0 its rectangle is 1080 ×
    // 1080 at 420, 0. The clip's y is subtracted where x is added.
    const double fit = std::min(wc / ws, hc / hs);
    const double w = fit * scale * ws, h = fit * scale * hs;
    const std::optional<MaskCanvasMapping> source =
        MaskCanvasMapping::make(wc, hc, Rect{x + (wc - w) / 2, (hc - h) / 2 - y, w, h});
    if (!source) return std::nullopt;
    // The canvas is fitted into the view the same way: 1920 × 1080 in a 960 × 600 view gives k =
    // 0.5 and a frame of 960 × 540 at 0, 30.
    const double k = std::min(viewWidth / wc, viewHeight / hc);
    return VideoMaskGeometry{*source, Rect{(viewWidth - k * wc) / 2, (viewHeight - k * hc) / 2, k * wc, k * hc}};
}

std::vector<LayerMask> videoMasksAtPlayhead(const StudioStore& store) {
    const double t = videoMaskTime(store);
    std::vector<LayerMask> result;
    for (const LayerMask& mask : store.videoMasks()) result.push_back(mask.evaluated(t));
    return result;
}

// Takes a component as it looks at the playhead and works back to the stored points and keys that
// produce that look. An edit that is invalid, or whose component is not in the selected mask,
// changes nothing.
void updateVideoMaskComponent(StudioStore& store, const MaskComponent& edited) {
    if (!edited.isValid()) return;
    const std::optional<LayerMask> mask = store.videoMaskSelectionMask();
    if (!mask) return;
    const MaskComponent* found = componentIn(*mask, edited.id);
    if (!found) return;
    const MaskComponent old = *found;
    const double t = videoMaskTime(store);
    std::vector<MaskShapeKeyframe> keys = old.animation ? old.animation->shapeKeyframes : std::vector<MaskShapeKeyframe>{};

    // Tracking shows a stored point p at centre + scale × (p − origin); the edit is shown, so undo it.
    std::vector<NormalizedPoint> stored = edited.points;
    if (old.animation && old.animation->trackingOrigin) {
        // Example on one axis: with centre 0.6, scale 2 and origin 0.5, a shown 0.8 is stored as
        // (0.8 − 0.6) / 2 + 0.5 = 0.6. Without a sample at this time the points are stored as
        // shown.
        if (const std::optional<MaskTrackingSample> s = MaskAnimation::trackingSample(old.animation->tracking, t)) {
            const NormalizedPoint origin = *old.animation->trackingOrigin;
            for (NormalizedPoint& p : stored)
                p = {(p.x - s->center.x) / s->scaleX + origin.x, (p.y - s->center.y) / s->scaleY + origin.y};
        }
    }

    MaskComponent n = edited;
    if (*store.videoMaskFrameEditing) {
        if (keys.empty()) {
            if (const TimelineClip* clip = store.selectedTimelineClip()) {
                // The shape before the edit stays pinned at the clip's first frame.
                const double start = clip->sourceIn + clip->maskTimeOffset.value_or(0);
                if (t > start + kKeyframeTolerance) keys.push_back({start, old.points});
            }
        }
        // Removing a key at this moment first makes the edit replace it rather than duplicate it.
        // The new key is appended, so the sort is needed to restore time order.
        std::erase_if(keys, [&](const MaskShapeKeyframe& k) { return std::abs(k.time - t) <= kKeyframeTolerance; });
        keys.push_back({t, stored});
        std::ranges::stable_sort(keys, {}, &MaskShapeKeyframe::time);
        // The new shape lives in its key only, so the base points go back to their old values. The
        // copied animation keeps its tracking data.
        n.points = old.points;
        MaskAnimation animation = old.animation.value_or(MaskAnimation{});
        animation.shapeKeyframes = std::move(keys);
        n.animation = std::move(animation);
    } else {
        // These are the points before tracking, in the same space as `stored`, so their difference
        // is purely the edit.
        const std::vector<NormalizedPoint> shown =
            keys.empty() ? old.points : MaskAnimation::shapePoints(old.points, keys, t);
        if (shown.size() != stored.size()) return;
        // Applies that difference point by point: if a point is shown at 0.40 and edited to 0.45,
        // a base value of 0.30 becomes 0.35 and a key's 0.50 becomes 0.55. Shifting the base and
        // the keys alike keeps the motion between keys. A key with another number of points stays
        // as it is.
        auto moved = [&](std::vector<NormalizedPoint> points) {
            if (points.size() != stored.size()) return points;
            for (std::size_t i = 0; i < points.size(); ++i)
                points[i] = {points[i].x + stored[i].x - shown[i].x, points[i].y + stored[i].y - shown[i].y};
            return points;
        };
        n.points = moved(old.points);
        n.animation = old.animation;
        if (n.animation)
            for (MaskShapeKeyframe& k : n.animation->shapeKeyframes) k.points = moved(k.points);
    }
    // Checked again, because the rebuilt points and animation are not the ones tested at the
    // start.
    if (!n.isValid()) return;
    store.updateVideoMask(std::nullopt, [&](LayerMask& m) { replaceComponent(m, edited.id, n); });
}

std::optional<MaskCanvasDrag> beginVideoMaskCanvasDrag(StudioStore& store, const MaskCanvasControl& control,
                                                       const VideoMaskGeometry& g, Point location) {
    if (!videoMaskCanvasActive(store) || !store.selectedClip->has_value()) return std::nullopt;
    std::optional<LayerMask> mask;
    for (const LayerMask& m : store.videoMasks())
        if (m.id == control.maskID) {
            mask = m;
            break;
        }
    const MaskComponent* component = mask ? componentIn(*mask, control.componentID) : nullptr;
    if (!component) return std::nullopt;
    const MaskComponent pressed = *component;
    store.selectVideoMask(mask->id, pressed.id);
    MaskCanvasControl::Kind kind = control.kind;
    // A pin becomes a move for every tool here, with no exception for brush or raster components
    // as on the photo canvas.
    if (kind.value == MaskCanvasControl::Kind::Case::pin) kind = MaskCanvasControl::Kind::of(MaskCanvasControl::Kind::Case::move);
    const Rect& pf = g.programFrame;
    // View y grows downward and unit y upward, hence the flip. In a frame of 960 × 540 at 0, 30,
    // the point 240, 165 becomes u = 0.25 and v = 0.75.
    const double u = (location.x - pf.x) / pf.width, v = 1 - (location.y - pf.y) / pf.height;
    // The drag's layerID slot holds the clip's id, which is what the update compares. The
    // component is evaluated first, so the drag starts from the visible shape.
    return MaskCanvasDrag{**store.selectedClip, mask->id, pressed.evaluated(videoMaskTime(store)), kind,
                          g.source.normalizedPoint(u, v), g.source, false};
}

void updateVideoMaskCanvasDrag(StudioStore& store, MaskCanvasDrag& drag, double x, double y) {
    if (!videoMaskCanvasActive(store) || *store.selectedClip != drag.layerID) return;
    const std::optional<LayerMask> mask = store.videoMaskSelectionMask();
    if (!mask || mask->id != drag.maskID) return;
    const MaskComponent* found = componentIn(*mask, drag.component.id);
    if (!found) return;
    // Both sides of the comparison are shapes as shown; the raw stored points could differ from
    // the edit even when the pointer has not moved.
    const MaskComponent shown = found->evaluated(videoMaskTime(store));
    const MaskComponent edited = drag.applied(x, y);
    if (!edited.isValid() || edited == shown) return;
    if (!drag.didEdit) {
        store.beginEditing();
        drag.didEdit = true;
    }
    updateVideoMaskComponent(store, edited);
}

std::vector<MaskCanvasControl> videoMaskCanvasControls(const StudioStore& store, const VideoMaskGeometry& g,
                                                       const std::optional<Uuid>& selectedComponent) {
    const std::optional<LayerMask> selected = store.videoMaskSelectionMask();
    // Control positions are relative to the program frame, so a view point needs the frame's
    // origin subtracted before the hit test.
    return MaskCanvasControl::controls(videoMasksAtPlayhead(store), selected ? std::optional<Uuid>(selected->id) : std::nullopt,
                                       selectedComponent, g.programFrame.width, g.programFrame.height, g.source);
}

void VideoMaskPointerSession::handlePointer(StudioStore& store, Phase phase, Point location, Point startLocation,
                                            const VideoMaskGeometry& g) {
    const Rect& pf = g.programFrame;
    switch (phase) {
    case Phase::began: {
        // A press that arrives while an earlier drag is still held closes that drag's gesture
        // first.
        endDrag(store, false);
        if (!videoMaskCanvasActive(store)) {
            ignoreUntilMouseUp = true;
            return;
        }
        const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
        const std::vector<MaskCanvasControl> controls =
            videoMaskCanvasControls(store, g, component ? std::optional<Uuid>(component->id) : std::nullopt);
        const Point inFrame{startLocation.x - pf.x, startLocation.y - pf.y};
        if (const std::optional<MaskCanvasControl> hit = bestHit(controls, inFrame)) {
            drag = beginVideoMaskCanvasDrag(store, *hit, g, startLocation);
            // The frame of the press is kept for the whole drag, so a geometry that changes midway
            // does not make the shape jump.
            dragGeometry = g;
            return;
        }
        ignoreUntilMouseUp = true;
        return;
    }
    case Phase::changed:
    case Phase::ended:
        // The release applies its own location too, before the drag is ended.
        if (!ignoreUntilMouseUp && drag && dragGeometry) {
            const Rect& f = dragGeometry->programFrame;
            updateVideoMaskCanvasDrag(store, *drag, (location.x - f.x) / f.width, 1 - (location.y - f.y) / f.height);
        }
        if (phase == Phase::ended) endDrag(store, false);
        return;
    case Phase::cancelled:
        // Cancelling keeps the edits made so far and ignores the rest of the press until its
        // release or a new press.
        endDrag(store, true);
        return;
    }
}

void VideoMaskPointerSession::endDrag(StudioStore& store, bool keepIgnoring) {
    // Read before the drag is reset, since the last line needs it: a cancel with no press under
    // way must not leave the session ignoring events.
    const bool wasBusy = drag.has_value() || ignoreUntilMouseUp;
    // The gesture opened at the drag's first change closes here: the whole drag is one undo step.
    if (drag && drag->didEdit) store.endEditing();
    drag.reset();
    dragGeometry.reset();
    ignoreUntilMouseUp = keepIgnoring && wasBusy;
}

}  // namespace kavri
