/*
 * Checks, repairs and serialises the zoom transition settings. normalizeDurations mends the two
 * durations and leaves other fields alone, so settings can still fail isValid afterwards. The JSON
 * functions copy values field by field and call neither of them.
 */
#include "Effects/ZoomTransitionSettings.hpp"
#include "Platform/Foundation/ClosedRange.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

bool ZoomTransitionSettings::isValid() const {
    if (!within(clockStart, -1000000, 1000000)) return false;
    if (!std::isfinite(clockSpan) || !(clockSpan > 0) || clockSpan > 1000000) return false;
    // Each duration must fit the span by itself, even the one whose phase is not in use.
    for (double d : {entranceDuration, exitDuration})
        if (!std::isfinite(d) || !(d > 0) || d > clockSpan) return false;
    // The small tolerance admits rounding left by the scaling in normalizeDurations, whose two
    // results may add up to slightly more than the span.
    if (phase == ZoomTransitionPhase::both && entranceDuration + exitDuration > clockSpan + 0.000000001) return false;
    return within(blur, 0, 100) && within(zoom, 0, 2) && within(center.x, 0, 1) && within(center.y, 0, 1) &&
           entranceCurve.isValid() && exitCurve.isValid();
}

void ZoomTransitionSettings::normalizeDurations() {
    // Without a usable span there is nothing to fit to, so the durations stay as they are.
    if (!std::isfinite(clockSpan) || !(clockSpan > 0)) return;
    // NaN counts as too short, and a span under the floor still caps both durations.
    const auto fitted = [&](double d) {
        return std::min(std::isnan(d) ? 0.000001 : std::max(d, 0.000001), clockSpan);
    };
    entranceDuration = fitted(entranceDuration);
    exitDuration = fitted(exitDuration);
    const double total = entranceDuration + exitDuration;
    if (phase == ZoomTransitionPhase::both && total > clockSpan) {
        // One shared factor keeps the ratio of the durations: 0.8 and 0.8 in a span of 1 give k =
        // 0.625 and 0.5 each.
        const double k = clockSpan / total;
        entranceDuration *= k;
        exitDuration *= k;
    }
}

void to_json(Json& j, const ZoomTransitionSettings& v) {
    j = Json::object();
    json::put(j, "phase", v.phase);
    json::put(j, "clockStart", v.clockStart);
    json::put(j, "clockSpan", v.clockSpan);
    json::put(j, "entranceDuration", v.entranceDuration);
    json::put(j, "exitDuration", v.exitDuration);
    json::put(j, "entranceCurve", v.entranceCurve);
    json::put(j, "exitCurve", v.exitCurve);
    json::put(j, "blur", v.blur);
    json::put(j, "zoom", v.zoom);
    json::put(j, "center", v.center);
    json::put(j, "fades", v.fades);
}

void from_json(const Json& j, ZoomTransitionSettings& v) {
    json::requireObject(j);
    // The keys must match those to_json writes. An out-of-range number is assigned as read;
    // isValid is where ranges are tested.
    v.phase = json::required<ZoomTransitionPhase>(j, "phase");
    v.clockStart = json::required<double>(j, "clockStart");
    v.clockSpan = json::required<double>(j, "clockSpan");
    v.entranceDuration = json::required<double>(j, "entranceDuration");
    v.exitDuration = json::required<double>(j, "exitDuration");
    v.entranceCurve = json::required<MotionTimingCurve>(j, "entranceCurve");
    v.exitCurve = json::required<MotionTimingCurve>(j, "exitCurve");
    v.blur = json::required<double>(j, "blur");
    v.zoom = json::required<double>(j, "zoom");
    v.center = json::required<NormalizedPoint>(j, "center");
    v.fades = json::required<bool>(j, "fades");
}

}  // namespace kavri
