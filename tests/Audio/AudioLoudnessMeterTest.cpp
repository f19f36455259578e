/*
 * Follows loudness from samples to a volume change: AudioLoudnessMeter collects frames, block
 * energies and the sample peak, integratedLoudness gates those energies, and
 * AudioLoudnessMatch::make chooses a gain toward a target. The first tests feed generated 48 kHz
 * signals through the meter. The later ones build the measurement directly with blocks, so gates
 * and limits are tested apart from the filter. Input that cannot be used raises a StudioError, and
 * the message tells the causes apart.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Audio/AudioLoudnessMeter.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

AudioLoudnessMeasurement meter(std::int64_t frames, double left(std::int64_t), double right(std::int64_t)) {
    AudioLoudnessMeter m;
    for (std::int64_t i = 0; i < frames; ++i) m.process(left(i), right(i));
    return m.measurement();
}

double sine(std::int64_t i) { return std::sin(2 * M_PI * 1000 * static_cast<double>(i) / 48000); }
double silence(std::int64_t) { return 0; }
// The spike is the 24001st frame. Two blocks end at frame 24000 (19200 + 4800), so the spike lies
// just past the last complete block.
double tick(std::int64_t i) { return i == 24000 ? 0.75 : 0.001; }

// A measurement of blocks with these loudnesses (LUFS), each block's energy given directly.
AudioLoudnessMeasurement blocks(std::vector<double> lufs, double peakDBFS = -10) {
    AudioLoudnessMeasurement m;
    m.frames = 19200 + 4800 * static_cast<std::int64_t>(lufs.size());
    // Inverts loudness = 10 * log10(energy) - 0.691, so -20 LUFS becomes an energy of about
    // 0.0117.
    for (double l : lufs) m.blockEnergies.push_back(std::pow(10.0, (l + 0.691) / 10));
    m.samplePeak = std::pow(10.0, peakDBFS / 20);
    return m;
}

TEST(AudioLoudnessMeter, CountsA400msBlockEvery100msAndCountsTheRestInFramesAndPeak) {
    struct Case {
        std::int64_t frames;
        std::size_t blocks;
    };
    // At 48 kHz 400 ms is 19200 frames and each further block needs 4800 more. One frame short
    // gives no block, and one frame extra does not start a new one.
    for (const Case& c : {Case{19199, 0}, Case{19200, 1}, Case{24000, 2}, Case{24001, 2}}) {
        const AudioLoudnessMeasurement m = meter(c.frames, sine, silence);
        EXPECT_EQ(m.frames, c.frames);
        EXPECT_EQ(m.blockEnergies.size(), c.blocks) << c.frames;
        EXPECT_EQ(m.integratedLoudness(1).has_value(), c.blocks > 0) << c.frames;
    }
    EXPECT_DOUBLE_EQ(meter(24001, tick, silence).samplePeak, 0.75) << "a frame after the last block still sets the peak";
}

TEST(AudioLoudnessMeter, MeasuresAFullScaleSineAsTheStandardStates) {
    // The K-weighting is unity near 1 kHz: one channel gives −3.01 LUFS, both add up to 0 LUFS.
    EXPECT_NEAR(*meter(48000, sine, silence).integratedLoudness(1), -3.01, 0.05);
    EXPECT_NEAR(*meter(48000, sine, sine).integratedLoudness(1), 0.0, 0.05);
    // The gain scales amplitude, so 0.1 lowers the loudness by 20 dB.
    EXPECT_NEAR(*meter(48000, sine, sine).integratedLoudness(0.1), -20.0, 0.05) << "a gain shifts the result";
    const AudioLoudnessMeasurement quiet = meter(48000, silence, silence);
    EXPECT_FALSE(quiet.integratedLoudness(1)) << "silence passes no gate";
    EXPECT_EQ(quiet.samplePeak, 0);
}

TEST(AudioLoudnessMeter, RefusesSamplesThatAreNotNumbersBeforeChangingAnything) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        AudioLoudnessMeter m;
        m.process(0.5, 0.5);
        try {
            m.process(bad, 0);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const StudioError& e) {
            EXPECT_STREQ(e.what(), kLoudnessSampleMessage);
        }
        // The count is still 1 and the peak still 0.5, so the bad frame left no trace and the
        // measurement stays usable after the exception.
        EXPECT_EQ(m.frameCount(), 1);
        EXPECT_EQ(m.measurement().samplePeak, 0.5);
    }
    AudioLoudnessMeter m;
    // Each sample is finite, but squaring 1e200 goes beyond the range of a double, so checking the
    // input alone would not catch it.
    EXPECT_THROW(m.process(1e200, 1e200), StudioError) << "a weighted energy that overflows";
}

TEST(AudioLoudnessMeasurement, GatesTheGainedEnergies) {
    struct Case {
        const char* why;
        AudioLoudnessMeasurement m;
        double gain;
        std::optional<double> expected;
    };
    // Turns the gate's energy into LUFS, so that blocks can place a block right on the threshold.
    // Equality does not pass.
    const double gateLUFS = 10 * std::log10(AudioLoudnessMeter::kAbsoluteGate) - 0.691;  // −70
    const Case cases[] = {
        {"no gain", blocks({-20}), 0, std::nullopt},
        {"a negative gain", blocks({-20}), -1, std::nullopt},
        {"an infinite gain", blocks({-20}), std::numeric_limits<double>::infinity(), std::nullopt},
        {"a block exactly at the absolute gate is out", blocks({gateLUFS}), 1, std::nullopt},
        {"the relative gate drops a block 10 LU down", blocks({-20, -20, -40}), 1, -20.0},
        {"quiet blocks fall under the gate once gained down", blocks({-30, -69.5, -69.5}), 0.5, -30 - 6.0206},
        {"the same blocks at unity: the quiet ones go to the relative gate", blocks({-30, -69.5, -69.5}), 1, -30.0},
    };
    // For -20, -20, -40 the mean is about -21.7, which puts the relative gate near -31.7 and
    // leaves -20. A gain of 0.5 moves -69.5 to about -75.5, under the absolute gate of -70; at
    // unity those blocks pass it but fall to the relative gate near -44.8.
    for (const Case& c : cases) {
        const std::optional<double> r = c.m.integratedLoudness(c.gain);
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.why;
        if (r) { EXPECT_NEAR(*r, *c.expected, 1e-3) << c.why; }
    }
}

TEST(AudioLoudnessMatch, ChoosesTheGainWithinTheCeilingAndTheVolumeLimit) {
    struct Case {
        const char* why;
        AudioLoudnessMeasurement m;
        double volume;
        AudioLoudnessTarget target;
        // gainDB is a change on top of the present volume, so newVolume is volume * 10^(gainDB /
        // 20). The measurement counts as already including that volume.
        double gainDB, predicted, peak, newVolume;
        std::optional<AudioLoudnessMatch::Limit> limit;
    };
    const Case cases[] = {
        {"reachable", blocks({-30, -30}, -10), 1, {-23, -1}, 7, -23, -3, std::pow(10.0, 7.0 / 20), std::nullopt},
        {"held by the ceiling", blocks({-30, -30}, -3), 1, {-23, -1}, 2, -28, -1, std::pow(10.0, 2.0 / 20),
         AudioLoudnessMatch::Limit::samplePeak},
        {"held by the largest volume", blocks({-30, -30}, -20), 2, {-23, -1}, 20 * std::log10(2.0), -23.98, -20 + 6.0206, 4,
         AudioLoudnessMatch::Limit::clipGain},
        {"quieter", blocks({-10, -10}, -1), 1, {-23, -1}, -13, -23, -14, std::pow(10.0, -13.0 / 20), std::nullopt},
    };
    // Raising -30 to -23 needs 7 dB. With a peak of -3 and a ceiling of -1 only 2 dB fit, so -28
    // is predicted. From volume 2 the largest volume, 4, allows 6.02 dB, so the result stops at
    // -23.98.
    for (const Case& c : cases) {
        const AudioLoudnessMatch match = AudioLoudnessMatch::make(c.m, c.volume, c.target);
        EXPECT_NEAR(match.gainDB, c.gainDB, 1e-3) << c.why;
        EXPECT_NEAR(match.predictedLUFS, c.predicted, 0.01) << c.why;
        EXPECT_NEAR(match.samplePeakDBFS, c.peak, 1e-3) << c.why;
        EXPECT_NEAR(match.volume, c.newVolume, 1e-6) << c.why;
        // Tells the rows apart by energy: a block at -10 LUFS has about 0.117 and one at -30 about
        // 0.0012, so the expected value is -10 or -30.
        EXPECT_NEAR(match.measuredLUFS, -30 + (c.m.blockEnergies[0] > 1e-2 ? 20 : 0), 1e-9) << c.why;
        EXPECT_EQ(match.limit, c.limit) << c.why;
    }
}

TEST(AudioLoudnessMatch, RefusesWhatCannotBeMatched) {
    struct Case {
        AudioLoudnessMeasurement m;
        double volume;
        AudioLoudnessTarget target;
        const char* message;
    };
    // blocks({-20}) gives 24000 frames and an audible level, so each of these two measurements
    // fails on the one field changed here.
    AudioLoudnessMeasurement tooShort = blocks({-20});
    tooShort.frames = 19199;
    AudioLoudnessMeasurement silent = blocks({-20});
    silent.samplePeak = 0;
    const Case cases[] = {
        {blocks({-20}), 1, {-8, -1}, kLoudnessTargetMessage},
        {blocks({-20}), 1, {-23, 0.5}, kLoudnessTargetMessage},
        {blocks({-20}), 1, {-37, -1}, kLoudnessTargetMessage},
        {blocks({-20}), 1, {std::nan(""), -1}, kLoudnessTargetMessage},
        {blocks({-20}), 0, {-23, -1}, kLoudnessClipVolumeMessage},
        {blocks({-20}), 4.5, {-23, -1}, kLoudnessClipVolumeMessage},
        {tooShort, 1, {-23, -1}, kLoudnessTooShortMessage},
        {blocks({-80}), 1, {-23, -1}, kLoudnessSilentMessage},
        {silent, 1, {-23, -1}, kLoudnessSilentMessage},
    };
    for (const Case& c : cases) {
        try {
            AudioLoudnessMatch::make(c.m, c.volume, c.target);
            ADD_FAILURE() << "accepted; expected " << c.message;
        } catch (const StudioError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Between them these calls accept targets of -36 and -9, ceilings of -12 and 0, and a volume
    // of 4, so the limits themselves are inclusive.
    EXPECT_NO_THROW(AudioLoudnessMatch::make(blocks({-20}), 4, {-36, -12})) << "the ends of the ranges pass";
    EXPECT_NO_THROW(AudioLoudnessMatch::make(blocks({-20}), 1, {-9, 0}));
}

}  // namespace
}  // namespace kavri
