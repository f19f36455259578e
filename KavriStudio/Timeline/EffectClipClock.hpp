#pragma once

#include <optional>

#include "Effects/EditorEffect.hpp"
#include "Model/StudioProject.hpp"

namespace kavri {

// A clip's effect clock as the time range controls use it: the clock reads `clockStart` at the
// clip's first frame and runs `rate` clock seconds per timeline second for `duration` timeline
// seconds. `frameStep` (one frame, at most the clip) is the shortest range an edit leaves.
struct EffectClipClock {
    double clockStart = 0;
    double rate = 1;
    double duration = 0;
    double frameStep = 0;

    double clockEnd() const { return clockStart + rate * duration; }
    friend bool operator==(const EffectClipClock&, const EffectClipClock&) = default;
};

// None unless the clock is finite, runs forwards and spans 0 ≤ start < end ≤ 1,000,000.
std::optional<EffectClipClock> effectClipClock(const TimelineClip& clip, const StudioProject& project);

// A range in clip seconds (from the clip's first frame), both ends within the clip.
struct EffectClipLocalRange {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const EffectClipLocalRange&, const EffectClipLocalRange&) = default;
};

// A valid range seen on the clip, clamped to it; the whole clip for no range or an invalid one.
EffectClipLocalRange clipLocalRange(const std::optional<EffectTimeRange>& range, const EffectClipClock& clock);
// Whether a valid range acts on some stretch of the clip.
bool rangeOverlapsClip(const std::optional<EffectTimeRange>& range, const EffectClipClock& clock);

enum class EffectRangeEdge { start, end };

// The range with one edge moved to clip second `value`: the end stays within the clip and at
// least one frame step after the start; the start stays at or after 0 and at least one frame step
// before the end. None when no valid range results.
std::optional<EffectTimeRange> editedRange(const EffectTimeRange& range, EffectRangeEdge edge, double value,
                                           const EffectClipClock& clock);

}  // namespace kavri
