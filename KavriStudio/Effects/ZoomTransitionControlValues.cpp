/*
 * Maps zoom transition settings to the numbers its controls display and back again. Reading goes
 * through stored and shown, which divide by the field's factor; writing goes through storedFor,
 * which clamps and multiplies by that factor, and then withStored, which returns a changed copy.
 * The functions keep no state, so the same clip rate has to be passed for reading and writing or a
 * duration will not survive the round trip.
 */
#include "Effects/ZoomTransitionControlValues.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {

using Field = ZoomTransitionField;

double ZoomTransitionControlValues::usableRate(double clipRate) {
    return std::isfinite(clipRate) && clipRate > 0 ? clipRate : 1;
}

double ZoomTransitionControlValues::timelineSpan(const ZoomTransitionSettings& settings, double clipRate) {
    // A clock span of 6 at rate 2 lasts 3 timeline seconds. Dividing can still overflow or reach
    // zero, hence the second check on the result.
    const double span = settings.clockSpan / usableRate(clipRate);
    return std::isfinite(span) && span > 0 ? span : 1;
}

ZoomTransitionControlValues::Range ZoomTransitionControlValues::range(Field field, const ZoomTransitionSettings& settings,
                                                                      double clipRate) {
    switch (field) {
    case Field::entranceDuration:
    case Field::exitDuration: {
        const double span = timelineSpan(settings, clipRate);
        // Taking the smaller value keeps lower at or below upper for tiny spans, which std::clamp
        // in storedFor requires.
        return {std::min(span, 0.001), span};
    }
    case Field::blur: return {0, 100};
    case Field::zoom: return {0, 200};
    case Field::centerX:
    case Field::centerY: return {0, 100};
    }
    return {};
}

double ZoomTransitionControlValues::factor(Field field, double clipRate) {
    switch (field) {
    case Field::entranceDuration:
    case Field::exitDuration: return usableRate(clipRate);
    case Field::blur: return 1;
    case Field::zoom:
    case Field::centerX:
    case Field::centerY: return 0.01;
    }
    return 1;
}

double ZoomTransitionControlValues::stored(Field field, const ZoomTransitionSettings& s) {
    switch (field) {
    case Field::entranceDuration: return s.entranceDuration;
    case Field::exitDuration: return s.exitDuration;
    case Field::blur: return s.blur;
    case Field::zoom: return s.zoom;
    case Field::centerX: return s.center.x;
    case Field::centerY: return s.center.y;
    }
    return 0;
}

double ZoomTransitionControlValues::shown(Field field, const ZoomTransitionSettings& settings, double clipRate) {
    return stored(field, settings) / factor(field, clipRate);
}

ZoomTransitionSettings ZoomTransitionControlValues::withStored(ZoomTransitionSettings s, Field field, double value) {
    switch (field) {
    case Field::entranceDuration: s.entranceDuration = value; break;
    case Field::exitDuration: s.exitDuration = value; break;
    case Field::blur: s.blur = value; break;
    case Field::zoom: s.zoom = value; break;
    case Field::centerX: s.center.x = value; break;
    case Field::centerY: s.center.y = value; break;
    }
    // Can move the other duration too: with both phases, a span of 1 and an entrance of 0.4,
    // storing an exit of 0.8 gives about 0.333 and 0.667.
    s.normalizeDurations();
    return s;
}

std::optional<double> ZoomTransitionControlValues::storedFor(Field field, double shownValue,
                                                             const ZoomTransitionSettings& settings, double clipRate) {
    // Clamping would let NaN through and turn infinity into a range end, so both are refused
    // first.
    if (!std::isfinite(shownValue)) return std::nullopt;
    const Range r = range(field, settings, clipRate);
    return factor(field, clipRate) * std::clamp(shownValue, r.lower, r.upper);
}

}  // namespace kavri
