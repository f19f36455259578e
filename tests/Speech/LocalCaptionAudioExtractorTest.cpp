/*
 * Extracts the part of a sound file that a clip uses into a 16 kHz mono WAV and compares it with
 * ffmpeg's conversion of the same file. The clip's speed decides how much source is read, but the
 * sound is not stretched, so samples can be compared directly. Refused and cancelled extractions
 * must leave no output file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "Media/MediaAssetProbe.hpp"
#include "Speech/LocalCaptionAudioExtractor.hpp"
#include "support/ProgramOutput.hpp"
#include "support/SpeechFixture.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

// Reads 16-bit samples after skipping a header of the given number of bytes, and drops an odd last
// byte. The text must be at least as long as the header, since the subtraction is unsigned.
// Copying avoids reading at an unaligned address, and the byte order is taken as the machine's
// own.
std::vector<std::int16_t> samplesOf(const std::string& bytes, std::size_t skip) {
    std::vector<std::int16_t> samples((bytes.size() - skip) / 2);
    std::memcpy(samples.data(), bytes.data() + skip, samples.size() * 2);
    return samples;
}

// ffmpeg's own 16 kHz mono conversion of the whole file.
std::vector<std::int16_t> ffmpegReference(const std::filesystem::path& file) {
    const testing::ProgramOutput out = testing::runProgram(
        {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-ar", "16000", "-ac", "1", "-f", "s16le", "-"});
    // A function that returns a value cannot use the ASSERT macros, so a failed ffmpeg is recorded
    // here and the test goes on with whatever was written.
    EXPECT_EQ(out.status, 0) << out.err;
    return samplesOf(out.out, 0);
}

// Each test gets a new 12 s sound and its probed asset. The folder is declared before the source
// path because that path is built from it.
class AudioExtractorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::writeSpeechFile(source, 12);
        asset = makeMediaAsset(source.string());
    }
    TimelineClip clip(double sourceIn, double duration, std::optional<double> rate = std::nullopt) const {
        TimelineClip c;
        c.sourceIn = sourceIn;
        c.duration = duration;
        c.playbackRate = rate;
        return c;
    }

    testing::TemporaryFolder folder;
    std::filesystem::path source = folder / "speech.wav";
    MediaAsset asset;
};

// Four seconds at speed 1.5 use 6 s of source, which makes 96000 samples after a 44-byte header.
// The file holds what a user said, and its mode gives access to the owner alone.
TEST_F(AudioExtractorTest, MatchesFfmpegsOwnConversionWithinOneSampleOfPlacement) {
    if (!testing::hasSpeechSynthesiser()) std::cout << "[ note ] espeak-ng is not installed: ffmpeg tone bursts stand in\n";
    const auto output = folder / "input.wav";
    const auto extracted = LocalCaptionAudioExtractor::extract(asset, clip(1.25, 4, 1.5), output);
    EXPECT_EQ(extracted.frameCount, 96000);
    EXPECT_EQ(extracted.identity, LocalCaptionFileIdentity::of(source));

    const std::string bytes = testing::readFileText(output);
    ASSERT_EQ(bytes.size(), 44u + 96000 * 2);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    struct stat status {};
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const std::vector<std::int16_t> ours = samplesOf(bytes, 44);
    const std::vector<std::int16_t> reference = ffmpegReference(source);
    const std::size_t first = 20000;  // 1.25 s at 16 kHz
    // Leaves room for the search: the furthest sample read is 3 places later, plus one for
    // interpolation, so 8 spare samples are enough.
    ASSERT_GE(reference.size(), first + ours.size() + 8);
    // The reader may place its resampling grid up to half a sample off ffmpeg's; search the
    // offset (in twentieths of a sample, the reference interpolated) that matches best.
    double bestLag = 0, bestError = 1e300, energy = 0;
    // Tries offsets from -3 to 3 samples and keeps the one with the smallest summed difference.
    for (int step = -60; step <= 60; ++step) {
        const double lag = step / 20.0;
        // Rounding down keeps the fraction between 0 and 1 for negative offsets too: -0.25 becomes
        // -1 and 0.75, so the value still lies between two neighbouring samples.
        const int whole = int(std::floor(lag));
        const double part = lag - whole;
        double error = 0;
        for (std::size_t i = 8; i + 8 < ours.size(); ++i) {
            const std::size_t at = std::size_t(std::int64_t(first + i) + whole);
            const double expected = reference[at] * (1 - part) + reference[at + 1] * part;
            error += std::abs(double(ours[i]) - expected);
        }
        if (error < bestError) bestError = error, bestLag = lag;
    }
    for (std::size_t i = 8; i + 8 < ours.size(); ++i) energy += std::abs(double(reference[first + i]));
    EXPECT_LE(std::abs(bestLag), 1.0);
    // The two resamplers' filters part in their transition band, near 8 kHz, where spoken
    // consonants carry sound: a few per cent of the signal, not a misplaced or wrong one.
    EXPECT_LT(bestError, energy * 0.08) << "mean difference " << bestError / ours.size();
}

// The range from 11.5 to 12 s ends exactly with the file and must give its full 8000 samples. The
// last case ends at 12.1 s and is refused for lack of sound. Reading 1000 s at speed 2 would take
// 2000 s and is refused by the range rule, although it runs past the file as well.
TEST_F(AudioExtractorTest, PadsARangeBeyondTheSoundWithSilenceAndRefusesOneBeyondTheFile) {
    const auto output = folder / "input.wav";
    const auto extracted = LocalCaptionAudioExtractor::extract(asset, clip(11.5, 0.5), output);
    EXPECT_EQ(extracted.frameCount, 8000);
    EXPECT_EQ(testing::readFileText(output).size(), 44u + 16000);

    struct Case {
        TimelineClip clip;
        std::string expected;
    };
    for (const Case& c : {Case{clip(-0.001, 1), kSpeechRangeMessage}, Case{clip(0, 0.09), kSpeechRangeMessage},
                          Case{clip(0, 1000, 2), kSpeechRangeMessage}, Case{clip(11.9, 0.2), kSpeechNoSoundMessage}}) {
        SCOPED_TRACE(c.expected);
        const auto refused = folder / "refused.wav";
        EXPECT_EQ(testing::userFacingErrorText([&] { LocalCaptionAudioExtractor::extract(asset, c.clip, refused); }), c.expected);
        EXPECT_FALSE(std::filesystem::exists(refused));
    }
}

// The token is cancelled before the call, so the extraction has to notice it by itself and end
// with Cancelled instead of a user message.
TEST_F(AudioExtractorTest, ACancelledExtractionLeavesNoFile) {
    dispatch::CancellationSource source;
    source.cancel();
    const auto output = folder / "input.wav";
    EXPECT_THROW(LocalCaptionAudioExtractor::extract(asset, clip(0, 5), output, source.token()), dispatch::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace kavri
