#pragma once

#include "Motion/MotionTimingCurve.hpp"
#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/NormalizedPoint.hpp"

namespace kavri {

enum class ZoomTransitionPhase { entrance, exit, both };
KAVRI_ENUM(ZoomTransitionPhase, {ZoomTransitionPhase::entrance, "entrance"}, {ZoomTransitionPhase::exit, "exit"},
           {ZoomTransitionPhase::both, "both"})

// The zoom entrance and exit of a clip, on the effect clock clockStart … clockStart + clockSpan.
// The defaults are those of a new zoom effect.
struct ZoomTransitionSettings {
    ZoomTransitionPhase phase = ZoomTransitionPhase::both;
    double clockStart = 0;  // seconds
    double clockSpan = 1;
    double entranceDuration = 0.4;
    double exitDuration = 0.4;
    MotionTimingCurve entranceCurve{0, 0, 0.58, 1};
    MotionTimingCurve exitCurve{0.42, 0, 1, 1};
    double blur = 35;
    double zoom = 0.25;
    NormalizedPoint center{0.5, 0.5};
    bool fades = true;

    bool isValid() const;
    // Fits the durations into the clock span; for both phases they shrink together to fit.
    void normalizeDurations();

    friend bool operator==(const ZoomTransitionSettings&, const ZoomTransitionSettings&) = default;
};

void to_json(Json& j, const ZoomTransitionSettings& v);
void from_json(const Json& j, ZoomTransitionSettings& v);

}  // namespace kavri
