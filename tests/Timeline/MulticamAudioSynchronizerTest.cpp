/*
 * Checks how recordings of one event are lined up by their sound, using real sound files made from
 * reproducible noise. The fixture writes the files into a temporary folder it owns and describes
 * each as an asset and a whole-length angle; the tests hand these to the synchronizer and look
 * results up by asset id. Refusals are compared by message, cancellation by exception type. The
 * last test goes beneath the full run, to the loudness envelope, the probing of a file and the
 * signatures that reveal a changed source.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Timeline/MulticamAudioSynchronizer.hpp"
#include "support/MediaFixtures.hpp"

namespace kavri {
namespace {

constexpr int kRate = 8000;

// Noise whose loudness changes at random every 50 ms, reproducibly, `seconds` long.
std::vector<float> burstNoise(double seconds, std::uint32_t seed) {
    const auto count = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> samples(count);
    std::uint32_t state = seed, noise = seed * 7 + 1;
    float level = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // At 8000 Hz, 400 samples are 50 ms. Index 0 enters here too, so the starting level of 0
        // is never used.
        if (i % 400 == 0) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits of the state become a fraction below 1, so the level runs from 0.05
            // to about 0.85 and no stretch is fully silent.
            level = 0.05f + 0.8f * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
        }
        noise = noise * 22695477u + 1u;
        // The shift binds before the mask, which leaves 15 bits: 0 maps to -1 and 32767 to just
        // under 1. Scaled by the level, samples stay inside the int16 range without clipping.
        samples[i] = level * (static_cast<float>(noise >> 16 & 0x7fff) / 16384.0f - 1.0f);
    }
    return samples;
}

struct SyncFiles {
    testing::TempFolder folder;

    MediaAsset sound(const char* name, const std::vector<float>& samples) {
        const std::string path = folder.file(name);
        av::AudioFileWriter writer(path, {av::AudioFileType::wav, av::AudioSampleEncoding::int16, kRate, 1});
        writer.write(samples.data(), static_cast<std::int64_t>(samples.size()));
        // Closing comes before the asset is returned, so a test that opens the path finds a
        // finished file.
        writer.close();
        MediaAsset asset;
        asset.name = name;
        asset.path = path;
        asset.kind = MediaKind::audio;
        asset.duration = static_cast<double>(samples.size()) / kRate;
        asset.hasAudio = true;
        return asset;
    }
    // The angle's numbers are offset, lower and upper, the last two in seconds of the source.
    static MulticamAngle whole(const MediaAsset& asset) { return {asset, 0, 0, asset.duration}; }
};

// The reference, the same sound 1.5 s later in a camera's file, and a silent camera.
struct ThreeSources : SyncFiles {
    MediaAsset reference, late, silent;
    ThreeSources() {
        const std::vector<float> heard = burstNoise(8, 11);
        reference = sound("reference.wav", heard);
        // Noise from another seed fills the first 12,000 samples, so what the reference has at
        // time t sits at t + 1.5 here and the file lasts 9.5 s.
        std::vector<float> camera = burstNoise(1.5, 5);
        camera.insert(camera.end(), heard.begin(), heard.end());
        late = sound("late.wav", camera);
        silent = sound("silent.wav", std::vector<float>(8 * kRate, 0.0f));
    }
};

TEST(MulticamAudioSynchronizer, PlacesEachAngleOrLeavesItUnresolved) {
    ThreeSources files;
    std::vector<double> progress;
    const std::vector<MulticamAngle> angles{SyncFiles::whole(files.late), SyncFiles::whole(files.reference),
                                            SyncFiles::whole(files.silent)};
    const auto result = MulticamAudioSynchronizer::synchronize(
        angles, SyncFiles::whole(files.reference), [&](double p) { progress.push_back(p); }, {});
    // An assertion, because at() on the next lines would throw if the angle had been left out.
    ASSERT_TRUE(result.matches.contains(files.late.id));
    // The envelope has 5 ms bins, so the tolerance is one bin plus a little room for rounding.
    EXPECT_NEAR(result.matches.at(files.late.id).offset, 1.5, 0.0051);
    EXPECT_GE(result.matches.at(files.late.id).confidence, 0.75);
    EXPECT_EQ(result.matches.at(files.reference.id), (MulticamSyncMatch{0, 1})) << "the reference itself";
    EXPECT_EQ(result.unresolved, std::vector<Uuid>{files.silent.id});
    // The unresolved silent angle counts as a finished step as well, so three angles give three
    // reports ending at 1.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
}

TEST(MulticamAudioSynchronizer, EndsTheWholeSynchronisation) {
    ThreeSources files;
    const MulticamAngle late = SyncFiles::whole(files.late), reference = SyncFiles::whole(files.reference);
    // The fake clock moves 61 s per reading: 1061, 1122, 1183. Two readings apart is 122 s, so the
    // 120 s limit is passed without waiting.
    double clock = 1000;
    struct Case {
        const char* why;
        std::function<void(std::vector<MulticamAngle>&, MulticamAngle&)> edit;
        std::function<void(double)> progress;
        MulticamAudioSynchronizer::Uptime uptime;
        std::string message;
    };
    const Case cases[] = {
        {"one angle", [](auto& angles, auto&) { angles.pop_back(); }, {}, {}, kMulticamSyncAngleCountMessage},
        {"a reference stretch of 3.9 s", [](auto&, auto& audio) { audio.upper = 3.9; }, {}, {}, kMulticamSyncStretchMessage},
        {"a reference without sound",
         [&](auto&, auto& audio) {
             MediaAsset movie;
             movie.name = "movie";
             movie.path = files.folder.file("movie.mp4");
             av::MovieWriterSettings settings;
             settings.width = 32;
             settings.height = 16;
             // The stretch of 5 s chosen below is longer than the minimum, so the missing sound is
             // what gets refused, not the length.
             testing::writeIndexMovie(movie.path, settings, 150);
             movie.kind = MediaKind::video;
             movie.duration = 5;
             audio = {movie, 0, 0, 5};
         },
         {}, {}, kMulticamSyncNoSoundMessage},
        {"a reference file that is empty",
         [&](auto&, auto& audio) {
             std::ofstream(files.folder.file("empty.wav")).close();
             // Only the reference copy is redirected; the angle list still holds the good file.
             // The expected message ends with the asset's name, hence the new name.
             audio.asset.path = files.folder.file("empty.wav");
             audio.asset.name = "빈 파일";
         },
         {}, {}, std::string(kMulticamSourceMissingPrefix) + "빈 파일"},
        {"120 s pass", [](auto&, auto&) {}, {}, [&clock] { return clock += 61; }, kMulticamSyncTimeLimitMessage},
        {"a source touched during the analysis", [](auto&, auto&) {},
         [&](double) {
             // The first progress report moves the modification time while the analysis is running
             // and leaves the content alone. Later reports set the same time again.
             struct utimbuf times {1000000000, 1000000000};
             ::utime(files.late.path.c_str(), &times);
         },
         {}, kMulticamSyncSourceChangedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case edits its own copies, so one case's change can't reach the next.
        std::vector<MulticamAngle> angles{late, reference};
        MulticamAngle audio = reference;
        c.edit(angles, audio);
        // Stays empty when nothing is thrown, which then fails against the expected text.
        std::string message;
        try {
            MulticamAudioSynchronizer::synchronize(angles, audio, c.progress, {}, c.uptime);
        } catch (const StudioError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
    }

    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(MulticamAudioSynchronizer::synchronize({late, reference}, reference, {}, cancelled.token()),
                 dispatch::Cancelled);
}

TEST(MulticamAudioSynchronizer, EnvelopeProbeAndSignatures) {
    SyncFiles files;
    // 4 s: a quiet first half and a loud second half.
    std::vector<float> samples(4 * kRate, 0.1f);
    // The step is at sample 16,000, that is 2 s or bin 400, so bins 10 and 700 read below lie well
    // inside their halves.
    std::fill(samples.begin() + 2 * kRate, samples.end(), 0.5f);
    const MediaAsset steps = files.sound("steps.wav", samples);
    const MulticamAudioSynchronizer::Uptime stopped = [] { return 0.0; };  // the limit's clock stands still
    const auto envelope = MulticamAudioSynchronizer::loudnessEnvelope(SyncFiles::whole(steps), 0, {}, stopped);
    // 800 bins over 4 s make 5 ms or 40 samples each.
    ASSERT_EQ(envelope.bins.size(), 800u);
    // The bin is the root of that mean: (0.01 + 0.01) / 2 = 0.01, whose root is 0.1. The tolerance
    // covers rounding to 16 bits.
    EXPECT_NEAR(envelope.bins[10], 0.1f, 1e-3) << "(l² + r²) / 2 of a mono tone copied to both sides";
    EXPECT_NEAR(envelope.bins[700], 0.5f, 1e-3);
    // Gives the refusal's text, or an empty string when the stretch is accepted. Below, 0.1 to 4
    // is only 3.9 s long, while -1 to 3 has the full 4 s but starts before the source.
    const auto exactly4 = [&](double lower, double upper) {
        try {
            MulticamAudioSynchronizer::loudnessEnvelope({steps, 0, lower, upper}, 0, {}, stopped);
            return std::string();
        } catch (const StudioError& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(exactly4(0, 4), "");
    EXPECT_EQ(exactly4(0.1, 4), kMulticamSyncStretchMessage);
    EXPECT_EQ(exactly4(-1, 3), kMulticamSyncStretchMessage);

    const MulticamAngle probed = MulticamAudioSynchronizer::makeAngle(steps, false);
    EXPECT_EQ(probed.offset, 0);
    EXPECT_EQ(probed.lower, 0);
    EXPECT_NEAR(probed.upper, 4, 1e-6);
    try {
        MulticamAudioSynchronizer::makeAngle(steps, true);
        ADD_FAILURE() << "a sound file has no picture";
    } catch (const StudioError& e) {
        EXPECT_EQ(std::string(e.what()), "영상 트랙이 없습니다: steps.wav");
    }

    const std::string first = MulticamAudioSynchronizer::sourceSignature(steps);
    EXPECT_EQ(first.substr(0, steps.id.toString().size() + 1), steps.id.toString() + "|");
    EXPECT_EQ(MulticamAudioSynchronizer::sourceSignature(steps), first) << "the same file state";
    // The copy keeps the asset's id, so the spelling of the path is the only difference.
    MediaAsset other = steps;
    other.path = files.folder.file("./steps.wav");
    EXPECT_EQ(MulticamAudioSynchronizer::sourceSignature(other), first) << "the path is standardised";
    struct utimbuf times {1000000000, 1000000000};
    ::utime(steps.path.c_str(), &times);
    // Size and content are the same as before; the modification time alone must change the
    // signature.
    EXPECT_NE(MulticamAudioSynchronizer::sourceSignature(steps), first);
    MediaAsset gone = steps;
    gone.path = files.folder.file("gone.wav");
    // One missing file fails the whole list, even though the other one is readable.
    EXPECT_THROW(MulticamAudioSynchronizer::sourceSignatures({steps, gone}), StudioError);
}

}  // namespace
}  // namespace kavri
