/*
 * Prepares motion tracking of one video clip for use on another, and stores the result on the
 * selected clip. `make` checks both clips and freezes copies of them, the canvas, the file's state
 * and the store's revision, so the analysis can work without the live project. `tracking` then
 * converts the observations from source time and source picture coordinates to the target's clock
 * and the canvas. `apply` writes them only if the store and the file still match what was frozen.
 * The candidate list and the staleness test share the same rule for which sources can be tracked.
 */
#include "Store/LayerTrackingRequest.hpp"

#include <algorithm>
#include <cmath>

#include "Motion/MotionValue.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

// True for the face settings that shift picture content, which would make tracked points disagree
// with the source file's own pixels.
bool movesPixels(const Adjustments& a) {
    if (a.jawSlimming != 0) return true;
    return a.portraitSettings && (a.portraitSettings->jaw != 0 || a.portraitSettings->liquify.hasAdjustments());
}

// Ends are exclusive: clips at 0 to 2 and 2 to 4 only touch and do not overlap.
bool overlaps(const TimelineClip& a, const TimelineClip& b) {
    return a.start < b.start + b.duration && b.start < a.start + a.duration;
}

// For a clip starting at 10 with `sourceIn` 3 and rate 2, sequence time 12 gives 3 + 2 × 2 = 7.
double sourceTimeOf(const TimelineClip& clip, double sequenceTime) {
    return clip.sourceIn + (sequenceTime - clip.start) * clip.playbackRate.value_or(1);
}

// The pointer refers into the project's clip list, so it must not be kept across an edit of that
// list.
const TimelineClip* clipWithID(const StudioProject& project, const Uuid& id) {
    for (const TimelineClip& clip : project.clips)
        if (clip.id == id) return &clip;
    return nullptr;
}

bool isVideoClip(const StudioProject& project, const TimelineClip& clip) {
    const MediaAsset* asset = project.asset(clip.assetID);
    return asset && asset->kind == MediaKind::video && project.mediaRole(clip) == TimelineMediaRole::video;
}

}  // namespace

bool isTrackableSource(const TimelineClip& clip) {
    // A clip that is itself tracked is refused, so tracking never chains from one layer to
    // another.
    if (clip.isAdjustmentLayer.value_or(false) || clip.layerTracking) return false;
    // An enabled colour graph is judged in place of the clip's own adjustments, and its disabled
    // nodes are ignored.
    if (clip.colorGraph && clip.colorGraph->isEnabled) {
        for (const auto& node : clip.colorGraph->nodes)
            if (node.isEnabled && movesPixels(node.adjustments)) return false;
    } else if (movesPixels(clip.adjustments)) {
        return false;
    }
    if (!clip.effects) return true;
    return std::ranges::none_of(*clip.effects, [](const EditorEffect& e) {
        if (!e.isEnabled) return false;
        switch (e.kind) {
        case EffectKind::horizontalFlip:
        case EffectKind::verticalFlip:
        case EffectKind::cornerPin:
        case EffectKind::turbulentDisplace:
        case EffectKind::zoomTransition:
        case EffectKind::cameraShake:
        case EffectKind::rgbGlitch: return true;
        // Kinds not listed count as harmless, so a new effect that moves pixels must be added
        // above.
        default: return false;
        }
    });
}

std::vector<TimelineClip> layerTrackingSourceCandidates(const StudioStore& store) {
    const TimelineClip* target = store.selectedTimelineClip();
    if (!target) return {};
    const StudioProject& project = *store.project;
    std::vector<TimelineClip> candidates;
    for (const TimelineClip& clip : project.clips) {
        if (clip.id == target->id || !isVideoClip(project, clip) || !overlaps(clip, *target) || !isTrackableSource(clip))
            continue;
        candidates.push_back(clip);
    }
    // The stable sort keeps project order among clips on the same track.
    std::ranges::stable_sort(candidates, {}, &TimelineClip::track);
    return candidates;
}

// Looks only at clip data: a missing, changed or no longer trackable source, or a changed target
// clock, makes the tracking stale. The media file is compared in `apply` instead.
bool isSelectedLayerTrackingStale(const StudioStore& store) {
    const TimelineClip* clip = store.selectedTimelineClip();
    if (!clip || !clip->layerTracking) return false;
    const LayerTracking& tracking = *clip->layerTracking;
    const StudioProject& project = *store.project;
    const TimelineClip* source = clipWithID(project, tracking.source.clipID);
    if (!source) return true;
    if (!tracking.source.matchesClip(*source) || !isTrackableSource(*source)) return true;
    return !tracking.matchesTargetClockOf(*clip);
}

