/*
 * Feeds hand-made sample vectors to AudioPCMLevels::measure and compares peak, RMS and channel
 * count with values worked out by hand. bufferOf wraps a vector as the buffer that measure takes,
 * and an AudioPCMFormat tells how its bytes are to be read. A format or buffer list that cannot be
 * read gives an empty result, which is not the same as silence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Audio/AudioPCMLevels.hpp"

namespace kavri {
namespace {

using F = AudioPCMFormat;

// Passes on the vector's own data pointer, so the vector has to outlive the measurement; the tests
// keep theirs in named locals.
template <class T>
AudioPCMBuffer bufferOf(const std::vector<T>& samples, int channels) {
    return {samples.data(), samples.size() * sizeof(T), channels};
}

TEST(AudioPCMLevels, MeasuresTheFirstTwoChannelsOfEveryLayout) {
    const std::vector<float> mono{0.5f, -0.25f, 0.0f, 0.25f};
    const std::vector<float> left{0.5f, -0.5f}, right{0.25f, 0.0f};
    // Six interleaved 16-bit channels: channel 1 at -16384 (-0.5), channel 2 at 8192 (0.25), the rest loud.
    std::vector<std::int16_t> six;
    for (int i = 0; i < 2; ++i) six.insert(six.end(), {-16384, 8192, 32767, 32767, 32767, 32767});
    const std::vector<double> stereo64{1.0, -0.5, -1.0, 0.5};

    struct Case {
        const char* why;
        std::vector<AudioPCMBuffer> buffers;
        std::int64_t frames;
        F format;
        AudioPCMLevels expected;
    };
    // Expected values are left peak, right peak, left RMS, right RMS and channels. The mono
    // squares 0.25, 0.0625, 0 and 0.0625 add up to 0.375 over 4 frames; with a frame count of 1
    // the 0.5 alone is read, so peak and RMS agree.
    const Case cases[] = {
        {"mono float copies left to right", {bufferOf(mono, 1)}, 4, F{true, F::kIsFloat, 32, 1},
         {0.5, 0.5, std::sqrt(0.375 / 4), std::sqrt(0.375 / 4), 1}},
        {"two mono buffers are left and right", {bufferOf(left, 1), bufferOf(right, 1)}, 2, F{true, F::kIsFloat, 32, 2},
         {0.5, 0.25, 0.5, std::sqrt(0.0625 / 2), 2}},
        {"six interleaved 16-bit channels give channels 1 and 2", {bufferOf(six, 6)}, 2,
         F{true, F::kIsSignedInteger, 16, 6}, {0.5, 0.25, 0.5, 0.25, 6}},
        {"interleaved doubles", {bufferOf(stereo64, 2)}, 2, F{true, F::kIsFloat, 64, 2},
         {1.0, 0.5, 1.0, 0.5, 2}},
        {"the frame count limits the frames read", {bufferOf(mono, 1)}, 1, F{true, F::kIsFloat, 32, 1},
         {0.5, 0.5, 0.5, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto levels = AudioPCMLevels::measure(c.buffers, c.frames, c.format);
        ASSERT_TRUE(levels);
        EXPECT_NEAR(levels->leftPeak, c.expected.leftPeak, 1e-9);
        EXPECT_NEAR(levels->rightPeak, c.expected.rightPeak, 1e-9);
        EXPECT_NEAR(levels->leftRMS, c.expected.leftRMS, 1e-9);
        EXPECT_NEAR(levels->rightRMS, c.expected.rightRMS, 1e-9);
        // The count describes the whole layout: 6 in the six-channel case, though two channels are
        // measured.
        EXPECT_EQ(levels->channels, c.expected.channels);
    }
}

// -32768 / 32768 is exactly 1.0, hence the exact comparison; a divisor of 32767 would push the
// peak past full scale.
TEST(AudioPCMLevels, ReadsTheMostNegativeIntegerAsFullScale) {
    const std::vector<std::int16_t> s16{-32768, 0};
    const std::vector<std::int32_t> s32{std::numeric_limits<std::int32_t>::min(), 0};
    EXPECT_EQ(AudioPCMLevels::measure({{bufferOf(s16, 2)}}, 1, F{true, F::kIsSignedInteger, 16, 2})->leftPeak, 1.0);
    EXPECT_EQ(AudioPCMLevels::measure({{bufferOf(s32, 2)}}, 1, F{true, F::kIsSignedInteger, 32, 2})->leftPeak, 1.0);
}

TEST(AudioPCMLevels, SkipsSamplesThatAreNotFiniteButCountsThemInTheDivisor) {
    const std::vector<float> s{0.0f, std::nanf(""), std::numeric_limits<float>::infinity(), 0.0f};
    const auto levels = AudioPCMLevels::measure({{bufferOf(s, 1)}}, 4, F{true, F::kIsFloat, 32, 1});
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->leftPeak, 0.0);
    EXPECT_EQ(levels->leftRMS, 0.0);
    // One finite sample of 1.0 in two frames gives sqrt(1 / 2); dividing by the finite samples
    // alone would give 1.
    const std::vector<float> half{1.0f, std::nanf("")};
    EXPECT_NEAR(AudioPCMLevels::measure({{bufferOf(half, 1)}}, 2, F{true, F::kIsFloat, 32, 1})->leftRMS,
                std::sqrt(0.5), 1e-9);
}

TEST(AudioPCMLevels, RefusesFormatsAndListsItCannotRead) {
    // Eight 32-bit samples make four stereo frames, more than the two asked for, so a refusal in
    // the loop comes from the format or the frame count and not from missing data.
    const std::vector<std::int32_t> samples(8, 1000);
    const AudioPCMBuffer buffer = bufferOf(samples, 2);
    struct Case { const char* why; F format; std::int64_t frames; };
    for (const Case& c : {Case{"24-bit integers", F{true, F::kIsSignedInteger, 24, 2}, 2},
                          Case{"unsigned integers", F{true, 0, 16, 2}, 2},
                          Case{"big-endian", F{true, F::kIsSignedInteger | F::kIsBigEndian, 32, 2}, 2},
                          Case{"16-bit float", F{true, F::kIsFloat, 16, 2}, 2},
                          Case{"not linear PCM", F{false, F::kIsFloat, 32, 2}, 2},
                          Case{"no frames", F{true, F::kIsSignedInteger, 32, 2}, 0}}) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(AudioPCMLevels::measure({&buffer, 1}, c.frames, c.format));
    }
    const AudioPCMBuffer empty{nullptr, 0, 2}, noChannels{samples.data(), 32, 0};
    EXPECT_FALSE(AudioPCMLevels::measure({}, 2, F{}));
    EXPECT_FALSE(AudioPCMLevels::measure({{empty, noChannels}}, 2, F{}));
    // A buffer too small for one frame measures as silence.
    const AudioPCMBuffer tiny{samples.data(), 4, 2};
    // A stereo float frame takes 8 bytes and this buffer has 4, so no whole frame is read, yet the
    // result is present and keeps the channel count.
    const auto silent = AudioPCMLevels::measure({&tiny, 1}, 2, F{true, F::kIsFloat, 32, 2});
    ASSERT_TRUE(silent);
    EXPECT_EQ(*silent, (AudioPCMLevels{0, 0, 0, 0, 2}));
}

}  // namespace
}  // namespace kavri
