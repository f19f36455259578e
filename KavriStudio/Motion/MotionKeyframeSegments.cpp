/*
 * Splits a keyframe list into time-ordered neighbouring pairs, and supports editing and previewing
 * the timing curve of one pair. Segments hold copies of their keys, so later changes to the list
 * do not reach them. Curve edits likewise return a new curve and leave the one passed in alone.
 * The preview positions follow from the arguments alone, with no state kept between calls.
 */
#include "Motion/MotionKeyframeSegments.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Motion/MotionValue.hpp"

namespace kavri {

std::string MotionKeyframeSegment::label() const {
    char text[96];
    std::snprintf(text, sizeof text, "%.2f–%.2f 초", first.time, second.time);
    return text;
}

std::vector<MotionKeyframeSegment> motionKeyframeSegments(const std::vector<MotionKeyframe>& keyframes) {
    const std::vector<MotionKeyframe> ordered = keyframesOrderedByTime(keyframes);
    std::vector<MotionKeyframeSegment> segments;
    // The bound is i + 1 < size() because size() - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) segments.push_back({ordered[i], ordered[i + 1]});
    return segments;
}

std::optional<MotionKeyframeSegment> currentMotionKeyframeSegment(const std::vector<MotionKeyframeSegment>& segments,
                                                                  const std::optional<Uuid>& selectedKey) {
    if (segments.empty()) return std::nullopt;
    // Only opening keys are compared, so selecting the last keyframe, or one not in the list,
    // falls through to the first segment.
    if (selectedKey)
        for (const auto& segment : segments)
            if (segment.first.id == *selectedKey) return segment;
    return segments.front();
}

double controlValue(const MotionTimingCurve& curve, MotionControlPoint field) {
    switch (field) {
        case MotionControlPoint::x1: return curve.x1;
        case MotionControlPoint::y1: return curve.y1;
        case MotionControlPoint::x2: return curve.x2;
        case MotionControlPoint::y2: return curve.y2;
    }
    return 0;
}

std::optional<MotionTimingCurve> curveWithControlValue(const MotionTimingCurve& curve, MotionControlPoint field,
                                                       double value) {
    // Tested before clamping: clamp would turn an infinity into a limit and let NaN through.
    if (!std::isfinite(value)) return std::nullopt;
    MotionTimingCurve edited = curve;
    switch (field) {
        case MotionControlPoint::x1: edited.x1 = std::clamp(value, 0.0, 1.0); break;
        case MotionControlPoint::y1: edited.y1 = std::clamp(value, -8.0, 8.0); break;
        case MotionControlPoint::x2: edited.x2 = std::clamp(value, 0.0, 1.0); break;
        case MotionControlPoint::y2: edited.y2 = std::clamp(value, -8.0, 8.0); break;
    }
    // The ranges alone are not enough: y1 = -0.5 passes its clamp, but progress would fall at the
    // start, so the edit is refused.
    if (!edited.isValid()) return std::nullopt;
    return edited;
}

double motionAccelerationRunLength(double duration) {
    return duration < 10 ? std::max(duration, 0.3) : 10.0;  // NaN compares false: 10
}

MotionAccelerationPositions motionAccelerationPositions(const MotionTimingCurve& curve, double duration,
                                                        double elapsed) {
    const double run = motionAccelerationRunLength(duration);
    // For a 2 s duration the loop is 2.7 s: at 2.3 s the phase is past the run and f stays at 1;
    // at 3 s the phase is 0.3 and f is 0.15.
    double phase = std::fmod(elapsed, run + 0.7);
    if (!std::isfinite(phase)) phase = 0;
    const double f = std::clamp(phase / run, 0.0, 1.0);
    return {f, curve.progress(f)};
}

}  // namespace kavri
