/*
 * Turns a clip's equaliser and stereo settings into filter coefficients, running filters and a
 * channel matrix. equalizerBiquads is the one source of coefficients: equalizerChain wraps them
 * with state for runChain to filter samples, and equalizerResponseDB evaluates the same sections,
 * so the computed response describes the filter that runs. Width, balance and output gain go only
 * into stereoMatrix and are not part of that response.
 */
#include "Audio/AudioBiquad.hpp"

#include <algorithm>
#include <cmath>

namespace kavri {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kHalfLn2 = 0.34657359027997264;

// A is the square root of the linear gain, because the formula applies it twice: at 0 Hz the
// coefficients reduce to A². For g = 6, A is about 1.413 and the gain about 1.995, which is 6 dB;
// far above f the gain returns to 1.
AudioBiquad lowShelf(double f, double g) {
    const double A = std::pow(10.0, g / 40), w = f * kTwoPi / kAudioEffectsSampleRate;
    const double s = std::sin(w), c = std::cos(w), alpha = s / kSqrt2, k = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) + (A - 1) * c + k;
    return {A * ((A + 1) - (A - 1) * c + k) / a0, 2 * A * ((A - 1) - (A + 1) * c) / a0,
            A * ((A + 1) - (A - 1) * c - k) / a0, -2 * ((A - 1) + (A + 1) * c) / a0, ((A + 1) + (A - 1) * c - k) / a0};
}

// The bandwidth is in octaves, converted to alpha by the sinh term. At f itself the gain is
// alpha·A over alpha/A, again A². The formula divides by sin w, so f has to lie above 0 and below
// half the sample rate.
AudioBiquad peaking(double f, double g, double bandwidth) {
    const double A = std::pow(10.0, g / 40), w = f * kTwoPi / kAudioEffectsSampleRate;
    const double s = std::sin(w), c = std::cos(w), alpha = s * std::sinh(kHalfLn2 * bandwidth * w / s);
    const double a0 = 1 + alpha / A;
    return {(1 + alpha * A) / a0, -2 * c / a0, (1 - alpha * A) / a0, -2 * c / a0, (1 - alpha / A) / a0};
}

// The low shelf with the sign of each cosine term reversed, which moves the A² gain to the top of
// the spectrum and leaves 0 Hz at 1.
AudioBiquad highShelf(double f, double g) {
    const double A = std::pow(10.0, g / 40), w = f * kTwoPi / kAudioEffectsSampleRate;
    const double s = std::sin(w), c = std::cos(w), alpha = s / kSqrt2, k = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + k;
    return {A * ((A + 1) + (A - 1) * c + k) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
            A * ((A + 1) + (A - 1) * c - k) / a0, 2 * ((A - 1) - (A + 1) * c) / a0, ((A + 1) - (A - 1) * c - k) / a0};
}

}  // namespace

double AudioBiquad::magnitude(double omega) const {
    const double c1 = std::cos(omega), c2 = std::cos(2 * omega), s1 = std::sin(omega), s2 = std::sin(2 * omega);
    const double nRe = b0 + b1 * c1 + b2 * c2, nIm = -(b1 * s1 + b2 * s2);
    const double dRe = 1 + a1 * c1 + a2 * c2, dIm = -(a1 * s1 + a2 * s2);
    // The floor keeps the division finite where the denominator vanishes.
    return std::sqrt((nRe * nRe + nIm * nIm) / std::max(dRe * dRe + dIm * dIm, 1e-20));
}

std::array<AudioBiquad, 3> equalizerBiquads(const ClipAudioSettings& s) {
    std::array<AudioBiquad, 3> sections{};
    if (!s.isEnabled) return sections;
    // Gain 0 has to skip the formula: it would give equal numerator and denominator terms, which
    // cancel mathematically but fail isIdentity and would still be run on every sample.
    if (s.lowGain != 0) sections[0] = lowShelf(s.lowFrequency, s.lowGain);
    if (s.midGain != 0) sections[1] = peaking(s.midFrequency, s.midGain, s.midBandwidth);
    if (s.highGain != 0) sections[2] = highShelf(s.highFrequency, s.highGain);
    return sections;
}

// Each channel needs a chain of its own, since the states remember that channel's past samples.
// With nothing to filter the chain is empty and runChain returns its input unchanged.
std::vector<AudioBiquadState> equalizerChain(const ClipAudioSettings& settings) {
    std::vector<AudioBiquadState> chain;
    for (const AudioBiquad& b : equalizerBiquads(settings))
        if (!b.isIdentity()) chain.emplace_back(b);
    return chain;
}

float runChain(std::vector<AudioBiquadState>& chain, float x) {
    for (AudioBiquadState& state : chain) x = state.process(x);
    return x;
}

std::array<float, 4> stereoMatrix(const ClipAudioSettings& s) {
    if (!s.isEnabled) return {1, 0, 0, 1};
    const float g = static_cast<float>(std::pow(10.0, s.outputGain / 20));
    const float w = static_cast<float>(s.stereoWidth);
    // Width 1 gives d = 1 and x = 0, leaving the channels apart; width 0 gives 0.5 and 0.5, which
    // is mono; width 2 gives 1.5 and -0.5, which widens by subtracting the other side.
    const float d = (w + 1) * 0.5f, x = (1 - w) * 0.5f;
    // Balance only turns down the side it moves away from: pan 0.25 scales left by 0.75 and keeps
    // right at 1.
    const float left = g * static_cast<float>(s.pan > 0 ? 1 - s.pan : 1.0);
    const float right = g * static_cast<float>(s.pan < 0 ? 1 + s.pan : 1.0);
    return {d * left, x * left, x * right, d * right};
}

double equalizerResponseDB(const ClipAudioSettings& settings, double frequency) {
    const double omega = kTwoPi * frequency / kAudioEffectsSampleRate;
    double product = 1;
    for (const AudioBiquad& b : equalizerBiquads(settings)) product *= b.magnitude(omega);
    return 20 * std::log10(std::max(product, 1e-8));
}

}  // namespace kavri
