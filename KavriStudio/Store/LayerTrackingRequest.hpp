#pragma once

#include <vector>

#include "Model/StudioProject.hpp"
#include "Tracking/LayerTracking.hpp"
#include "Tracking/VideoLayerTracker.hpp"

namespace kavri {

class StudioStore;

// Whether a clip may drive another by tracking: not an adjustment layer, not tracked itself,
// and nothing that moves its pixels (face jaw or liquify values, flips, corner pin, displacement,
// zoom, shake or glitch effects) switched on.
bool isTrackableSource(const TimelineClip& clip);

// The video clips overlapping the selected clip in time that it may follow, by track.
std::vector<TimelineClip> layerTrackingSourceCandidates(const StudioStore& store);

// True when the selected clip's tracking no longer fits its source clip or its own clock.
bool isSelectedLayerTrackingStale(const StudioStore& store);

inline constexpr const char* kLayerTrackingTargetMessage = "추적할 원본 영상과 별도의 대상 레이어를 선택하세요.";
inline constexpr const char* kLayerTrackingOverlapMessage = "원본과 대상 클립이 최소 두 프레임 이상 겹쳐야 합니다.";
inline constexpr const char* kLayerTrackingSourceSizeMessage = "원본 영상 크기를 확인할 수 없습니다.";
inline constexpr const char* kLayerTrackingRangeMessage = "추적 좌표가 지원 범위를 벗어났습니다.";
inline constexpr const char* kLayerTrackingChangedMessage = "편집 대상이 변경되었습니다. 다시 추적하세요.";
inline constexpr const char* kLayerTrackingFileChangedMessage = "원본 파일이 변경되었습니다. 다시 추적하세요.";

// One tracking run from a source clip for the selected (target) clip, as the store stood when
// it was built; its result lands only while the store is still in that state.
struct LayerTrackingRequest {
    Uuid session;
    std::uint64_t revision = 0;
    TimelineClip source;
    TimelineClip target;
    MediaAsset asset;
    double canvasWidth = 0;
    double canvasHeight = 0;
    std::int64_t frameRate = 30;
    double lower = 0;  // source times the run may cover: the first to the last overlapping frame
    double upper = 0;
    double start = 0;  // source time of the start frame
    LayerTrackingSource provenance;

    // Throws StudioError with the messages above, or the file's own error.
    static LayerTrackingRequest make(const StudioStore& store, const Uuid& sourceID, double time);
    bool isCurrent(const StudioStore& store) const;
    // A point normalised to the source picture, on the canvas as the source clip places it then.
    NormalizedPoint canvasPoint(const NormalizedPoint& point, double sourceWidth, double sourceHeight,
                                double sourceTime) const;
    // The observations on the target's clock, clipped to the overlap, with a projection.
    LayerTracking tracking(const LayerTrackingObservations& observations, LayerTrackingMode mode) const;
    // Writes the tracking into the target clip as one undo step, after checking the store and
    // the source file again. Throws StudioError, or the file's own error.
    void apply(const LayerTrackingObservations& observations, LayerTrackingMode mode, StudioStore& store) const;
    // The whole frames per second the source is analysed at: the project's rate over the source's
    // speed, within 1…120.
    int analysisRate() const;
};

}  // namespace kavri