LayerTrackingRequest LayerTrackingRequest::make(const StudioStore& store, const Uuid& sourceID, double time) {
    const StudioProject& project = *store.project;
    const TimelineClip* target = store.selectedTimelineClip();
    const bool targetUsable = usesTimeline(project.workspace) && !*store.isBusy && target &&
                              project.mediaRole(*target) == TimelineMediaRole::video &&
                              !target->isAdjustmentLayer.value_or(false);
    if (!targetUsable) throw StudioError(kLayerTrackingTargetMessage);
    const TimelineClip* source = clipWithID(project, sourceID);
    if (!source || source->id == target->id || !isVideoClip(project, *source) ||
        !isTrackableSource(*source))
        throw StudioError(kLayerTrackingTargetMessage);
    const double overlapStart = std::max(source->start, target->start);
    const double overlapEnd = std::min(source->start + source->duration, target->start + target->duration);
    // The start of the last frame inside the overlap: for 2 to 5 at 25 frames a second it is 4.96.
    // The overlap must be longer than one frame, and the negated comparison below also rejects
    // NaN. A frame rate under 1 counts as 1, which avoids a division by zero.
    const double lastFrame = overlapEnd - 1.0 / double(std::max<std::int64_t>(project.frameRate, 1));
    if (!std::isfinite(time) || !(lastFrame > overlapStart)) throw StudioError(kLayerTrackingOverlapMessage);
    // Safe to dereference, since `isVideoClip` has already found this asset.
    const MediaAsset& asset = *project.asset(source->assetID);
    const LayerTrackingFile::Snapshot file = LayerTrackingFile::snapshot(asset.path);

    LayerTrackingRequest r;
    // Session and revision are what `isCurrent` compares later; any difference makes the request
    // unusable.
    r.session = store.session;
    r.revision = store.documentMutationRevision;
    r.source = *source;
    r.target = *target;
    r.asset = asset;
    r.canvasWidth = project.canvasWidth;
    r.canvasHeight = project.canvasHeight;
    r.frameRate = project.frameRate;
    // The limits and the starting point are in source time, while the overlap was worked out in
    // sequence time.
    r.lower = sourceTimeOf(*source, overlapStart);
    r.upper = sourceTimeOf(*source, lastFrame);
    r.start = sourceTimeOf(*source, std::clamp(time, overlapStart, lastFrame));
    LayerTrackingSource& p = r.provenance;
    p.clipID = source->id;
    p.assetID = source->assetID;
    p.start = source->start;
    p.sourceIn = source->sourceIn;
    p.duration = source->duration;
    p.rate = source->playbackRate.value_or(1);
    p.x = source->x;
    p.y = source->y;
    p.scale = source->scale;
    p.keyframes = source->keyframes;
    p.fileSize = file.size;
    p.modified = file.modified;
    p.fileIdentity = file.identity;
    return r;
}

bool LayerTrackingRequest::isCurrent(const StudioStore& store) const {
    const StudioProject& project = *store.project;
    const MediaAsset* current = project.asset(asset.id);
    return store.session == session && store.documentMutationRevision == revision && !*store.isBusy &&
           usesTimeline(project.workspace) && *store.selectedClip == target.id && current && *current == asset;
}

NormalizedPoint LayerTrackingRequest::canvasPoint(const NormalizedPoint& point, double sw, double sh,
                                                  double sourceTime) const {
    // Keyframes are looked up by seconds since the clip's start on the timeline, so the playback
    // rate is divided out.
    const double u = (sourceTime - source.sourceIn) / source.playbackRate.value_or(1);
    double x = source.x, y = source.y, scale = source.scale;
    if (const std::optional<MotionValue> keyed = evaluateKeyframes(source.keyframes, u)) {
        // Keyframed values replace the clip's fixed position and scale; they are not added to
        // them.
        x = keyed->x;
        y = keyed->y;
        scale = keyed->scale;
    }
    // The picture is fitted whole into the canvas, scaled about its centre and shifted by x and y
    // in canvas pixels. A 3840 wide source on a 1920 × 1080 canvas with height 2160 fits at 0.5;
    // at scale 1 and x 192 its centre lands at (192 + 960) / 1920 = 0.6.
    const double fit = std::min(canvasWidth / sw, canvasHeight / sh);
    const double f = fit * scale;
    return {(x + sw * point.x * f + (canvasWidth - sw * f) * 0.5) / canvasWidth,
            (y + sh * point.y * f + (canvasHeight - sh * f) * 0.5) / canvasHeight};
}

