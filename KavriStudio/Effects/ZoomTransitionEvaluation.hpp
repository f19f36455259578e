#pragma once

#include "Effects/ZoomTransitionSettings.hpp"

namespace kavri {

// The transition at a clock time: strength 0 (no zoom, no blur) to 1 (the full zoom and blur)
// and the opacity applied to the picture.
struct ZoomTransitionEvaluation {
    double strength = 0;
    double opacity = 1;
    friend bool operator==(const ZoomTransitionEvaluation&, const ZoomTransitionEvaluation&) = default;
};

// (0, 1) for invalid settings or a time that is not finite; otherwise the entrance eases the
// strength from 1 down to 0 (and the opacity up, when fading) and the exit back up.
ZoomTransitionEvaluation evaluateZoomTransition(const ZoomTransitionSettings& settings, double time);
// A linear progress eased through a timing curve, within 0…1; an invalid curve leaves it linear.
double zoomEasedProgress(double progress, const MotionTimingCurve& curve);

}  // namespace kavri
