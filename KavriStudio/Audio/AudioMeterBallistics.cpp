/*
 * Moves the level meter one step at a time: update converts scaled levels to decibels, lets the
 * bars fall and hands each peak hold to holdStep. The caller supplies the time and keeps the state
 * between steps.
 */
#include "Audio/AudioMeterBallistics.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {
namespace {

void holdStep(double& hold, double& heldAt, double peak, double now, double elapsed) {
    // An equal peak also restarts the hold time. A hold of -6 dB over a quieter signal stays for 2
    // s, then a 0.02 s step lowers it to -6.3.
    if (hold <= peak) {
        hold = peak;
        heldAt = now;
    } else if (now - heldAt > AudioMeterBallistics::kHoldTime) {
        hold = std::max(hold - AudioMeterBallistics::kHoldFall * elapsed, peak);
    }
}

}  // namespace

double meterDecibels(double linear) {
    if (!std::isfinite(linear) || linear <= 0) return kMeterFloorDecibels;
    return std::max(20 * std::log10(linear), kMeterFloorDecibels);
}

void AudioMeterBallistics::update(const std::optional<AudioPCMLevels>& levels, double gain, double now, double elapsed) {
    const AudioPCMLevels l = levels.value_or(AudioPCMLevels{});
    const double pL = meterDecibels(gain * l.leftPeak);
    const double pR = meterDecibels(gain * l.rightPeak);
    display.left = std::max(display.left - kBarFall * elapsed, pL);
    display.right = std::max(display.right - kBarFall * elapsed, pR);
    display.leftRMS = meterDecibels(gain * l.leftRMS);
    display.rightRMS = meterDecibels(gain * l.rightRMS);
    holdStep(display.leftHold, leftHeldAt, pL, now, elapsed);
    holdStep(display.rightHold, rightHeldAt, pR, now, elapsed);
    // 0 dB means the peak after gain has reached 1.0.
    if (pL >= 0) display.leftClipped = true;
    if (pR >= 0) display.rightClipped = true;
    if (levels) display.channels = levels->channels;
}

}  // namespace kavri
