/*
 * Checks how zoom transition settings turn into the numbers a control shows, and how typed numbers
 * turn back into stored ones. The last argument is a rate: a stored duration is divided by it for
 * showing, and a typed one is multiplied by it for storing. Percent rows have their own scales,
 * and a new duration can also change the other one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Effects/ZoomTransitionControlValues.hpp"

namespace kavri {
namespace {

using Values = ZoomTransitionControlValues;
using F = ZoomTransitionField;

TEST(ZoomTransitionControlValues, DurationsShowInTimelineSecondsAndStoreInClockSeconds) {
    ZoomTransitionSettings s;
    s.phase = ZoomTransitionPhase::entrance;
    s.clockSpan = 6;
    s.entranceDuration = 0.4;
    EXPECT_DOUBLE_EQ(Values::shown(F::entranceDuration, s, 2), 0.2);
    EXPECT_EQ(Values::range(F::entranceDuration, s, 2), (Values::Range{0.001, 3}));
    // The range ends at 6 / 2 = 3, so a typed 5 becomes 3 and is stored as 3 × 2 = 6. A typed 0
    // rises to 0.001 and is stored as 0.002.
    EXPECT_DOUBLE_EQ(*Values::storedFor(F::entranceDuration, 5, s, 2), 6) << "held to the span, times the rate";
    EXPECT_DOUBLE_EQ(*Values::storedFor(F::entranceDuration, 0, s, 2), 0.002);
    EXPECT_FALSE(Values::storedFor(F::entranceDuration, NAN, s, 2));

    s.clockSpan = 0.0005;
    // The lower bound drops to the span, so the range never has its minimum above its maximum.
    EXPECT_EQ(Values::range(F::exitDuration, s, 1), (Values::Range{0.0005, 0.0005})) << "a span under a millisecond";
    s.clockSpan = NAN;
    EXPECT_EQ(Values::range(F::exitDuration, s, 1), (Values::Range{0.001, 1})) << "an unusable span still shows";
    EXPECT_DOUBLE_EQ(Values::factor(F::exitDuration, 0), 1) << "an unusable rate counts as 1";
}

TEST(ZoomTransitionControlValues, PercentRowsAreHeldToTheirRangesAndDurationsNormaliseTogether) {
    const ZoomTransitionSettings s;
    struct Case {
        F field;
        double typed, stored;
    };
    // Blur is stored on the typed scale, while zoom and centre are stored as fractions: 37.5
    // becomes 0.375.
    for (const Case& c : {Case{F::blur, 150, 100}, Case{F::zoom, 250, 2}, Case{F::centerX, 37.5, 0.375},
                          Case{F::centerY, -5, 0}}) {
        EXPECT_DOUBLE_EQ(*Values::storedFor(c.field, c.typed, s, 1), c.stored) << int(c.field);
    }
    ZoomTransitionSettings both;  // span 1, both durations 0.4
    // 0.9 + 0.4 = 1.3 exceeds the span of 1, so both durations are divided by 1.3 and keep their
    // proportion.
    const ZoomTransitionSettings longer = Values::withStored(both, F::entranceDuration, 0.9);
    EXPECT_DOUBLE_EQ(longer.entranceDuration, 0.9 / 1.3);
    EXPECT_DOUBLE_EQ(longer.exitDuration, 0.4 / 1.3);
    EXPECT_TRUE(longer.isValid());
    EXPECT_DOUBLE_EQ(Values::withStored(both, F::zoom, 1.5).zoom, 1.5);
}

}  // namespace
}  // namespace kavri
