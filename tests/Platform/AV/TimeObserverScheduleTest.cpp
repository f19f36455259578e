/*
 * Checks, with tables of cases, the two steps of serving time observers. nextObserverStop picks
 * how far to run from the last stop, and observerFiringAt then tells one observer what it reached
 * by the new one. Both have to treat the span alike: a time at last is already behind, a time at
 * the stop is due, each within a small tolerance.
 */
#include "Platform/AV/TimeObserverSchedule.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace kavri::av;

namespace {

// Tenths stay exact fractions here: tenths(3) is 3/10, which the double 0.3 can only approximate.
MediaTime tenths(std::int64_t n) { return MediaTime(n, 10); }

TimeObserverTimes every(MediaTime interval) { return TimeObserverTimes{interval, {}}; }
TimeObserverTimes at(std::vector<MediaTime> boundaries) { return TimeObserverTimes{std::nullopt, std::move(boundaries)}; }

}  // namespace

TEST(TimeObserverSchedule, StopsAtTheEarliestObserverTimeWithinTheRescanIntervalAndTheEnd) {
    struct Case {
        std::vector<TimeObserverTimes> observers;
        double last;
        double end;
        // The literals 0.55 and 0.75 in the table are last plus a rescan interval of 0.25, so they
        // must change along with kObserverRescanInterval.
        double expectedStop;
        const char* why;
    };
    const std::vector<Case> cases = {
        {{}, 0.0, 2.0, kObserverRescanInterval, "no observers: looks again after the rescan interval"},
        {{}, 1.9, 2.0, 2.0, "the end comes before the rescan"},
        {{every(tenths(1))}, 0.0, 2.0, 0.1, "the first multiple of an interval"},
        {{every(tenths(3))}, 0.3, 2.0, 0.55, "a multiple at last is passed; the rescan comes before the next"},
        {{every(tenths(1))}, 0.3 - 1e-11, 2.0, 0.4, "a multiple within the tolerance of last counts as passed"},
        {{every(tenths(1))}, 1.95, 2.0, 2.0, "a multiple past the end waits for the end"},
        {{at({tenths(5), tenths(12)})}, 0.4, 2.0, 0.5, "the next boundary"},
        {{at({tenths(5), tenths(12)})}, 0.5, 2.0, 0.75, "a boundary at last is passed"},
        {{at({tenths(12)}), every(tenths(3))}, 1.1, 2.0, 1.2, "the earliest over all observers"},
        {{at({tenths(25)})}, 1.9, 2.0, 2.0, "a boundary past the end waits for the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<const TimeObserverTimes*> observers;
        // The pointers refer into the case's own vector, so this loop has to go by reference; a
        // copied o would leave them dangling.
        for (const TimeObserverTimes& o : c.observers) observers.push_back(&o);
        EXPECT_NEAR(nextObserverStop(observers, c.last, c.end), c.expectedStop, 1e-12);
    }
}

TEST(TimeObserverSchedule, TellsEachObserverWhatLiesAtTheStop) {
    struct Case {
        TimeObserverTimes observer;
        double last;
        double stop;
        // Holds the multiple of the interval that was reached, if any, and the number of
        // boundaries passed. Boundaries count over the whole span: with 0.5 and 1.2, going from
        // 0.25 to 1.0 gives 1, though neither lies at 1.0.
        TimeObserverFiring expected;
        const char* why;
    };
    const std::vector<Case> cases = {
        {every(tenths(3)), 0.25, 0.3, {tenths(3), 0}, "a multiple of the interval at the stop"},
        {every(tenths(3)), 0.0, 0.25, {std::nullopt, 0}, "a rescan stop between multiples"},
        {every(tenths(3)), 0.3, 0.6, {tenths(6), 0}, "the next multiple, not the one at last"},
        {every(tenths(3)), 0.0, 0.3 + 5e-10, {tenths(3), 0}, "a stop within the tolerance of the multiple"},
        {at({tenths(5)}), 0.25, 0.5, {std::nullopt, 1}, "a boundary at the stop"},
        {at({tenths(5), tenths(5)}), 0.25, 0.5, {std::nullopt, 2}, "each boundary at one time is told"},
        {at({tenths(5)}), 0.5, 0.75, {std::nullopt, 0}, "a boundary at last was told before"},
        {at({tenths(5)}), 0.25, 0.5 - 5e-10, {std::nullopt, 1}, "a boundary within the tolerance after the stop"},
        {at({tenths(5), tenths(12)}), 0.25, 1.0, {std::nullopt, 1}, "a later boundary waits for its own stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(observerFiringAt(c.observer, c.last, c.stop), c.expected);
    }
}
