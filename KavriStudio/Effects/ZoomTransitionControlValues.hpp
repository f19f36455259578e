#pragma once

#include <optional>
#include <string_view>

#include "Effects/ZoomTransitionSettings.hpp"

namespace kavri {

// The numbers the zoom transition controls show and write. Durations are shown in timeline
// seconds (clock seconds ÷ the clip's clock rate), the zoom and the centre in percent, the blur
// as stored; a shown value is held to its row's range before it is stored.
enum class ZoomTransitionField { entranceDuration, exitDuration, blur, zoom, centerX, centerY };

struct ZoomTransitionControlValues {
    struct Range {
        double lower = 0, upper = 1;
        friend bool operator==(const Range&, const Range&) = default;
    };

    // The clip's clock rate as the controls use it: 1 when it is not a finite positive number.
    static double usableRate(double clipRate);
    // The span in timeline seconds; 1 when the settings' span over the rate is not a finite
    // positive number, so that the duration rows still show.
    static double timelineSpan(const ZoomTransitionSettings& settings, double clipRate);
    // The row's slider range in shown units: a duration from min(span, 0.001) to the span.
    static Range range(ZoomTransitionField field, const ZoomTransitionSettings& settings, double clipRate);
    // Stored = factor × shown.
    static double factor(ZoomTransitionField field, double clipRate);

    static double stored(ZoomTransitionField field, const ZoomTransitionSettings& settings);
    static double shown(ZoomTransitionField field, const ZoomTransitionSettings& settings, double clipRate);
    // The settings with the field set to the stored value (durations normalised afterwards).
    static ZoomTransitionSettings withStored(ZoomTransitionSettings settings, ZoomTransitionField field, double value);
    // The stored value for a shown one, held to the range; none for a value that is not finite.
    static std::optional<double> storedFor(ZoomTransitionField field, double shownValue,
                                           const ZoomTransitionSettings& settings, double clipRate);
};

}  // namespace kavri
