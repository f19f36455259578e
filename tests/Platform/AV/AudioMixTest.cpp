/*
 * Checks volume curves and the mixing of composition tracks against values worked out by formula.
 * writeSound turns a function of frame and channel into a stereo float WAV, the tests place such
 * files on composition tracks, and AudioMixer renders runs of interleaved stereo frames named by
 * start position and length. An AudioMix ties its volumes and taps to the tracks by track ID, so
 * the tracks are added before their parameters. Tolerances are small enough to show a wrong
 * position or gain.
 */
#include "Platform/AV/AudioMix.hpp"

#include "Platform/AV/AudioFile.hpp"
#include "support/MediaFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavri::av;

namespace {

// Source files and mixer positions share this rate, so a frame number divided by kRate is a time
// in seconds in both.
constexpr int kRate = 48000;

// A float WAV whose sample i of channel c is f(i, c): exact values to compare the mix against.
template <class F>
std::string writeSound(const kavri::testing::TempFolder& folder, const std::string& name, std::int64_t frames, F f) {
    const std::string path = folder.file(name);
    AudioFileWriter writer(path, AudioFileFormat{AudioFileType::wav, AudioSampleEncoding::float32, kRate, 2});
    std::vector<float> s(static_cast<std::size_t>(frames * 2));
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c) s[static_cast<std::size_t>(2 * i + c)] = f(i, c);
    writer.write(s.data(), frames);
    writer.close();
    return path;
}

float tone(std::int64_t i, int c) { return kavri::testing::toneSample(i, c, kRate); }
// The channels have opposite signs, so swapping or blending them would change the result.
float level(std::int64_t, int c) { return c == 0 ? 0.25f : -0.25f; }
// Each sample is its own time in seconds, so a value read back tells which source position it came
// from: frame 24000 holds 0.5.
float slope(std::int64_t i, int) { return static_cast<float>(i) / kRate; }

MediaTimeRange secs(double start, double duration) { return MediaTimeRange::fromSeconds(start, duration); }

}  // namespace

