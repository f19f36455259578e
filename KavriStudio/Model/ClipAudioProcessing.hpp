#pragma once

#include <optional>

#include "Model/AudioProcessingRange.hpp"
#include "Model/TimelineClip.hpp"

namespace kavri {

// Whether the clip's sound must come from a processed render: not for a stored video role; yes
// for a speed other than 1; else only when enabled audio effects change something.
bool needsProcessedAudio(const TimelineClip& clip);

// The stored range when the clip may play a slice of it: the clip needs processed audio, the
// range covers it, and the processed length (sourceDuration / rate) stays within two hours.
std::optional<AudioProcessingRange> validAudioProcessingRange(const TimelineClip& clip);

// Sets or clears the range of a clip derived by an edit from `parent` (the clip before the edit),
// so that every piece of a processed clip keeps referring to the one interval rendered first.
void carryAudioProcessingRange(TimelineClip& derived, const TimelineClip& parent);

}  // namespace kavri
