#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Motion/MotionKeyframe.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

// Tracking points count y downwards from the top edge (unlike mask points); screen corners
// come in the order top-left, top-right, bottom-right, bottom-left. Sample times are seconds
// on the target clip's clock: sourceIn + (t − start) × rate + maskTimeOffset.

enum class LayerTrackingMode { position, screen };
KAVRI_ENUM(LayerTrackingMode, {LayerTrackingMode::position, "position"}, {LayerTrackingMode::screen, "screen"})

enum class LayerTrackingStopReason { confidence, geometry, frameLimit, decoder };
KAVRI_ENUM(LayerTrackingStopReason, {LayerTrackingStopReason::confidence, "confidence"},
           {LayerTrackingStopReason::geometry, "geometry"}, {LayerTrackingStopReason::frameLimit, "frameLimit"},
           {LayerTrackingStopReason::decoder, "decoder"})

// Volume and file number of the source file, to notice a replaced file of equal size and date.
struct LayerTrackingFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const LayerTrackingFileIdentity&, const LayerTrackingFileIdentity&) = default;
};

struct LayerTrackingSample {
    double time = 0;
    std::vector<NormalizedPoint> points;  // 1 in position mode, 4 corners in screen mode
    double confidence = 0;
    // When the observation stops holding; absent: interpolated toward the next sample.
    std::optional<double> endTime;
    // True when the tracker did not find the region on this frame and placed it on the motion
    // between the frames around it; absent: measured.
    std::optional<bool> bridged = std::nullopt;
    friend bool operator==(const LayerTrackingSample&, const LayerTrackingSample&) = default;
};

// Present when the sample points are normalised to the source video rather than the canvas.
struct LayerTrackingProjection {
    double sourceWidth = 0;
    double sourceHeight = 0;
    double canvasWidth = 0;
    double canvasHeight = 0;
    double sourceTimeOffset = 0;  // source time = sourceTimeOffset + sourceTimeScale × target clock
    double sourceTimeScale = 1;
    double targetClockRate = 1;  // target clock = targetClockAtSequenceZero + targetClockRate × sequence time
    double targetClockAtSequenceZero = 0;

    bool isValid() const;
    friend bool operator==(const LayerTrackingProjection&, const LayerTrackingProjection&) = default;
};

// The source clip as it was when tracking ran, with the state of its file.
struct LayerTrackingSource {
    Uuid clipID;
    Uuid assetID;
    double start = 0;
    double sourceIn = 0;
    double duration = 0;
    double rate = 1;  // the clip's playbackRate, 1 when it had none
    double x = 0;
    double y = 0;
    double scale = 1;
    std::vector<MotionKeyframe> keyframes;
    std::int64_t fileSize = 0;
    std::optional<Date> modified;
    std::optional<LayerTrackingFileIdentity> fileIdentity;

    // The clip still has the id, asset, timing, placement and keyframes recorded here.
    template <class Clip>
    bool matchesClip(const Clip& clip) const {
        return clip.id == clipID && clip.assetID == assetID && clip.start == start && clip.sourceIn == sourceIn &&
               clip.duration == duration && clip.playbackRate.value_or(1.0) == rate && clip.x == x && clip.y == y &&
               clip.scale == scale &&
               std::equal(clip.keyframes.begin(), clip.keyframes.end(), keyframes.begin(), keyframes.end());
    }
    // Takes a snapshot of the file: its errors pass on; a readable file that differs is false.
    bool matchesFile(const std::string& path) const;

    friend bool operator==(const LayerTrackingSource&, const LayerTrackingSource&) = default;
};

// The result of one tracking run, stored on the clip that follows it.
struct LayerTracking {
    LayerTrackingMode mode = LayerTrackingMode::position;
    LayerTrackingSource source;
    std::vector<LayerTrackingSample> samples;  // increasing in time
    NormalizedPoint anchor;                    // canvas position of the tracked point at the anchor time
    bool stoppedEarly = false;
    bool isEnabled = true;  // disabled tracking stays stored but places nothing
    std::optional<LayerTrackingProjection> projection;
    std::optional<LayerTrackingStopReason> stopReason;

    bool isValid() const;
    // Throws StudioError with kLayerTrackingInvalidMessage unless isValid().
    void validate() const;
    // Every sample time moved by the offset, with the projection adjusted so that each sample
    // still maps to the same source time.
    LayerTracking shiftedInTime(double offset) const;
    // Whether the clock recorded in the projection is still the clip's (true without one).
    bool matchesTargetClock(double sourceIn, double start, std::optional<double> playbackRate,
                            std::optional<double> maskTimeOffset) const;
    template <class Clip>
    bool matchesTargetClockOf(const Clip& clip) const {
        return matchesTargetClock(clip.sourceIn, clip.start, clip.playbackRate, clip.maskTimeOffset);
    }
    // The observation at a target-clock time, its points on the canvas: held until its end time,
    // or interpolated toward the next sample when it has none; none where nothing was observed
    // (before, after, in a gap, a folded interpolation) or when disabled.
    std::optional<LayerTrackingSample> sample(double time) const;
    // The sample's points mapped from the source picture to the canvas, as the source clip was
    // placed (its keyframes evaluated) at `time`; unchanged without a projection.
    LayerTrackingSample projectedSample(const LayerTrackingSample& sample, double time) const;

    friend bool operator==(const LayerTracking&, const LayerTracking&) = default;
};

// Strictly convex and wound top-left → top-right → bottom-right → bottom-left with y downwards:
// each cross product of consecutive edges exceeds 1e-6.
bool isClockwiseConvexQuad(const std::vector<NormalizedPoint>& corners);

inline constexpr const char* kLayerTrackingInvalidMessage = "추적 경로가 올바르지 않습니다.";
inline constexpr std::size_t kMinLayerTrackingSamples = 2;
inline constexpr std::size_t kMaxLayerTrackingSamples = 600;
inline constexpr std::size_t kMaxLayerTrackingSourceKeyframes = 1024;

// What the file system says about a source file, read when a request is built and applied.
struct LayerTrackingFile {
    struct Snapshot {
        std::int64_t size = 0;
        std::optional<Date> modified;
        LayerTrackingFileIdentity identity;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };
    // Follows symbolic links. Throws PosixError for a missing or unreadable file and StudioError
    // "원본 영상을 확인할 수 없습니다." for anything but a regular file.
    static Snapshot snapshot(const std::string& path);
};

void to_json(Json& j, const LayerTrackingFileIdentity& v);
void from_json(const Json& j, LayerTrackingFileIdentity& v);
void to_json(Json& j, const LayerTrackingSample& v);
void from_json(const Json& j, LayerTrackingSample& v);
void to_json(Json& j, const LayerTrackingProjection& v);
void from_json(const Json& j, LayerTrackingProjection& v);
void to_json(Json& j, const LayerTrackingSource& v);
void from_json(const Json& j, LayerTrackingSource& v);
void to_json(Json& j, const LayerTracking& v);
void from_json(const Json& j, LayerTracking& v);

}  // namespace kavri
