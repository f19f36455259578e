/*
 * Streams a stereo file through two denoisers, one per channel, in blocks of 480 frames and writes
 * the enhanced result. The denoised audio is treated as one block late, so each result is paired
 * with the dry samples of the previous block, and a final block of zeros fetches the last one.
 * Filter, equaliser and level state lives outside the loop and carries over from block to block,
 * so blocks must be handled in order, each once.
 */
#include "Audio/VoiceEnhancement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "kavri_studio.h"

namespace kavri {

namespace {

constexpr int kBlock = 480;

using Handle = std::unique_ptr<kv_voice, decltype(&kv_voice_destroy)>;

// Leaves magnitudes up to 0.85 alone and bends larger ones towards 0.98: 1.0 becomes about 0.957.
// The slope is 1 at the joint, so the curve has no kink there.
float softClip(float v) {
    const float magnitude = std::fabs(v);
    if (magnitude <= 0.85f) return v;
    const float shaped = 0.85f + 0.13f * std::tanh((magnitude - 0.85f) / 0.13f);
    return v < 0 ? -shaped : shaped;
}

bool usable(float probability) { return std::isfinite(probability) && probability >= 0; }

}  // namespace

// The coefficients are fixed for 48 kHz, which process() enforces. The first three sum to zero, so
// a constant offset is removed.
AudioBiquad VoiceEnhancementFilters::highPassSection() {
    return {0.9926225427561189, -1.9852450855122379, 0.9926225427561189, -1.9851906578962613, 0.9852995131282146};
}

// A is the square root of the linear peak gain: clarity 0.25 gives 1 dB and A of about 1.059. At 0
// dB the numerator would equal the denominator and change nothing, so a default section is
// returned. alpha and c also hold only for 48 kHz.
AudioBiquad VoiceEnhancementFilters::claritySection(double clarityAmount) {
    const double gain = 4 * clarityAmount;
    if (gain == 0) return {};
    const double A = std::pow(10.0, gain / 40), alpha = 0.19964372136004555, c = -1.8671608529944035;
    const double a0 = 1 + alpha / A;
    return {(1 + alpha * A) / a0, c / a0, (1 - alpha * A) / a0, c / a0, (1 - alpha / A) / a0};
}

VoiceEnhancementFilters::VoiceEnhancementFilters(bool highPassOn, double clarityAmount)
    : highPass(highPassSection()), highPassBypassed(!highPassOn), clarity(claritySection(clarityAmount)) {}

void VoiceEnhancement::process(const std::filesystem::path& source, const ClipAudioSettings& settings,
                               const std::filesystem::path& destination, bool appliesStereoStage,
                               const dispatch::CancellationToken& token) {
    settings.validate();
    if (!settings.isEnabled || !settings.voiceEnhancement || !settings.voiceEnhancement->isEnabled ||
        !(settings.voiceEnhancement->amount > 0))
        throw StudioError(kVoiceSettingsMessage);
    const VoiceEnhancementSettings voice = *settings.voiceEnhancement;
    token.throwIfCancelled();

    Handle left(kv_voice_create(), &kv_voice_destroy);
    if (!left) throw StudioError(kVoiceMemoryMessage);
    Handle right(kv_voice_create(), &kv_voice_destroy);
    if (!right) throw StudioError(kVoiceMemoryMessage);

    av::AudioFileReader reader(source.string());
    const av::AudioFileFormat format = reader.format();
    if (format.sampleRate != 48000 || format.channelCount != 2) throw StudioError(kVoiceFormatMessage);
    // Opened only after the settings and source format have passed, so a rejected source creates
    // no destination file.
    av::AudioFileWriter writer(destination.string(), av::AudioFileFormat{av::AudioFileType::caf,
                                                                         av::AudioSampleEncoding::float32, 48000, 2});

    std::array<VoiceEnhancementFilters, 2> filters{VoiceEnhancementFilters(voice.highPass, voice.clarity),
                                                   VoiceEnhancementFilters(voice.highPass, voice.clarity)};
    std::array<std::vector<AudioBiquadState>, 2> equalizer{equalizerChain(settings), equalizerChain(settings)};
    const std::array<float, 4> m = stereoMatrix(settings);
    const float amount = static_cast<float>(voice.amount);
    double envelope = 0, levelGain = 1;

    std::vector<float> block(static_cast<std::size_t>(kBlock) * 2);
    std::array<std::array<float, kBlock>, 2> dry{}, previousDry{}, input{}, denoised{};
    std::int64_t previousFrames = 0, total = 0;
    const std::int64_t length = reader.frameCount();

    // Pairs the denoised block with the dry samples it came from and writes its n frames.
    const auto emit = [&](float probability, std::int64_t n) {
        for (std::int64_t j = 0; j < n; ++j) {
            std::array<float, 2> y{};
            for (int c = 0; c < 2; ++c) {
                float w = denoised[c][j] * (1.0f / 32768.0f);
                if (!filters[c].highPassBypassed) w = filters[c].highPass.process(w);
                y[c] = filters[c].clarity.process(w);
            }
            float g = 1;
            if (voice.leveling > 0) {
                const double l = static_cast<double>(y[0]) * y[0], r = static_cast<double>(y[1]) * y[1];
                envelope = envelope * 0.9991670137924583 + std::max(l, r) * 0.0008329862075416861;
                const double level = std::sqrt(envelope);
                // Steers speech towards a level of 0.1: level 0.25 asks for 0.4 and is held at
                // 0.5, level 0.04 asks for 2.5 and is held at 2. Without likely speech, or when
                // nearly silent, the target is 1, so background noise is not lifted. The louder
                // channel sets one gain for both, which keeps the stereo balance.
                const double target = (probability >= 0.55 && level > 0.002) ? std::clamp(0.1 / level, 0.5, 2.0) : 1.0;
                // The gain falls faster than it rises: about 63% of the way takes 480 frames down
                // but 14,400 up.
                const double k = levelGain > target ? 0.9979188352992993 : 0.9999305579667652;
                levelGain = levelGain * k + (1 - k) * target;
                g = static_cast<float>(1 + voice.leveling * (levelGain - 1));
            }
            std::array<float, 2> mixed{};
            for (int c = 0; c < 2; ++c) {
                const float v = softClip(g * y[c]);
                // The equaliser runs after the blend so that it shapes dry and enhanced sound
                // alike; at amount 1 the dry part vanishes.
                mixed[c] = runChain(equalizer[c], v * amount + (1 - amount) * previousDry[c][j]);
            }
            float outL = mixed[0], outR = mixed[1];
            if (appliesStereoStage) {
                outL = m[0] * mixed[0] + m[1] * mixed[1];
                outR = m[2] * mixed[0] + m[3] * mixed[1];
            }
            if (!std::isfinite(outL) || !std::isfinite(outR)) throw StudioError(kVoiceComputeMessage);
            // The read buffer is reused for output, which works because its samples were already
            // copied to dry and input.
            block[j * 2] = outL;
            block[j * 2 + 1] = outR;
        }
        writer.write(block.data(), n);
        total += n;
    };
    const auto denoise = [&] {
        const float pl = kv_voice_process(left.get(), denoised[0].data(), input[0].data(), kBlock);
        const float pr = kv_voice_process(right.get(), denoised[1].data(), input[1].data(), kBlock);
        if (!usable(pl) || !usable(pr)) throw StudioError(kVoiceDenoiseMessage);
        // Speech in either channel counts for both.
        return std::max(pl, pr);
    };

    while (reader.position() < length) {
        token.throwIfCancelled();
        const std::int64_t frames = reader.read(block.data(), kBlock);
        // Without this, a read that makes no progress would loop forever.
        if (frames == 0) throw StudioError(kVoiceShortReadMessage);
        for (int i = 0; i < kBlock; ++i) {
            const float l = i < frames ? block[i * 2] : 0.0f, r = i < frames ? block[i * 2 + 1] : 0.0f;
            if (!std::isfinite(l) || !std::isfinite(r)) throw StudioError(kVoiceBadSampleMessage);
            dry[0][i] = l;
            dry[1][i] = r;
            // The denoiser's input is clamped and scaled by 32768, which emit undoes; dry keeps
            // the unclamped sample.
            input[0][i] = std::clamp(l, -1.0f, 1.0f) * 32768.0f;
            input[1][i] = std::clamp(r, -1.0f, 1.0f) * 32768.0f;
        }
        const float probability = denoise();
        // The first result has no earlier block to belong to and is dropped. A source of 1000
        // frames is read as 480, 480 and 40, and emitted in those same sizes, the 40 by the flush
        // below.
        if (previousFrames != 0) emit(probability, previousFrames);
        previousDry = dry;
        previousFrames = frames;
    }
    if (previousFrames != 0) {
        token.throwIfCancelled();
        for (auto& channel : input) channel.fill(0);
        emit(denoise(), previousFrames);
    }
    writer.close();
    // Checked after closing, so even an empty source passes with 0 equal to 0.
    if (total != length) throw StudioError(kVoiceLengthMessage);
    token.throwIfCancelled();
}

}  // namespace kavri
