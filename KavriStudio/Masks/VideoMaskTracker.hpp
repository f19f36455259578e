#pragma once

#include <string>
#include <vector>

#include "Masks/MaskAnimation.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// The path of a mask shape's region through the source video: position and size per frame.
struct VideoMaskTrackResult {
    std::vector<MaskTrackingSample> samples;  // ascending; times in source seconds
    NormalizedPoint origin;                   // centre of the region handed in: the scale's fixed point
    bool stoppedEarly = false;                // the run did not reach the range edge
    friend bool operator==(const VideoMaskTrackResult&, const VideoMaskTrackResult&) = default;
};

// A mask region in the mask's normalised coordinates (y upwards from the bottom edge).
struct VideoMaskRegion {
    double x = 0, y = 0, width = 0, height = 0;
};

inline constexpr const char* kVideoMaskRegionMessage = "추적할 도형이 원본 영상 안에 있어야 합니다.";
inline constexpr const char* kVideoMaskUnstableMessage =
    "도형의 움직임을 안정적으로 찾지 못했습니다. 경계를 좁히거나 수동 키프레임을 사용하세요.";

// Follows a mask region through the clip's source movie frame by frame (at most 600 frames at
// 1…30 per second, decoded upright at no more than 960 × 960) with the optical-flow tracker of
// Platform/Vision, which stands in for the platform's object tracking. Run it off the main thread.
class VideoMaskTracker {
public:
    static std::vector<double> sampleTimes(double rate, bool backward, double start, double rangeStart, double rangeEnd);
    // Throws StudioError with the messages above, MediaError for a frame that cannot be decoded,
    // and dispatch::Cancelled (or MediaCancelled during a decode) when cancelled. Frames on which the
    // region is not found with confidence are bridged for a short gap, as the layer tracker does.
    static VideoMaskTrackResult track(const std::string& path, double rate, bool backward, const VideoMaskRegion& region,
                                      double start, double rangeStart, double rangeEnd,
                                      const dispatch::CancellationToken& token = {});
};

}  // namespace kavri