LayerTracking LayerTrackingRequest::tracking(const LayerTrackingObservations& o, LayerTrackingMode mode) const {
    if (!(o.sourceWidth > 0 && o.sourceHeight > 0)) throw StudioError(kLayerTrackingSourceSizeMessage);
    const double srcRate = source.playbackRate.value_or(1);
    const double tgtRate = target.playbackRate.value_or(1);
    const double tgtOffset = target.maskTimeOffset.value_or(0);
    // Source time at the overlap's end. It lies one frame beyond `upper`, so held spans can cover
    // the last frame completely.
    const double sourceEnd =
        source.sourceIn + (std::min(target.start + target.duration, source.start + source.duration) - source.start) * srcRate;
    // Goes from source time through sequence time to the target's clock. With an untrimmed source
    // at 0 and rate 1, and a target at 2 with `sourceIn` 5, rate 2 and no offset, source time 3
    // gives 5 + (3 - 2) × 2 = 7.
    auto clock = [&](double v) {
        const double seq = source.start + (v - source.sourceIn) / srcRate;
        return target.sourceIn + (seq - target.start) * tgtRate + tgtOffset;
    };
    LayerTracking t;
    t.mode = mode;
    t.source = provenance;
    bool allHeld = true;
    for (const LayerTrackingSample& s : o.samples) {
        if (s.endTime) {
            // A held sample covers a span, so it is cut to the overlap and dropped when nothing
            // remains. Its points stay in source coordinates, unlike those of single moments,
            // which are placed on the canvas here.
            const double b = std::max(s.time, lower), e = std::min(*s.endTime, sourceEnd);
            if (!(b < e)) continue;
            t.samples.push_back({clock(b), s.points, s.confidence, clock(e), s.bridged});
        } else {
            allHeld = false;
            LayerTrackingSample mapped{clock(s.time), {}, s.confidence, std::nullopt, s.bridged};
            for (const NormalizedPoint& p : s.points) mapped.points.push_back(canvasPoint(p, o.sourceWidth, o.sourceHeight, s.time));
            t.samples.push_back(std::move(mapped));
        }
    }
    t.anchor = canvasPoint(o.anchor, o.sourceWidth, o.sourceHeight, o.anchorTime);
    t.stoppedEarly = o.stoppedEarly;
    t.stopReason = o.stopReason;
    t.isEnabled = true;
    if (allHeld) {
        // The four numbers after the sizes are two straight lines: offset and slope from target
        // clock to source time, then slope and offset from sequence time to target clock. In the
        // example at `clock` they are -0.5, 0.5, 2 and 1, so clock 7 leads back to source time 3
        // and sequence time 3 to clock 7.
        t.projection = LayerTrackingProjection{
            o.sourceWidth,
            o.sourceHeight,
            canvasWidth,
            canvasHeight,
            source.sourceIn + srcRate * ((target.start - source.start) - (target.sourceIn + tgtOffset) / tgtRate),
            srcRate / tgtRate,
            tgtRate,
            tgtOffset + target.sourceIn - target.start * tgtRate};
    }
    if (!t.isValid()) throw StudioError(kLayerTrackingRangeMessage);
    return t;
}

void LayerTrackingRequest::apply(const LayerTrackingObservations& observations, LayerTrackingMode mode,
                                 StudioStore& store) const {
    // Every check and the conversion come before the edit, so a failure among them throws with the
    // project unchanged.
    if (!isCurrent(store)) throw StudioError(kLayerTrackingChangedMessage);
    if (!provenance.matchesFile(asset.path)) throw StudioError(kLayerTrackingFileChangedMessage);
    const LayerTracking made = tracking(observations, mode);
    if (!isCurrent(store)) throw StudioError(kLayerTrackingChangedMessage);
    store.applyProjectEdit([&](StudioProject& p) {
        for (std::size_t i = 0; i < p.clips.size(); ++i) {
            if (p.clips[i].id != target.id) continue;
            p.clips.mutableAt(i).layerTracking = made;
            break;
        }
    });
}

int LayerTrackingRequest::analysisRate() const {
    // Timeline frames per second of source: at 30 frames a second, rate 2 needs 15 and rate 0.5
    // needs 60, before the limits of 1 and the maximum apply.
    const double rate = double(frameRate) / source.playbackRate.value_or(1);
    return int(std::clamp(std::round(rate), 1.0, kLayerTrackingMaxRate));
}

}  // namespace kavri
