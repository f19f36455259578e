/*
 * Follows the selected mask shape through the clip's video and stores its movement as mask
 * animation. trackVideoMask() checks the edit target, copies what the result depends on into a
 * TrackTarget and starts a task with the tracker. When the task ends, adoptTrackedMask() reads the
 * same state again, drops the result if it differs, and otherwise writes it through
 * updateVideoMask(). Two time scales meet here: the tracker works in source time, the stored
 * samples in mask time, and the clip's mask offset lies between them.
 */
#include <cmath>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "Store/StudioStoreMaskCanvasVideo.hpp"
#include "Tracking/LayerTracking.hpp"

namespace kavri {
namespace {

// The last-frame, cancelled and changed texts go to the store's status; only the out-of-range text
// is shown as an error.
constexpr const char* kLastFrameStatus = "클립 마지막 프레임에서는 뒤로 추적하세요.";
constexpr const char* kCancelledStatus = "마스크 추적 취소됨";
constexpr const char* kChangedStatus = "편집 대상이 변경되어 추적 결과를 적용하지 않았습니다.";
constexpr const char* kOutOfRangeMessage = "추적 결과가 지원 좌표 범위를 벗어났습니다. 결과를 적용하지 않았습니다.";

// Size and modification date represent the media content. They are taken before the run and again
// after it, so movement measured in one file is not stored for a replaced one.
struct FileState {
    std::int64_t size = 0;
    std::optional<Date> modified;
    friend bool operator==(const FileState&, const FileState&) = default;
};

FileState fileState(const std::string& path) {
    const LayerTrackingFile::Snapshot s = LayerTrackingFile::snapshot(path);
    return {s.size, s.modified};
}

// What the result must still find when it comes back.
struct TrackTarget {
    // Clip, asset and component are whole copies, so a change to any compared field during the run
    // rejects the result. An empty nodeID means the clip's own masks rather than those of a color
    // node.
    TimelineClip clip;
    MediaAsset asset;
    Uuid maskID;
    MaskComponent component;
    Uuid projectID;
    std::optional<Uuid> nodeID;
    FileState file;
    double maskTime = 0;
    double offset = 0;
};

// Moves and scales a point about the tracking origin. With origin (0.5, 0.5), sample center (0.6,
// 0.5) and both scales 2, the point (0.55, 0.5) lands on (0.7, 0.5).
NormalizedPoint tracked(const NormalizedPoint& p, const MaskTrackingSample& s, const NormalizedPoint& origin) {
    return {s.center.x + s.scaleX * (p.x - origin.x), s.center.y + s.scaleY * (p.y - origin.y)};
}

// Stores a finished run in the selected shape once the edit target proves unchanged.
void adoptTrackedMask(StudioStore& store, dispatch::Outcome<VideoMaskTrackResult>& outcome, const TrackTarget& target) {
    // Cancellation can arrive as a cancelled outcome or as an error, so both forms are tested
    // before errors are reported.
    if (outcome.isCancelled() || (outcome.hasError() && av::isCancellation(outcome.error()))) {
        store.status = std::string(kCancelledStatus);
        return;
    }
    if (outcome.hasError()) {
        store.error = userFacingMessage(outcome.error(), "video mask tracking");
        return;
    }
    FileState now;
    try {
        now = fileState(target.asset.path);
    } catch (...) {
        store.error = userFacingMessage(std::current_exception(), "video mask tracking");
        return;
    }
    const TimelineClip* clip = store.selectedTimelineClip();
    const MediaAsset* asset = store.project->asset(target.clip.assetID);
    const std::optional<LayerMask> mask = store.videoMaskSelectionMask();
    const std::optional<MaskComponent> component = store.videoMaskSelectionComponent();
    // hasVideoMaskTarget() comes first and is also false while the store is busy, so a result that
    // arrives then is dropped too.
    const bool same = store.hasVideoMaskTarget() && now == target.file && store.project->id == target.projectID &&
                      usesTimeline(store.project->workspace) && *store.selectedClip == target.clip.id &&
                      *store.videoMaskNodeID == target.nodeID && asset && *asset == target.asset && clip &&
                      *clip == target.clip && mask && mask->id == target.maskID && component &&
                      *component == target.component;
    if (!same) {
        store.status = std::string(kChangedStatus);
        return;
    }
    const VideoMaskTrackResult& result = outcome.value();
    MaskComponent c = *component;
    std::vector<MaskShapeKeyframe> keyframes;
    // The new animation replaces the old samples and origin. Without this folding the shape and
    // its keyframes would fall back to their untracked place, while the new samples were measured
    // from the place shown.
    if (c.animation) {
        keyframes = c.animation->shapeKeyframes;
        // The old tracking is folded into the shape as it shows at the playhead.
        const std::optional<MaskTrackingSample> old =
            c.animation->trackingOrigin ? MaskAnimation::trackingSample(c.animation->tracking, target.maskTime)
                                        : std::nullopt;
        if (!c.animation->tracking.empty() && old) {
            const NormalizedPoint origin = *c.animation->trackingOrigin;
            for (NormalizedPoint& p : c.points) p = tracked(p, *old, origin);
            for (MaskShapeKeyframe& k : keyframes)
                for (NormalizedPoint& p : k.points) p = tracked(p, *old, origin);
        }
    }
    MaskAnimation animation;
    animation.shapeKeyframes = std::move(keyframes);
    for (MaskTrackingSample sample : result.samples) {
        // Turns source time back into mask time: with an offset of 1.5, a sample at 4.0 is stored
        // at 5.5.
        sample.time += target.offset;
        animation.tracking.push_back(sample);
    }
    animation.trackingOrigin = result.origin;
    c.animation = animation;
    if (!c.isValid()) {
        store.error = std::string(kOutOfRangeMessage);
        return;
    }
    // An empty id means the selected mask, which the comparison above has just matched to
    // target.maskID.
    store.updateVideoMask(std::nullopt, [&](LayerMask& m) {
        for (MaskComponent& existing : m.components)
            if (existing.id == c.id) existing = c;
    });
    std::string text = "위치·크기 " + std::to_string(result.samples.size()) + "프레임 추적 저장됨";
    if (result.stoppedEarly) text += " · 신뢰도/길이 한계에서 중단";
    store.status = text;
}

}  // namespace

dispatch::Task<VideoMaskTrackResult> StudioStore::trackVideoMask(bool backward, std::function<void()> finished) {
    // The early returns give back an empty task and do not call finished; it runs only after a
    // started task has ended.
    if (!hasVideoMaskTarget()) return {};
    const TimelineClip* clip = selectedTimelineClip();
    if (!clip) return {};
    const MediaAsset* asset = project->asset(clip->assetID);
    if (!asset || asset->kind != MediaKind::video) return {};
    const std::optional<LayerMask> mask = videoMaskSelectionMask();
    const std::optional<MaskComponent> component = videoMaskSelectionComponent();
    if (!mask || !component) return {};
    const double t0 = videoMaskTime(*this);
    const auto bounds = component->evaluated(t0).trackingBounds();
    if (!bounds) return {};
    endEditing();
    editorTransport().pause();

    TrackTarget target{*clip, *asset, mask->id, *component, project->id, *videoMaskNodeID, {}, videoMaskTime(*this),
                       clip->maskTimeOffset.value_or(0)};
    const double rate = clip->playbackRate.value_or(1);
    const double s = target.maskTime - target.offset;
    const double frame = 1.0 / double(std::max<std::int64_t>(project->frameRate, 1));
    // The start of the clip's last timeline frame, in source time. With sourceIn 2, duration 5,
    // rate 2 and 25 frames per second this is 2 + 4.96 * 2 = 11.92.
    const double last = clip->sourceIn + std::max(clip->duration - frame, 0.0) * rate;
    // A clip no longer than one frame has last equal to sourceIn, which leaves no range to track.
    if (!(clip->sourceIn < last && s <= last)) {
        status = std::string(kLastFrameStatus);
        return {};
    }
    try {
        target.file = fileState(asset->path);
    } catch (...) {
        error = userFacingMessage(std::current_exception(), "video mask tracking");
        return {};
    }
    // One sample for each timeline frame, counted in source time: 30 frames per second at rate 2
    // gives 15. A rate of 0.1 would give 300 and is held at 120.
    const double fps = std::clamp(std::round(double(project->frameRate) / rate), 1.0, 120.0);
    const VideoMaskRegion region{bounds->x, bounds->y, bounds->width, bounds->height};
    const std::string path = asset->path;
    const double rangeStart = clip->sourceIn;
    // The worker gets values only and does not touch the store. The completion uses the store
    // through this, so the store must still exist when it runs.
    return dispatch::Task<VideoMaskTrackResult>::run(
        [=](const dispatch::CancellationToken& token) {
            return VideoMaskTracker::track(path, fps, backward, region, s, rangeStart, last, token);
        },
        [this, target, finished](dispatch::Outcome<VideoMaskTrackResult> outcome) {
            adoptTrackedMask(*this, outcome, target);
            if (finished) finished();
        });
}

}  // namespace kavri
