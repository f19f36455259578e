#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Motion/MotionKeyframe.hpp"

namespace kavri {

// A stretch of a clip's motion between two neighbouring keyframes (in time order); its timing is
// the first keyframe's outgoing curve.
struct MotionKeyframeSegment {
    MotionKeyframe first;
    MotionKeyframe second;
    MotionTimingCurve curve() const { return first.outgoingCurve.value_or(MotionTimingCurve::linear); }
    // "0.50–2.00 초": both times with two decimals.
    std::string label() const;
};

// The segments of a keyframe list, ordered by time (stably); none for fewer than two keyframes.
std::vector<MotionKeyframeSegment> motionKeyframeSegments(const std::vector<MotionKeyframe>& keyframes);

// The segment opened by the keyframe `selectedKey`, else the first; none without segments.
std::optional<MotionKeyframeSegment> currentMotionKeyframeSegment(const std::vector<MotionKeyframeSegment>& segments,
                                                                  const std::optional<Uuid>& selectedKey);

// The four control-point fields of a curve editor, in the order X1, Y1, X2, Y2.
enum class MotionControlPoint { x1, y1, x2, y2 };

// The curve with one control value typed in: times are held to 0…1, progress to -8…8. None when
// the value is not finite or the resulting curve is invalid (the field then shows the old value).
std::optional<MotionTimingCurve> curveWithControlValue(const MotionTimingCurve& curve, MotionControlPoint field,
                                                       double value);
double controlValue(const MotionTimingCurve& curve, MotionControlPoint field);

// The two dots of the acceleration comparison `elapsed` seconds into its loop: one at constant
// speed, one following the curve. A run lasts the duration held to 0.3…10 s (10 for NaN) and is
// followed by a 0.7 s rest at the end.
struct MotionAccelerationPositions {
    double constant = 0;
    double curved = 0;
};
double motionAccelerationRunLength(double duration);
MotionAccelerationPositions motionAccelerationPositions(const MotionTimingCurve& curve, double duration,
                                                        double elapsed);

}  // namespace kavri
