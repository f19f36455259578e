/*
 * Edits the masks of the selected clip or colour node and converts mask geometry to and from the
 * percentages shown in number fields. Component edits change a copy of the selected component and
 * hand it back to the store, through storeSelectedComponent for keys, tracking and polygon points
 * and through updateVideoMaskComponent for typed numbers. Shape keys are placed and searched at
 * the time given by videoMaskTime, which is not timeline time, so jumping to a key converts its
 * time first.
 */
#include "Store/StudioStoreVideoMaskEdits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Store/ListLookup.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"

namespace kavri {

namespace {

// In seconds. Times are computed doubles, so two that mean the same key may differ in their last
// digits.
constexpr double kKeyframeTolerance = 0.000001;
constexpr std::size_t kPolygonMinPoints = 3;
constexpr std::size_t kPolygonMaxPoints = 64;

// Null when the project has no such clip. The pointer reaches into the given project, so it must
// not outlive it or a change to its clip list.
TimelineClip* clipIn(StudioProject& project, const Uuid& clipID) {
    const std::optional<std::size_t> index = indexOfID(project.clips, clipID);
    return index ? &project.clips.mutableAt(*index) : nullptr;
}

// Removes every mask with the id from the clip's masks; nothing when neither is there.
void removeClipMask(StudioProject& project, const Uuid& maskID, const Uuid& clipID) {
    TimelineClip* clip = clipIn(project, clipID);
    if (!clip || !clip->masks) return;
    bool any = false;
    // Searched first so that a miss leaves the list untouched instead of rebuilding it.
    for (const LayerMask& m : *clip->masks) any = any || m.id == maskID;
    if (!any) return;
    CowList<LayerMask> kept;
    for (const LayerMask& m : *clip->masks)
        if (m.id != maskID) kept.push_back(m);
    // Removing the last mask leaves an empty list here, not an absent one.
    clip->masks = std::move(kept);
}

// Puts a changed copy of the selected component back into the selected mask.
void storeSelectedComponent(StudioStore& store, const MaskComponent& changed) {
    // An invalid component is dropped without telling the caller. The replacement is found by id,
    // so callers must leave the copy's id unchanged.
    if (!changed.isValid()) return;
    store.updateVideoMask(std::nullopt, [&](LayerMask& mask) { replaceComponent(mask, changed); });
}

}  // namespace

void appendComponent(LayerMask& mask, const MaskComponent& component) { mask.components.push_back(component); }

void replaceComponent(LayerMask& mask, const Uuid& id, const MaskComponent& with) {
    const auto found = std::ranges::find(mask.components, id, &MaskComponent::id);
    if (found != mask.components.end()) *found = with;
}

void replaceComponent(LayerMask& mask, const MaskComponent& component) { replaceComponent(mask, component.id, component); }

void removeComponents(LayerMask& mask, const Uuid& id) { std::erase_if(mask.components, [&](const MaskComponent& c) { return c.id == id; }); }

bool canTrackVideoMask(const StudioStore& store) {
    const TimelineClip* clip = store.selectedTimelineClip();
    const MediaAsset* asset = clip ? store.project->asset(clip->assetID) : nullptr;
    if (!asset || asset->kind != MediaKind::video) return false;
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    return component && component->evaluated(videoMaskTime(store)).trackingBounds().has_value();
}

std::optional<std::string> videoMaskTrackingSummary(const std::optional<MaskComponent>& component) {
    if (!component || !component->animation || component->animation->tracking.empty()) return std::nullopt;
    // The check above ensures a first and a last sample. They serve as the time range, which
    // relies on samples being in time order: 48 samples from 1.00 to 2.96 with 3 bridged give "추적
    // 48프레임 · 보간 3프레임 · 1.00–2.96초 (원본)".
    const auto& samples = component->animation->tracking;
    char times[96];
    std::snprintf(times, sizeof times, "%.2f–%.2f", samples.front().time, samples.back().time);
    // The samples the tracker did not find the shape on and placed on the motion around them.
    const auto bridged = std::ranges::count_if(samples, [](const MaskTrackingSample& s) { return s.bridged.value_or(false); });
    const std::string counted = std::to_string(samples.size()) + "프레임" +
                                (bridged > 0 ? " · 보간 " + std::to_string(bridged) + "프레임" : std::string());
    return "추적 " + counted + " · " + times + "초 (원본)";
}

void setVideoMaskInverted(StudioStore& store, bool inverted, const std::optional<Uuid>& maskID) {
    store.updateVideoMask(maskID, [&](LayerMask& mask) { mask.inverted = inverted; });
}

void setVideoMaskEnabled(StudioStore& store, bool enabled, const std::optional<Uuid>& maskID) {
    store.updateVideoMask(maskID, [&](LayerMask& mask) { mask.isEnabled = enabled; });
}

void setVideoMaskEffect(StudioStore& store, const std::string& label, const std::optional<Uuid>& maskID) {
    const MaskEffect effect = label == "클립 가리기" ? MaskEffect::visibility : MaskEffect::adjustments;
    store.updateVideoMask(maskID, [&](LayerMask& mask) { mask.effect = effect; });
}

void setVideoMaskValue(StudioStore& store, double value, double LayerMask::*field, double scale,
                       const std::optional<Uuid>& maskID) {
    // The scale is a divisor and must not be zero: 35 with a scale of 100 stores 0.35.
    store.updateVideoMask(maskID, [&](LayerMask& mask) { mask.*field = value / scale; });
}

void setVideoMaskAdjustment(StudioStore& store, double value, double MaskAdjustments::*field,
                            const std::optional<Uuid>& maskID) {
    // Stored as given, without the scaling that setVideoMaskValue applies.
    store.updateVideoMask(maskID, [&](LayerMask& mask) { mask.adjustments.*field = value; });
}

// The mask lives either in the clip's own list or, when videoMaskNodeID is set, in a node of the
// clip's colour graph. Both cases edit a copy of the project, so an early return discards the
// deletion.
void deleteVideoMask(StudioStore& store, const Uuid& maskID) {
    const TimelineClip* clip = store.selectedTimelineClip();
    // Checked before endEditing, so an id that is not among the target's masks does not close an
    // open gesture.
    if (!store.hasVideoMaskTarget() || !clip || !findByID(store.videoMasks(), maskID)) return;
    store.endEditing();
    StudioProject changed = *store.project;
    if (!store.videoMaskNodeID->has_value()) {
        removeClipMask(changed, maskID, clip->id);
    } else {
        // A node holds at most one mask: deleting it leaves the node without a mask.
        TimelineClip* target = clipIn(changed, clip->id);
        if (*store.isBusy || !target || !target->colorGraph) return;
        for (VideoColorNode& node : target->colorGraph->nodes)
            if (node.id == **store.videoMaskNodeID) node.mask.reset();
        // Called only for its check: the result is discarded, and a failure abandons the copy.
        if (!store.runCommand([&] { target->colorGraph->validated(); })) return;
    }
    if (changed == *store.project) return;
    store.applyDocumentEdit(std::move(changed));
    // Read after the commit, so the list no longer holds the deleted mask. The component is chosen
    // after selectedMask is set, because it has to come from the newly selected mask.
    const CowList<LayerMask> masks = store.videoMasks();
    store.selectedMask = masks.empty() ? std::nullopt : std::optional<Uuid>(masks.front().id);
    const std::optional<LayerMask> first = store.videoMaskSelectionMask();
    store.selectedMaskComponent =
        first && !first->components.empty() ? std::optional<Uuid>(first->components.front().id) : std::nullopt;
}

void addVideoMaskShapeKeyframe(StudioStore& store) {
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    if (!component) return;
    store.endEditing();
    const double t = videoMaskTime(store);
    MaskComponent changed = *component;
    MaskAnimation animation = changed.animation.value_or(MaskAnimation{});
    // The first key takes the plain outline. Later ones take the shape the existing keys give at
    // this time, so adding a key does not alter what is shown there.
    std::vector<NormalizedPoint> shape = animation.shapeKeyframes.empty()
                                             ? changed.points
                                             : MaskAnimation::shapePoints(changed.points, animation.shapeKeyframes, t);
    // The old key goes before the new one is added, which keeps one key per moment.
    std::erase_if(animation.shapeKeyframes,
                  [&](const MaskShapeKeyframe& k) { return std::abs(k.time - t) <= kKeyframeTolerance; });
    animation.shapeKeyframes.push_back({t, std::move(shape)});
    // The jump search stops at the first key beyond the playhead, so the list must stay in time
    // order: adding 2 to keys at 1 and 3 appends it last, and the sort moves it between them.
    std::ranges::stable_sort(animation.shapeKeyframes, {}, &MaskShapeKeyframe::time);
    changed.animation = std::move(animation);
    storeSelectedComponent(store, changed);
}

void deleteVideoMaskShapeKeyframe(StudioStore& store) {
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    if (!component) return;
    store.endEditing();
    MaskComponent changed = *component;
    if (changed.animation) {
        const double t = videoMaskTime(store);
        const double rate = double(store.project->frameRate);
        // At 25 fps this is 0.02 s, so with the playhead at 4.00 keys strictly between 3.98 and
        // 4.02 go. A frame rate of zero gives a width of zero, and the strict comparison then
        // removes nothing.
        const double halfFrame = rate > 0 ? 0.5 / rate : 0;
        std::erase_if(changed.animation->shapeKeyframes,
                      [&](const MaskShapeKeyframe& k) { return std::abs(k.time - t) < halfFrame; });
    }
    storeSelectedComponent(store, changed);
}

void clearVideoMaskAnimation(StudioStore& store, bool trackingOnly) {
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    if (!component) return;
    store.endEditing();
    MaskComponent changed = *component;
    if (changed.animation) {
        // The two modes exclude each other: clearing shape keys leaves the tracking in place, and
        // clearing tracking leaves the keys.
        if (trackingOnly) {
            changed.animation->tracking.clear();
            changed.animation->trackingOrigin.reset();
        } else {
            changed.animation->shapeKeyframes.clear();
        }
    }
    storeSelectedComponent(store, changed);
}

void editVideoMaskPolygonPoint(StudioStore& store, int index, bool remove) {
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    if (!component || component->tool != MaskTool::polygon || index < 0) return;
    const std::size_t i = std::size_t(index);
    const std::size_t count = component->points.size();
    // Each shape key holds its own list of points, so changing the number of points in the plain
    // outline would leave the two out of step.
    if (i >= count || (component->animation && !component->animation->shapeKeyframes.empty())) return;
    store.endEditing();
    MaskComponent changed = *component;
    std::vector<NormalizedPoint>& points = changed.points;
    if (remove) {
        if (count <= kPolygonMinPoints) return;
        points.erase(points.begin() + std::ptrdiff_t(i));
    } else {
        if (count >= kPolygonMaxPoints) return;
        // The remainder closes the outline: in a square, index 3 pairs with point 0 and the new
        // point goes in at index 4. Both ends are copied because the insert can move the vector's
        // storage. Points (0.2, 0.4) and (0.6, 0.4) give (0.4, 0.4).
        const NormalizedPoint a = points[i], b = points[(i + 1) % count];
        points.insert(points.begin() + std::ptrdiff_t(i + 1), NormalizedPoint{(a.x + b.x) / 2, (a.y + b.y) / 2});
    }
    storeSelectedComponent(store, changed);
}

std::string videoMaskFrameEditingSelection(const StudioStore& store) {
    return *store.videoMaskFrameEditing ? "현재 프레임" : "전체 구간";
}

void setVideoMaskFrameEditingSelection(StudioStore& store, const std::string& selection) {
    store.endEditing();
    store.videoMaskFrameEditing = selection == "현재 프레임";
}

std::optional<double> videoMaskShapeKeyframeJumpTime(const StudioStore& store, bool previous) {
    const TimelineClip* clip = store.selectedTimelineClip();
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    if (!clip || !component || !component->animation) return std::nullopt;
    // The margin keeps a key that lies at the playhead from being found again.
    constexpr double kMargin = 0.00001;
    const double t = videoMaskTime(store);
    const std::vector<MaskShapeKeyframe>& keys = component->animation->shapeKeyframes;
    std::optional<double> found;
    // Going back, the search starts from the latest key, so the first hit in either direction is
    // the nearest one.
    if (previous) {
        for (auto k = keys.rbegin(); k != keys.rend() && !found; ++k)
            if (k->time < t - kMargin) found = k->time;
    } else {
        for (auto k = keys.begin(); k != keys.end() && !found; ++k)
            if (k->time > t + kMargin) found = k->time;
    }
    if (!found) return std::nullopt;
    const double rate = clip->playbackRate.value_or(1);
    // Written as a negation so that NaN is refused along with zero and negative rates, before the
    // division below.
    if (!(rate > 0)) return std::nullopt;
    // Undoes the clip's trim, mask offset and speed to get timeline time: with start 10, sourceIn
    // 4, no offset and rate 2, a key at 7 lies at 10 + (7 − 4) / 2 = 11.5.
    return clip->start + (*found - clip->maskTimeOffset.value_or(0) - clip->sourceIn) / rate;
}

void jumpToVideoMaskShapeKeyframe(StudioStore& store, bool previous) {
    const std::optional<double> time = videoMaskShapeKeyframeJumpTime(store, previous);
    if (!time) return;
    store.services().timeline->pause(store);
    store.services().timeline->seek(store, *time);
}

std::optional<VideoMaskMenuSubject> videoMaskCanvasMenuSubject(const StudioStore& store, const VideoMaskGeometry& g,
                                                               std::optional<Point> hover) {
    if (hover) {
        // The handles are compared in coordinates relative to the program frame, so the pointer is
        // moved into them first.
        const Point at{hover->x - g.programFrame.x, hover->y - g.programFrame.y};
        std::optional<MaskCanvasControl> best;
        double bestDistance = 0;
        for (const MaskCanvasControl& c : videoMaskCanvasControls(store, g, *store.selectedMaskComponent)) {
            const double d = std::hypot(c.position.x - at.x, c.position.y - at.y);
            // The negated test also skips a handle whose distance is NaN.
            if (!(d <= VideoMaskPointerSession::kHitRadius)) continue;
            // The first handle in reach is taken as it is; after that hitOrder decides, and
            // bestDistance must change together with best for the next comparison to be right.
            if (!best || MaskCanvasControl::hitOrder(c, d, *best, bestDistance)) {
                best = c;
                bestDistance = d;
            }
        }
        if (best) return VideoMaskMenuSubject{best->maskID, best->componentID};
    }
    const std::optional<LayerMask> selected = store.videoMaskSelectionMask();
    if (!selected) return std::nullopt;
    return VideoMaskMenuSubject{selected->id, *store.selectedMaskComponent};
}

namespace {

// The selected component as shown at the playhead, when it is the one a field was built for.
std::optional<MaskComponent> shownComponent(const StudioStore& store, const Uuid& componentID) {
    const std::optional<MaskComponent> c = store.videoMaskSelectionComponent();
    // A different id counts as no component, so a field built for an earlier selection cannot
    // write into the present one.
    if (!c || c->id != componentID) return std::nullopt;
    return c->evaluated(videoMaskTime(store));
}

// This overload returns a reference, so the setters can assign through it; the other one only
// reads.
double& axis(NormalizedPoint& p, bool y) { return y ? p.y : p.x; }
double axis(const NormalizedPoint& p, bool y) { return y ? p.y : p.x; }

}  // namespace

double videoMaskPointValue(const StudioStore& store, const Uuid& componentID, std::size_t index, bool y) {
    const std::optional<MaskComponent> c = shownComponent(store, componentID);
    if (!c || index >= c->points.size()) return 0;
    return axis(c->points[index], y) * 100;
}

void setVideoMaskPointValue(StudioStore& store, const Uuid& componentID, std::size_t index, bool y, double value) {
    std::optional<MaskComponent> c = shownComponent(store, componentID);
    // Refused before the clamp, because std::clamp would let NaN through.
    if (!std::isfinite(value) || !c || index >= c->points.size()) return;
    const double typed = std::clamp(value / 100, -4.0, 5.0);
    // A radial or rectangle shape is its centre and a corner: typing the centre moves the whole shape.
    const bool centreAndCorner = c->tool == MaskTool::radial || c->tool == MaskTool::rectangle;
    // The corner moves before the centre is overwritten, since the shift is measured from the old
    // centre. With centre x 0.5 and corner x 0.7, typing 60 moves the corner to 0.8 and then the
    // centre to 0.6, so the width stays the same.
    if (index == 0 && centreAndCorner && c->points.size() > 1) axis(c->points[1], y) += typed - axis(c->points[0], y);
    axis(c->points[index], y) = typed;
    updateVideoMaskComponent(store, *c);
}

double videoMaskSizeValue(const StudioStore& store, const Uuid& componentID, bool y) {
    const std::optional<MaskComponent> c = shownComponent(store, componentID);
    if (!c || c->points.size() < 2) return 0;
    // The factor 200 doubles the half size and turns it into a percentage: centre 0.5 and corner
    // 0.65 read as 30.
    return std::abs(axis(c->points[1], y) - axis(c->points[0], y)) * 200;
}

void setVideoMaskSizeValue(StudioStore& store, const Uuid& componentID, bool y, double value) {
    std::optional<MaskComponent> c = shownComponent(store, componentID);
    if (!std::isfinite(value) || !c || c->points.size() < 2) return;
    const double centre = axis(c->points[0], y);
    // The reverse of the reading: 30 puts the corner 0.15 past the centre. Anything below 0.01,
    // negative numbers included, gives an offset of 0.00005, which reads back as 0.01 and keeps
    // the corner off the centre. The corner is placed on the positive side even if it was on the
    // other.
    axis(c->points[1], y) = value >= 0.01 ? centre + std::min(value, 400.0) / 200 : centre + 0.00005;
    updateVideoMaskComponent(store, *c);
}

double videoMaskHardnessValue(const StudioStore& store, const Uuid& componentID) {
    const std::optional<MaskComponent> c = shownComponent(store, componentID);
    return c ? c->hardness * 100 : 100;
}

void setVideoMaskHardnessValue(StudioStore& store, const Uuid& componentID, double value) {
    std::optional<MaskComponent> c = shownComponent(store, componentID);
    if (!std::isfinite(value) || !c) return;
    // Typing 45 stores 0.45, and 130 stores 1.
    c->hardness = std::clamp(value / 100, 0.0, 1.0);
    updateVideoMaskComponent(store, *c);
}

}  // namespace kavri
