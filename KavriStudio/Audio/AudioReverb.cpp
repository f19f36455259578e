/*
 * Mixes each stereo frame down to one weak input, echoes it through two separate filter banks and
 * blends the result with the original. The constructor fixes the gains and sizes every delay line
 * once, so process() only indexes memory that already exists. The delay lines carry the tail from
 * frame to frame, so frames must arrive in order and one object serves one stream.
 */
#include "Audio/AudioReverb.hpp"

#include <algorithm>

namespace kavri {
namespace {

// Delay lengths in samples at 44.1 kHz, scaled to 48 kHz.
constexpr std::array<int, 8> kCombTuning{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::array<int, 4> kAllPassTuning{556, 441, 341, 225};
constexpr int kStereoSpread = 23;
constexpr float kInputGain = 0.015f;
constexpr float kWetScale = 3.0f;

// Adding 0.5 before the cast rounds to the nearest sample: 1116 becomes 1214.69, then 1215.
std::size_t scaled(int samples) { return static_cast<std::size_t>(samples * 48000.0 / 44100.0 + 0.5); }

}  // namespace

AudioReverb::Character AudioReverb::character(AudioReverbPreset preset) {
    switch (preset) {
        case AudioReverbPreset::room: return {0.55, 0.5};
        case AudioReverbPreset::plate: return {0.72, 0.15};
        case AudioReverbPreset::hall: return {0.9, 0.35};
    }
    return {0.55, 0.5};
}

AudioReverb::AudioReverb(AudioReverbPreset preset, double mixPercent) {
    const Character c = character(preset);
    // The feedback stays below 1 so that the combs die away: room gives 0.55 * 0.28 + 0.7 = 0.854,
    // hall 0.952.
    feedback_ = static_cast<float>(c.roomSize * 0.28 + 0.7);
    damp_ = static_cast<float>(c.damping * 0.4);
    const float mix = static_cast<float>(std::clamp(mixPercent, 0.0, 100.0) / 100.0);
    wet_ = mix * kWetScale;
    dry_ = 1 - mix;
    for (int ch = 0; ch < 2; ++ch) {
        const int spread = ch == 0 ? 0 : kStereoSpread;
        for (std::size_t i = 0; i < kCombTuning.size(); ++i) combs_[ch][i].buffer.assign(scaled(kCombTuning[i] + spread), 0);
        for (std::size_t i = 0; i < kAllPassTuning.size(); ++i)
            allPasses_[ch][i].buffer.assign(scaled(kAllPassTuning[i] + spread), 0);
    }
}

float AudioReverb::Comb::run(float input, float feedback, float damp) {
    const float output = buffer[index];
    // A one-pole low-pass inside the loop dulls each repeat: with damp 0.2, 80% is the new sample
    // and 20% the previous state.
    store = output * (1 - damp) + store * damp;
    buffer[index] = input + store * feedback;
    if (++index == buffer.size()) index = 0;
    return output;
}

float AudioReverb::AllPass::run(float input) {
    const float delayed = buffer[index];
    const float output = delayed - input;
    buffer[index] = input + delayed * 0.5f;
    if (++index == buffer.size()) index = 0;
    return output;
}

void AudioReverb::process(float& left, float& right) {
    const float input = (left + right) * kInputGain;
    std::array<float, 2> out{0, 0};
    for (int ch = 0; ch < 2; ++ch) {
        for (Comb& comb : combs_[ch]) out[ch] += comb.run(input, feedback_, damp_);
        for (AllPass& pass : allPasses_[ch]) out[ch] = pass.run(out[ch]);
    }
    left = left * dry_ + out[0] * wet_;
    right = right * dry_ + out[1] * wet_;
}

}  // namespace kavri
