#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AV/PixelBuffer.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Platform/Vision/TrackerFrames.hpp"
#include "Tracking/LayerTracking.hpp"

namespace kavri {

// What a tracking run follows, on the source frame as displayed (y downwards, 0…1).
struct LayerTrackingSeed {
    LayerTrackingMode mode = LayerTrackingMode::position;
    std::vector<NormalizedPoint> points;  // 1 point, or 4 corners top-left, top-right, bottom-right, bottom-left
    double patchSize = 0.12;              // side of the followed square, as a share of width and of height

    // One point or a convex clockwise quadrilateral, every coordinate within 0…1, patch 0.03…0.5.
    bool isValid() const;
    friend bool operator==(const LayerTrackingSeed&, const LayerTrackingSeed&) = default;
};

// The raw path of one run, normalised to the analysed source picture, times in source seconds.
struct LayerTrackingObservations {
    std::vector<LayerTrackingSample> samples;  // ascending in time, each with an end time
    NormalizedPoint anchor;                    // the seed point, or the mean of the four corners
    double anchorTime = 0;                     // source time of the frame the seed lies on
    double sourceWidth = 0;                    // pixels of the analysed frames
    double sourceHeight = 0;
    bool stoppedEarly = false;
    std::optional<LayerTrackingStopReason> stopReason;
    friend bool operator==(const LayerTrackingObservations&, const LayerTrackingObservations&) = default;
};

// A decoded source frame as the tracker sees it (upright, at most 960 × 960) and its real time.
struct LayerTrackingFrame {
    av::PixelBuffer picture;  // BGRA
    double time = 0;
};

inline constexpr const char* kLayerTrackingArgumentsMessage = "추적 위치와 구간을 확인하세요.";
inline constexpr const char* kLayerTrackingNoVideoMessage = "추적할 영상 프레임이 없습니다.";
inline constexpr const char* kLayerTrackingNoFeaturesMessage =
    "추적할 특징을 찾지 못했습니다. 위치나 네 점을 조정한 뒤 다시 추적하세요.";
inline constexpr int kLayerTrackingFrameSide = vision::kTrackerFrameSide;
inline constexpr double kLayerTrackingMaxRate = 120;
inline constexpr double kLayerTrackingMinConfidence = 0.5;
inline constexpr double kLayerTrackingMaxJump = 0.25;  // normalised distance a point may move between frames

// Follows a seed through a source movie frame by frame, forwards or backwards from an anchor
// time, with the optical-flow tracker of Platform/Vision standing in for the platform's object
// and rectangle tracking. Keeps no state between calls; run it off the main thread.
class VideoLayerTracker {
public:
    using Progress = std::function<void(double fraction)>;

    // The frame times analysed: from the anchor in steps of 1 / min(fps, 120), at most 600,
    // within lower…upper, ending on the range edge when the run is shorter than 600 frames.
    static std::vector<double> sampleTimes(bool backward, double anchor, double lower, double upper, double fps);

    // Throws StudioError with the messages above, MediaError for a file that cannot be decoded,
    // and dispatch::Cancelled (or MediaCancelled during a decode) when the token is cancelled. A
    // frame that cannot be decoded or tracked once two samples exist ends the run early instead
    // (stop reason `decoder`), with the samples before it. Frames on which the region is not found
    // with confidence are bridged for a short gap (vision::kTrackerGapFrames, kTrackerGapSeconds)
    // while the tracker looks for it again: found again, they are kept on the motion between the two
    // found poses; not found, the run stops at the first of them (stop reason `confidence`).
    static LayerTrackingObservations track(const std::string& path, const LayerTrackingSeed& seed, double requestedRate,
                                           double anchorTime, double lower, double upper, bool backward,
                                           const Progress& progress = {},
                                           const dispatch::CancellationToken& token = {});

    // The frame shown at a source time, decoded like the tracked ones.
    static LayerTrackingFrame frame(const std::string& path, double time, const dispatch::CancellationToken& token = {});
};

}  // namespace kavri
