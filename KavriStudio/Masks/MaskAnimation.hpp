#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

// Times are seconds on the owner's mask clock (for a clip: its source time plus its
// `maskTimeOffset`). Points count y upwards from the bottom edge.

struct MaskShapeKeyframe {
    double time = 0;
    std::vector<NormalizedPoint> points;  // the component's points at `time`
    friend bool operator==(const MaskShapeKeyframe&, const MaskShapeKeyframe&) = default;
};

// Where the tracked shape was at `time`: its centre and its size relative to the start.
struct MaskTrackingSample {
    double time = 0;
    NormalizedPoint center;
    double scaleX = 1;
    double scaleY = 1;
    double confidence = 0;
    // True when the tracker did not find the shape on this frame and placed it on the motion
    // between the frames around it; absent: measured.
    std::optional<bool> bridged = std::nullopt;

    bool isValid() const;
    friend bool operator==(const MaskTrackingSample&, const MaskTrackingSample&) = default;
};

struct MaskAnimation {
    std::vector<MaskShapeKeyframe> shapeKeyframes;  // strictly increasing in time
    std::vector<MaskTrackingSample> tracking;       // strictly increasing in time
    // The point the samples' centres replace and about which their scales act; required
    // whenever there are samples.
    std::optional<NormalizedPoint> trackingOrigin;

    bool isValid() const;

    // The shape at a time: the fallback points without keyframes, the first or last keyframe
    // outside their span, linear interpolation in between (the earlier shape when the two
    // neighbours differ in point count). When no later neighbour is found (a not-a-number time,
    // asked or stored) the last keyframe is the shape; the samples below do the same.
    static std::vector<NormalizedPoint> shapePoints(const std::vector<NormalizedPoint>& fallback,
                                                    const std::vector<MaskShapeKeyframe>& keyframes, double time);
    // The sample at a time, interpolated between neighbours with the lower confidence of the two.
    static std::optional<MaskTrackingSample> trackingSample(const std::vector<MaskTrackingSample>& samples, double time);

    friend bool operator==(const MaskAnimation&, const MaskAnimation&) = default;
};

inline constexpr std::size_t kMaxMaskShapeKeyframes = 1024;
inline constexpr std::size_t kMaxMaskTrackingSamples = 1200;

// Whether a mask point lies in the editable area −4…5 on both axes (finite).
bool isMaskCoordinateValid(const NormalizedPoint& p);

void to_json(Json& j, const MaskShapeKeyframe& v);
void from_json(const Json& j, MaskShapeKeyframe& v);
void to_json(Json& j, const MaskTrackingSample& v);
void from_json(const Json& j, MaskTrackingSample& v);
void to_json(Json& j, const MaskAnimation& v);
void from_json(const Json& j, MaskAnimation& v);

}  // namespace kavri
