#pragma once

#include <array>
#include <vector>

#include "Audio/ClipAudioSettings.hpp"

namespace kavri {

inline constexpr double kAudioEffectsSampleRate = 48000;

// The normalised coefficients of one second-order section (the leading denominator term is 1):
// (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²).
struct AudioBiquad {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;

    friend bool operator==(const AudioBiquad&, const AudioBiquad&) = default;
    bool isIdentity() const { return b0 == 1 && b1 == 0 && b2 == 0 && a1 == 0 && a2 == 0; }
    // The magnitude of the response at the angular frequency ω (radians per sample).
    double magnitude(double omega) const;
};

// One section running on one channel, in transposed direct form II with double-precision state.
struct AudioBiquadState {
    AudioBiquad coefficients;
    double z1 = 0;
    double z2 = 0;

    explicit AudioBiquadState(AudioBiquad c = {}) : coefficients(c) {}
    double process(double x) {
        const AudioBiquad& c = coefficients;
        const double y = c.b0 * x + z1;
        z1 = z2 + (c.b1 * x - c.a1 * y);
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
    // A single-precision sample through the section: widened, filtered, narrowed again.
    float process(float x) { return static_cast<float>(process(static_cast<double>(x))); }
};

// The equaliser of the settings at 48 kHz: low shelf, peaking band, high shelf. A band whose gain
// is exactly 0, and every band of switched-off settings, is the identity section.
std::array<AudioBiquad, 3> equalizerBiquads(const ClipAudioSettings& settings);

// Running states of the non-identity sections of the settings' equaliser, in order, for one channel.
std::vector<AudioBiquadState> equalizerChain(const ClipAudioSettings& settings);
float runChain(std::vector<AudioBiquadState>& chain, float x);

// The 2 × 2 channel matrix of stereo width, balance and output gain: left-from-left,
// left-from-right, right-from-left, right-from-right. Switched-off settings give 1, 0, 0, 1.
std::array<float, 4> stereoMatrix(const ClipAudioSettings& settings);

// The equaliser's gain in dB at a frequency in Hz (the product of its sections' magnitudes,
// floored at 1e-8 before the logarithm).
double equalizerResponseDB(const ClipAudioSettings& settings, double frequency);

}  // namespace kavri
