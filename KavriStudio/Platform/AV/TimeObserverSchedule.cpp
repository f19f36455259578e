/*
 * Works out where playback next stops for its observers and what each is told there. Both
 * functions derive periodic times through nextMultiple(), so the same `last` must go to
 * nextObserverStop() and then to observerFiringAt().
 */
#include "Platform/AV/TimeObserverSchedule.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kavri::av {
namespace {

// The first multiple of the interval after `after`.
MediaTime nextMultiple(double after, const MediaTime& interval) {
    // With a 0.5 s interval, 1.0 gives 1.5. The tolerance makes 0.9999999999 give 1.5 as well, so
    // a multiple just reached is not handed out again.
    const std::int64_t k = static_cast<std::int64_t>(std::floor(after / interval.seconds() + kObserverTimeTolerance)) + 1;
    return interval * k;
}

bool isAfter(const MediaTime& boundary, double last) { return boundary.seconds() > last + kObserverTimeTolerance; }

}  // namespace

double nextObserverStop(std::span<const TimeObserverTimes* const> observers, double last, double end) {
    double stop = std::min(end, last + kObserverRescanInterval);
    for (const TimeObserverTimes* o : observers) {
        if (o->interval) stop = std::min(stop, nextMultiple(last, *o->interval).seconds());
        for (const MediaTime& b : o->boundaries)
            if (isAfter(b, last)) stop = std::min(stop, b.seconds());
    }
    return stop;
}

TimeObserverFiring observerFiringAt(const TimeObserverTimes& observer, double last, double stop) {
    TimeObserverFiring firing;
    if (observer.interval) {
        const MediaTime fired = nextMultiple(last, *observer.interval);
        // A stop short of the multiple, set by another observer or the rescan, leaves periodic
        // empty.
        if (std::abs(fired.seconds() - stop) < kObserverTimeTolerance) firing.periodic = fired;
    }
    for (const MediaTime& b : observer.boundaries)
        if (isAfter(b, last) && b.seconds() <= stop + kObserverTimeTolerance) ++firing.boundariesPassed;
    return firing;
}

}  // namespace kavri::av
