/*
 * Converts between an effect's clock time and seconds within a clip, so that range edits can be
 * made in clip seconds. effectClipClock builds the clock and rejects unusable ones; the other
 * functions rely on its positive rate and duration without checking them again.
 */
#include "Timeline/EffectClipClock.hpp"

#include <algorithm>
#include <cmath>

#include "Timeline/ClipAttributesClipboard.hpp"

namespace kavri {

namespace {
constexpr double kClockLimit = 1000000;
}  // namespace

std::optional<EffectClipClock> effectClipClock(const TimelineClip& clip, const StudioProject& project) {
    EffectClipClock clock;
    clock.clockStart = effectClockStart(clip, project);
    clock.rate = effectPlaybackRate(clip, project);
    clock.duration = clip.duration;
    const double fps = project.frameRate < 2 ? 1.0 : static_cast<double>(project.frameRate);
    // Capping the step at the clip's length keeps duration - frameStep from going negative in
    // editedRange.
    clock.frameStep = std::min(1.0 / fps, clock.duration);
    if (!std::isfinite(clock.clockStart) || !std::isfinite(clock.rate) || clock.rate <= 0) return std::nullopt;
    if (!std::isfinite(clock.duration) || clock.duration <= 0) return std::nullopt;
    const double end = clock.clockEnd();
    if (!std::isfinite(end) || clock.clockStart < 0 || clock.clockStart >= end || end > kClockLimit) return std::nullopt;
    return clock;
}

EffectClipLocalRange clipLocalRange(const std::optional<EffectTimeRange>& range, const EffectClipClock& clock) {
    if (!range || !range->isValid()) return {0, clock.duration};
    // With clockStart 10, rate 2 and duration 4, a range of 12–16 becomes 1–3. A range of 20–24
    // lies past the clip and collapses to 4–4.
    const double lo = std::clamp((range->start - clock.clockStart) / clock.rate, 0.0, clock.duration);
    const double hi = std::max(lo, std::clamp((range->end - clock.clockStart) / clock.rate, 0.0, clock.duration));
    return {lo, hi};
}

bool rangeOverlapsClip(const std::optional<EffectTimeRange>& range, const EffectClipClock& clock) {
    // Both comparisons are strict, so a range that only touches the clip's first or last clock
    // time does not overlap it.
    return range && range->isValid() && clock.clockStart < range->end && range->start < clock.clockEnd();
}

std::optional<EffectTimeRange> editedRange(const EffectTimeRange& range, EffectRangeEdge edge, double value,
                                           const EffectClipClock& clock) {
    if (!std::isfinite(value)) return std::nullopt;
    const EffectClipLocalRange local = clipLocalRange(range, clock);
    const double step = clock.frameStep;
    // Pulls the start back when it sits too near the clip's end, so one step always fits behind
    // it. With duration 4, step 0.04 and a start at 4, it becomes 3.96.
    const double startLimit = std::min(clock.duration - step, local.lo);
    const double minEnd = startLimit + step;
    double newStart = startLimit;
    double newEnd;
    if (edge == EffectRangeEdge::end) {
        newEnd = std::min(clock.duration, std::max(value, minEnd));
    } else {
        newEnd = std::max(local.hi, minEnd);
        newStart = std::min(newEnd - step, value >= 0 ? value : 0.0);
    }
    // Both edges are rewritten from clip seconds, so a range that reached outside the clip is cut
    // to it even on the edge not being moved.
    const EffectTimeRange edited{clock.clockStart + clock.rate * newStart, clock.clockStart + clock.rate * newEnd};
    if (!edited.isValid()) return std::nullopt;
    return edited;
}

}  // namespace kavri
