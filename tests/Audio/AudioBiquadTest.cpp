/*
 * Compares the equalizer coefficients, the stereo matrix, the filter recursion and the reverb with
 * numbers fixed or worked out in the tests. ClipAudioSettings goes in, equalizerBiquads gives the
 * low, mid and high sections, and equalizerChain keeps just those that change the signal.
 * AudioBiquadState then runs one section sample by sample.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Audio/AudioBiquad.hpp"
#include "Audio/AudioReverb.hpp"

namespace kavri {
namespace {

// The expected values have nine decimals, a rounding error of at most 5e-10, so a tolerance of
// 5e-9 covers it.
void expectSection(const AudioBiquad& b, std::array<double, 5> expected) {
    const std::array<double, 5> got{b.b0, b.b1, b.b2, b.a1, b.a2};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], expected[i], 5e-9) << "coefficient " << i;
}

TEST(AudioBiquad, BandsFollowTheCookbookFormulasAndFlatBandsAreIdentity) {
    ClipAudioSettings s;
    s.lowGain = 6;
    s.midGain = 6;
    s.highGain = -6;
    const auto sections = equalizerBiquads(s);
    expectSection(sections[0], {1.003862666, -1.981223203, 0.977705839, -1.981309324, 0.981482385});
    expectSection(sections[1], {1.037655916, -1.900637975, 0.886673751, -1.900637975, 0.924329667});
    expectSection(sections[2], {0.636265806, -0.275827680, 0.130429487, -0.794619594, 0.285487207});
    EXPECT_EQ(equalizerChain(s).size(), 3u);

    ClipAudioSettings flat;
    // Bandwidth and frequency are moved while the gains stay at their defaults, which shows that a
    // band without gain is neutral whatever its shape.
    flat.midBandwidth = 4;
    flat.highFrequency = 20000;
    for (const AudioBiquad& b : equalizerBiquads(flat)) EXPECT_TRUE(b.isIdentity());
    EXPECT_TRUE(equalizerChain(flat).empty()) << "identity sections are dropped";
    // The gains of 6 and -6 are still set, so neutral sections here come from the switch alone.
    s.isEnabled = false;
    for (const AudioBiquad& b : equalizerBiquads(s)) EXPECT_TRUE(b.isIdentity());
    EXPECT_NEAR(equalizerResponseDB(s, 1000), 0, 1e-12);
}

TEST(AudioBiquad, ChannelMatrixOfWidthBalanceAndGain) {
    struct Case {
        const char* name;
        double width, pan, gain;
        bool enabled;
        std::array<float, 4> expected;
    };
    for (const Case& c : {Case{"wide, right of centre", 2, 0.5, 0, true, {0.75f, -0.25f, -0.5f, 1.5f}},
                          Case{"mono", 0, 0, 0, true, {0.5f, 0.5f, 0.5f, 0.5f}},
                          Case{"full right", 1, 1, 0, true, {0, 0, 0, 1}},
                          Case{"full left", 1, -1, 0, true, {1, 0, 0, 0}},
                          Case{"switched off", 2, 1, 12, false, {1, 0, 0, 1}},
                          Case{"-24 dB", 1, 0, -24, true, {0.0630957f, 0, 0, 0.0630957f}},
                          Case{"+12 dB", 1, 0, 12, true, {3.9810717f, 0, 0, 3.9810717f}}}) {
        SCOPED_TRACE(c.name);
        ClipAudioSettings s;
        s.stereoWidth = c.width;
        s.pan = c.pan;
        s.outputGain = c.gain;
        s.isEnabled = c.enabled;
        // The order is left from left, left from right, right from left, right from right. Width 2
        // gives 1.5 and -0.5 on each side, and pan 0.5 halves the left output only: 0.75, -0.25,
        // -0.5, 1.5.
        const auto m = stereoMatrix(s);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(m[i], c.expected[i], 1e-6) << i;
    }
}

TEST(AudioBiquad, StateRunsTransposedDirectFormTwo) {
    const AudioBiquad b{0.5, 0.25, 0.125, -0.5, 0.25};
    AudioBiquadState state(b);
    // An impulse exposes the recursion. Here y0 = 0.5, y1 = 0.25 + 0.5 * 0.5 = 0.5, and y2 = 0.125
    // + 0.5 * 0.5 - 0.25 * 0.5 = 0.25.
    const double y0 = state.process(1.0), y1 = state.process(0.0), y2 = state.process(0.0);
    EXPECT_DOUBLE_EQ(y0, b.b0);
    EXPECT_DOUBLE_EQ(y1, b.b1 - b.a1 * b.b0);
    EXPECT_DOUBLE_EQ(y2, b.b2 - b.a1 * y1 - b.a2 * y0);
    AudioBiquadState identity{AudioBiquad{}};
    EXPECT_EQ(identity.process(0.3f), 0.3f);
    EXPECT_EQ(identity.z1, 0);
    EXPECT_EQ(identity.z2, 0);
}

TEST(AudioReverb, MixesAWetTailThatDiffersByPreset) {
    // An impulse: dry only at mix 0; a tail that lasts longer in the hall than in the room.
    const auto tailEnergy = [](AudioReverbPreset preset, double mix) {
        AudioReverb reverb(preset, mix);
        double energy = 0;
        for (int i = 0; i < 48000; ++i) {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            reverb.process(l, r);
            // Counts only the second half of the run, long after the impulse, so the dry signal
            // adds nothing and mix 0 gives exactly zero.
            if (i > 24000) energy += double(l) * l + double(r) * r;
            EXPECT_TRUE(std::isfinite(l) && std::isfinite(r));
        }
        return energy;
    };
    EXPECT_EQ(tailEnergy(AudioReverbPreset::room, 0), 0);
    EXPECT_GT(tailEnergy(AudioReverbPreset::hall, 50), tailEnergy(AudioReverbPreset::room, 50));
}

}  // namespace
}  // namespace kavri
