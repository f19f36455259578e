/*
 * Runs voice enhancement on short generated audio files and checks the length, alignment and
 * refusals of the result, then tests its filters and the C denoiser interface directly. The file
 * tests write a tone into a temporary folder, call VoiceEnhancement::process and read the output
 * back. The denoiser works on blocks of 480 samples and delivers its output one block late, which
 * is why exact length and alignment need tests of their own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "Audio/VoiceEnhancement.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "kavri_studio.h"
#include "support/MediaFixtures.hpp"
#include "support/StudioErrorText.hpp"
#include "support/AudioFileChannels.hpp"

namespace kavri {
namespace {

// Writes a float tone to a file and returns its path. nanAt is an index into the sample buffer,
// not a frame number, and a negative value means no NaN is planted. An index beyond the buffer
// throws through at().
std::string writeFile(const testing::TempFolder& folder, const std::string& name, std::int64_t frames,
                      int rate = 48000, int channels = 2, float nanAt = -1) {
    const std::string path = folder.file(name);
    av::AudioFileWriter writer(path, av::AudioFileFormat{av::AudioFileType::caf, av::AudioSampleEncoding::float32, rate, channels});
    std::vector<float> samples = testing::tone(0, frames, channels, rate);
    if (nanAt >= 0) samples.at(static_cast<std::size_t>(nanAt)) = NAN;
    // With zero frames nothing is written, but the file is still created and closed, giving a
    // valid empty source.
    if (frames > 0) writer.write(samples.data(), frames);
    // Closed before the path is handed out, because the callers open the file for reading straight
    // away.
    writer.close();
    return path;
}

// Default settings plus a voice part with the given amount. An amount of 0 or above 1 is used
// below to provoke refusals.
ClipAudioSettings voice(double amount = 0.75) {
    ClipAudioSettings s;
    s.voiceEnhancement = VoiceEnhancementSettings{};
    s.voiceEnhancement->amount = amount;
    return s;
}

TEST(VoiceEnhancement, WritesExactlyTheSourcesLength) {
    testing::TempFolder folder;
    // Covers an empty file, a single frame, exactly three blocks of 480, and three blocks plus 17
    // frames. The last one gives 1457, which would come out as 1920 if the final block were
    // written whole.
    for (std::int64_t frames : {0, 1, 480 * 3, 480 * 3 + 17}) {
        SCOPED_TRACE(frames);
        const std::string source = writeFile(folder, "in" + std::to_string(frames) + ".caf", frames);
        const std::string out = folder.file("out" + std::to_string(frames) + ".caf");
        VoiceEnhancement::process(source, voice(), out, true);
        av::AudioFileReader reader(out);
        EXPECT_EQ(reader.frameCount(), frames);
        EXPECT_EQ(reader.format().sampleRate, 48000);
        EXPECT_EQ(reader.format().channelCount, 2);
    }
}

TEST(VoiceEnhancement, RefusesWrongSettingsFormatsAndSamples) {
    testing::TempFolder folder;
    const std::string good = writeFile(folder, "good.caf", 960);
    struct Case {
        const char* name;
        std::string source;
        ClipAudioSettings settings;
        std::string message;
    };
    ClipAudioSettings off = voice();
    off.voiceEnhancement->isEnabled = false;
    // Two values are wrong here, the amount and the low frequency. The expected message is the
    // voice one, so range errors come before the other refusals and voice values before the rest.
    ClipAudioSettings outOfRange = voice(1.5);
    outOfRange.lowFrequency = 5;
    ClipAudioSettings effectsOff = voice();
    effectsOff.isEnabled = false;
    // The NaN case has 1000 frames, two blocks of 480 and a remainder of 40. Index 1990 of 2000
    // stereo samples belongs to frame 995, inside that remainder, so a check limited to full
    // blocks would miss it.
    for (const Case& c : std::vector<Case>{
             {"amount 0", good, voice(0), kVoiceSettingsMessage},
             {"switched off", good, off, kVoiceSettingsMessage},
             {"effects off", good, effectsOff, kVoiceSettingsMessage},
             {"no voice settings", good, ClipAudioSettings{}, kVoiceSettingsMessage},
             {"values checked first", good, outOfRange, kVoiceEnhancementValuesMessage},
             {"44.1 kHz", writeFile(folder, "cd.caf", 960, 44100), voice(), kVoiceFormatMessage},
             {"mono", writeFile(folder, "mono.caf", 960, 48000, 1), voice(), kVoiceFormatMessage},
             {"six channels", writeFile(folder, "six.caf", 960, 48000, 6), voice(), kVoiceFormatMessage},
             {"NaN in the last short block", writeFile(folder, "nan.caf", 1000, 48000, 2, 1990), voice(), kVoiceBadSampleMessage},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing::studioErrorText([&] { VoiceEnhancement::process(c.source, c.settings, folder.file(std::string(c.name) + ".caf"), true); }),
                  c.message);
    }
    dispatch::CancellationSource cancel;
    // Cancelled before the call, so process has to look at the token at least once, even for a
    // source of just 960 frames.
    cancel.cancel();
    EXPECT_THROW(VoiceEnhancement::process(good, voice(), folder.file("cancelled.caf"), true, cancel.token()), dispatch::Cancelled);
}

TEST(VoiceEnhancement, KeepsTheOutputAlignedAndLeavesTheStereoStageWhenAsked) {
    testing::TempFolder folder;
    const std::string source = writeFile(folder, "tone.caf", 48000);
    // At an amount of 0.01 the output is 99 percent dry signal, so it can be compared with the
    // source directly. Leveling is set to 0 to keep it from changing the loudness.
    ClipAudioSettings mostlyDry = voice(0.01);
    mostlyDry.voiceEnhancement->leveling = 0;
    mostlyDry.pan = 1;  // left silent, when the stereo stage runs
    // The last argument chooses whether the stereo stage runs. The same settings are processed
    // both ways, so the pan may show up only in the second file.
    VoiceEnhancement::process(source, mostlyDry, folder.file("aligned.caf"), false);
    VoiceEnhancement::process(source, mostlyDry, folder.file("panned.caf"), true);
    av::AudioFileReader in(source), aligned(folder.file("aligned.caf")), panned(folder.file("panned.caf"));
    const auto dry = kavri::testing::readChannels(in, 48000), kept = kavri::testing::readChannels(aligned, 48000), staged = kavri::testing::readChannels(panned, 48000);
    double error = 0, leftPeak = 0;
    for (std::size_t i = 0; i < 48000; ++i) {
        // Compares frame i with the same frame of the source scaled by 0.99. The 0.02 limit leaves
        // room for the small processed share.
        error = std::max(error, std::fabs(double(kept[0][i]) - 0.99 * dry[0][i]));
        leftPeak = std::max(leftPeak, std::fabs(double(staged[0][i])));
    }
    EXPECT_LT(error, 0.02) << "frame i carries the dry signal of source frame i";
    EXPECT_EQ(leftPeak, 0) << "balance fully right silences the left";
}

TEST(VoiceEnhancementFilters, PresenceBoostIsFlatWithoutClarity) {
    // Zero clarity must give a filter that changes nothing at all, not just one with a very small
    // boost.
    EXPECT_TRUE(VoiceEnhancementFilters::claritySection(0).isIdentity());
    const AudioBiquad boost = VoiceEnhancementFilters::claritySection(1);
    // magnitude takes radians per sample, so 2800 Hz at 48 kHz becomes about 0.367. For the
    // high-pass below, -3.01 dB at 80 Hz is the half-power point.
    EXPECT_NEAR(20 * std::log10(boost.magnitude(2 * M_PI * 2800 / 48000)), 4, 0.01) << "4 dB at 2.8 kHz";
    const AudioBiquad highPass = VoiceEnhancementFilters::highPassSection();
    EXPECT_NEAR(20 * std::log10(highPass.magnitude(2 * M_PI * 80 / 48000)), -3.01, 0.05);
}

TEST(VoiceDenoiser, RefusesBadFramesAndLagsByOneFrame) {
    kv_voice* handle = kv_voice_create();
    ASSERT_NE(handle, nullptr);
    // One element longer than a block, so the call with a count of 481 stays inside both buffers.
    // The 7 marks output that has not been touched.
    std::vector<float> in(481, 0.0f), out(481, 7.0f);
    EXPECT_EQ(kv_voice_process(handle, out.data(), in.data(), 479), -1.0f);
    EXPECT_EQ(kv_voice_process(handle, out.data(), in.data(), 481), -1.0f);
    EXPECT_EQ(kv_voice_process(nullptr, out.data(), in.data(), 480), -1.0f);
    EXPECT_EQ(kv_voice_process(handle, nullptr, in.data(), 480), -1.0f);
    // Samples are on a 16-bit scale, not -1 to 1: 32768.5 is refused, while plus and minus 32768
    // pass further down.
    for (float bad : {32768.5f, INFINITY, NAN}) {
        in[5] = bad;
        EXPECT_EQ(kv_voice_process(handle, out.data(), in.data(), 480), -1.0f) << bad;
    }
    EXPECT_EQ(out[0], 7.0f) << "a refused frame leaves the output alone";
    // Replaces the NaN left by the loop; otherwise the next block would be refused too.
    in[5] = 32768.0f;
    in[6] = -32768.0f;
    const float p = kv_voice_process(handle, out.data(), in.data(), 480);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);

    // A loud frame after silence comes out one frame later.
    kv_voice* fresh = kv_voice_create();
    // Goes to a second handle, since the first has already processed a block and its state would
    // affect the peaks measured here.
    std::vector<float> loud(480);
    for (int i = 0; i < 480; ++i) loud[i] = 16000.0f * std::sin(2 * M_PI * 1000 * i / 48000.0);
    std::vector<float> first(480), second(480), silence(480, 0.0f);
    kv_voice_process(fresh, first.data(), loud.data(), 480);
    // The silent block is needed to push the loud one out of the denoiser.
    kv_voice_process(fresh, second.data(), silence.data(), 480);
    double firstPeak = 0, secondPeak = 0;
    for (int i = 0; i < 480; ++i) {
        firstPeak = std::max(firstPeak, std::fabs(double(first[i])));
        secondPeak = std::max(secondPeak, std::fabs(double(second[i])));
    }
    EXPECT_GT(secondPeak, 1000);
    EXPECT_LT(firstPeak, secondPeak / 10) << "the first output stands for the silence before the input";
    kv_voice_destroy(fresh);
    kv_voice_destroy(handle);
    // Destroying null must be harmless, as with free.
    kv_voice_destroy(nullptr);
}

}  // namespace
}  // namespace kavri