TEST(AudioMixInputParameters, HoldsSetVolumesAndRampsLinearly) {
    AudioMixInputParameters p(3);
    EXPECT_EQ(p.volumeAt(5), 1.0);
    p.setVolume(0.5f, MediaTime::fromSeconds(1));
    // The ramp falls from 0.5 to 0 between seconds 2 and 4, so at 3.5 it is three quarters done
    // and gives 0.125. Before the first volume set the track plays at 1, and after the ramp its
    // end value holds.
    p.setVolumeRamp(0.5f, 0.0f, secs(2, 2));
    struct Case { double t; double v; };
    for (const Case& c : {Case{0, 1}, Case{1, 0.5}, Case{1.9, 0.5}, Case{2, 0.5}, Case{3, 0.25}, Case{3.5, 0.125}, Case{4, 0}, Case{9, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(p.volumeAt(c.t), c.v, 1e-12);
    }
}

TEST(AudioMixer, MixesTwoPlacedTracksWithTheirVolumeRamps) {
    kavri::testing::TempFolder folder;
    const std::string a = writeSound(folder, "a.wav", 2 * kRate, tone);
    const std::string b = writeSound(folder, "b.wav", 2 * kRate, level);
    auto composition = std::make_shared<Composition>();
    CompositionTrack* ta = composition->addMutableTrack(MediaType::audio);
    // Takes the second from 0.5 to 1.5 of the file and plays it at 0, which is why expected reads
    // tone half a second ahead of the output position.
    ta->insertTimeRange(secs(0.5, 1), kavri::testing::sourceTrack(a, MediaType::audio), MediaTime::zero());
    CompositionTrack* tb = composition->addMutableTrack(MediaType::audio);
    tb->insertTimeRange(secs(0, 1), kavri::testing::sourceTrack(b, MediaType::audio), MediaTime::fromSeconds(0.25));

    AudioMix mix;
    mix.inputParameters.emplace_back(ta->trackID());
    mix.inputParameters.back().setVolumeRamp(1, 0, secs(0, 1));
    mix.inputParameters.emplace_back(tb->trackID());
    mix.inputParameters.back().setVolume(0.5f, MediaTime::zero());

    // The mix recomputed from the definitions, with track a fading over 0 to 1 s and track b at
    // half volume over 0.25 to 1.25 s. At frame 24000 on the left this is tone(48000, 0) * 0.5 +
    // 0.25 * 0.5.
    auto expected = [](std::int64_t p, int c) {
        const double va = p < kRate ? 1.0 - static_cast<double>(p) / kRate : 0.0;
        double v = p < kRate ? tone(p + kRate / 2, c) * va : 0.0;
        if (p >= kRate / 4 && p < kRate + kRate / 4) v += level(0, c) * 0.5;
        return v;
    };
    AudioMixer mixer(composition, mix);
    double worst = 0;
    // Runs to 1.5 s, a quarter of a second past the last segment, so the silence after the end is
    // compared too. A single mixer serves the 72 pieces, so each one must join on to the piece
    // before.
    for (std::int64_t start = 0; start < 72000; start += 1000) {  // read on in small pieces
        const std::vector<float> out = mixer.mix(start, 1000);
        for (std::int64_t i = 0; i < 1000; ++i)
            for (int c = 0; c < 2; ++c) worst = std::max(worst, std::abs(out[2 * i + c] - expected(start + i, c)));
    }
    EXPECT_LT(worst, 1e-5);
    // Jumping back reads the same samples again.
    const std::vector<float> again = mixer.mix(30000, 500);
    for (std::int64_t i = 0; i < 500; ++i) EXPECT_NEAR(again[2 * i + 1], expected(30000 + i, 1), 1e-5);
}

TEST(AudioMixer, PlaysAStretchedSegmentSlowerAndTapsTheTrackAfterItsVolume) {
    kavri::testing::TempFolder folder;
    const std::string ramp = writeSound(folder, "ramp.wav", kRate, slope);
    auto composition = std::make_shared<Composition>();
    CompositionTrack* t = composition->addMutableTrack(MediaType::audio);
    t->insertTimeRange(secs(0, 0.5), kavri::testing::sourceTrack(ramp, MediaType::audio), MediaTime::zero());
    t->scaleTimeRange(secs(0, 0.5), MediaTime::fromSeconds(1));  // half speed

    AudioMix mix;
    mix.inputParameters.emplace_back(t->trackID());
    mix.inputParameters.back().setVolume(2, MediaTime::zero());
    std::vector<float> tapped;
    std::int64_t tappedAt = -1;
    // The count n is in frames, so 2 * n floats are copied. Blocks are appended in case the tap is
    // called more than once, and just the first position is kept. The lambda refers to local
    // variables, which must outlive the mixing.
    mix.inputParameters.back().tap = std::make_shared<AudioMixTap>([&](const float* s, std::int64_t n, std::int64_t position) {
        if (tappedAt < 0) tappedAt = position;
        tapped.insert(tapped.end(), s, s + 2 * n);
    });
    AudioMixer mixer(composition, mix);
    const std::vector<float> out = mixer.mix(1000, 40000);
    // The odd step reaches odd output positions as well, which fall between two source samples:
    // position 1997 needs source frame 998.5. Taking the nearest sample instead would be off by
    // about 2.1e-5 after the volume of 2, more than is allowed.
    for (std::int64_t i = 0; i < 40000; i += 997) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[2 * i], 2 * slope(1000 + i, 0) / 2, 1e-5);  // the source at half the output position
    }
    EXPECT_EQ(tappedAt, 1000);
    ASSERT_EQ(tapped.size(), out.size());
    // With one track and the tap after the volume, the tapped samples are the mix itself, so they
    // are equal without a tolerance.
    EXPECT_EQ(tapped[2 * 1234], out[2 * 1234]);
    // Tapped before its volume, the track is seen as read.
    mix.inputParameters.back().tapsBeforeVolume = true;
    tapped.clear();
    // A new mixer is made from the changed mix, and the tap appends to the vector just cleared.
    AudioMixer unscaled(composition, mix);
    const std::vector<float> again = unscaled.mix(1000, 2000);
    ASSERT_EQ(tapped.size(), again.size());
    EXPECT_NEAR(tapped[2 * 1234], again[2 * 1234] / 2, 1e-6);
    // Past the end there is silence.
    const std::vector<float> after = mixer.mix(kRate + 10, 100);
    // The stretched segment ends at frame 48000, so these frames lie beyond it and must be exactly
    // zero.
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0; }));
}
