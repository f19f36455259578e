#pragma once

#include "Audio/ClipAudioAutomation.hpp"

namespace kavri {

// The smallest distance a dragged or typed point keeps from its neighbours, in seconds.
inline constexpr double kManualPointSpacing = 1.0 / 60000.0;

// Moves the manual point with `id` to (time, gain) without passing a neighbour: the time is
// clamped to the previous point's time + kManualPointSpacing (0 for the first point) and the next
// point's time − kManualPointSpacing (`duration` for the last); the gain to 0…4. A NaN time takes
// the lower bound, a NaN gain 0. Nothing changes when the point is missing or the bounds cross.
void moveManualPoint(ClipAudioAutomation& automation, const Uuid& id, double time, double gain, double duration);
// Appends the point and sorts the manual points by time, keeping the order of equal times.
void insertManualPoint(ClipAudioAutomation& automation, const AudioGainPoint& point);
// Removes every manual point with `id`.
void removeManualPoint(ClipAudioAutomation& automation, const Uuid& id);

// Gains as the audio panels show them: 20·log10(gain) dB, never below −60 (also for 0 and less).
double displayDecibels(double gain);
// A typed decibel value as a gain: 0 at −60 dB and below (and for NaN), else 10^(dB / 20).
double gainOfDecibels(double decibels);

}  // namespace kavri
