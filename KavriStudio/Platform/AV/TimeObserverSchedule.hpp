#pragma once

#include "Platform/AV/MediaTime.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kavri::av {

// Observer times (seconds) closer than this are one time, so that a multiple of an interval
// computed in floating point still meets the position it was computed for.
inline constexpr double kObserverTimeTolerance = 1e-9;
// Playback stops to look at the observers at least this often (seconds), so that observers
// added while playing join in.
inline constexpr double kObserverRescanInterval = 0.25;

// What a time observer watches: every multiple of an interval, or a set of boundary times.
struct TimeObserverTimes {
    std::optional<MediaTime> interval;
    std::vector<MediaTime> boundaries;  // ascending
};

// The position (seconds) playback waits for next after `last`: the earliest later multiple of
// an interval or boundary, but no later than `end` or one rescan interval away.
double nextObserverStop(std::span<const TimeObserverTimes* const> observers, double last, double end);

// What one observer is told when playback moves from `last` to `stop`: its periodic time when a
// multiple of its interval lies at stop, and once for each boundary passed.
struct TimeObserverFiring {
    std::optional<MediaTime> periodic;
    std::size_t boundariesPassed = 0;
    bool operator==(const TimeObserverFiring&) const = default;
};
TimeObserverFiring observerFiringAt(const TimeObserverTimes& observer, double last, double stop);

}  // namespace kavri::av
