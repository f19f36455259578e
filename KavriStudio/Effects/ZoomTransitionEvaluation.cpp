/*
 * Computes how strongly the zoom applies at a given time by easing linear entrance and exit
 * progress through their curves.
 */
#include "Effects/ZoomTransitionEvaluation.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

double zoomEasedProgress(double p, const MotionTimingCurve& curve) {
    if (std::isnan(p) || p <= 0.0000000001) return 0;
    if (p >= 0.9999999999) return 1;
    if (!curve.isValid()) return p;
    const double s = curve.parameter(p);
    // The y of a cubic Bézier from 0 to 1 at s, the curve parameter belonging to progress p.
    const double y = s * s * s + 3 * s * (1 - s) * (1 - s) * curve.y1 + 3 * s * s * (1 - s) * curve.y2;
    if (std::isnan(y) || y < 0) return 0;
    return std::min(y, 1.0);
}

ZoomTransitionEvaluation evaluateZoomTransition(const ZoomTransitionSettings& s, double t) {
    if (!s.isValid() || !std::isfinite(t)) return {};
    const double local = t - s.clockStart;
    const double entered =
        s.phase == ZoomTransitionPhase::exit ? 1 : zoomEasedProgress(local / s.entranceDuration, s.entranceCurve);
    // The exit fills the end of the span: with span 1 and exit 0.4, local time 0.8 gives (0.8 -
    // 0.6) / 0.4 = 0.5 before easing.
    const double left = s.phase == ZoomTransitionPhase::entrance
                            ? 0
                            : zoomEasedProgress((local - (s.clockSpan - s.exitDuration)) / s.exitDuration, s.exitCurve);
    // The stronger of the two phases wins, while their opacities multiply.
    return {std::max(1 - entered, left), s.fades ? entered * (1 - left) : 1};
}

}  // namespace kavri
