#pragma once

#include <optional>

#include "Audio/AudioPCMLevels.hpp"

namespace kavri {

// A linear level as dBFS on the meter's scale: 20 · log10(x), never below -60; -60 also for
// zero, negative or non-finite values.
double meterDecibels(double linear);

inline constexpr double kMeterFloorDecibels = -60;

// What the level meter draws, in dBFS.
struct AudioMeterDisplay {
    double left = kMeterFloorDecibels;      // peak with fall-back
    double right = kMeterFloorDecibels;
    double leftRMS = kMeterFloorDecibels;   // the current window's RMS, unsmoothed
    double rightRMS = kMeterFloorDecibels;
    double leftHold = kMeterFloorDecibels;  // peak hold
    double rightHold = kMeterFloorDecibels;
    bool leftClipped = false;               // latched until a reset
    bool rightClipped = false;
    int channels = 2;                       // of the last levels; drives the channel labels
    friend bool operator==(const AudioMeterDisplay&, const AudioMeterDisplay&) = default;

    static AudioMeterDisplay idle() { return {}; }
};

// The meter's motion: bars jump up at once and fall at 45 dB/s; holds stay 2 s after they were
// last raised, then fall at 15 dB/s; a sample at or above full scale latches the clip light.
struct AudioMeterBallistics {
    static constexpr double kBarFall = 45;   // dB per second
    static constexpr double kHoldFall = 15;  // dB per second
    static constexpr double kHoldTime = 2;   // seconds

    AudioMeterDisplay display;
    double leftHeldAt = 0;   // uptime, seconds, when each hold was last raised
    double rightHeldAt = 0;

    // One step: `levels` (silence when absent) scaled by `gain`, at uptime `now`, `elapsed`
    // seconds after the previous step.
    void update(const std::optional<AudioPCMLevels>& levels, double gain, double now, double elapsed);
};

}  // namespace kavri
