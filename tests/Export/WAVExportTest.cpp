/*
 * Exports a small two-clip sound project to WAV files and checks them against the float mix made
 * from the same project. SoundProject builds that project around movies written into its own
 * temporary folder, so a test can list the folder before and after an export and see what was left
 * behind. The limit and free-space rules are separate functions that need no project, and tables
 * of accepted and refused values drive them directly.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Export/ConfiguredExport.hpp"
#include "Export/WAVExport.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri {
namespace {

// The clips cover 0.1 to 0.5 s and 0.3 to 0.8 s, so both sound between 0.3 and 0.5 s. The folder
// is a member so that the movies last as long as the project that names their paths.
struct SoundProject {
    testing::TempFolder folder;
    StudioProject project;
    SoundProject() {
        const MediaAsset a = testing::writeMovieAsset(folder, "a.mp4", 64, 32, 15, true);
        const MediaAsset b = testing::writeMovieAsset(folder, "b.mp4", 64, 32, 15, true);
        project.workspace = Workspace::audio;
        project.canvasWidth = 64;
        project.canvasHeight = 32;
        project.assets = {a, b};
        // A gap at the start, two overlapping sounds, and the second one quieter.
        project.clips = {testing::timelineClip(a.id, 0, 0.1, 0.4), testing::timelineClip(b.id, 1, 0.3, 0.5)};
        project.clips.mutableAt(1).volume = 0.5;
    }
    // The name "x" serves just to reach the folder through its parent path. Directory iteration
    // has no defined order, so the names are sorted to make two listings comparable.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(folder.file("x")).parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(WAVExport, WritesTheMixersSamplesExactlyWithSilenceWhereThereIsNone) {
    SoundProject fixture;
    const videoengine::PreparedTimeline prepared = videoengine::prepare(fixture.project);
    av::AudioMixer mixer(prepared.composition, prepared.audioMix);
    // The project ends at 0.8 s, which gives 38,400 frames at 48 kHz. The mix and the file both
    // hold two interleaved samples per frame, so they can be compared index by index.
    const std::int64_t total = std::llround(fixture.project.timelineDuration() * 48000);
    const std::vector<float> expected = mixer.mix(0, total);

    struct Case {
        std::int64_t bits;
        double step;
    };
    // A step is the distance between neighbouring sample values, 1/2^23 at 24 bit and 1/2^15 at 16
    // bit; quantising may cost up to one step. The upper-case ending must be accepted like the
    // lower-case one used further down.
    for (const Case& c : {Case{24, 1.0 / 8388608}, Case{16, 1.0 / 32768}}) {
        SCOPED_TRACE(c.bits);
        const std::string path = fixture.folder.file("mix" + std::to_string(c.bits) + ".WAV");
        std::vector<double> reported;
        renderWAVToDestination(path, fixture.project, c.bits, 48000, [&](double f) { reported.push_back(f); });
        EXPECT_EQ(reported.back(), 1.0);
        av::AudioFileReader reader(path);
        EXPECT_EQ(reader.format().sampleRate, 48000);
        EXPECT_EQ(reader.format().channelCount, 2);
        ASSERT_EQ(reader.frameCount(), total);
        std::vector<float> read(static_cast<std::size_t>(total * 2));
        ASSERT_EQ(reader.read(read.data(), total), total);
        double worst = 0;
        for (std::size_t i = 0; i < read.size(); ++i) worst = std::max(worst, std::abs(double(read[i]) - double(expected[i])));
        EXPECT_LE(worst, c.step);
        // Index 100 belongs to frame 50, about 1 ms in, while the first clip starts at frame
        // 4,800.
        EXPECT_EQ(read[100], 0.0f);  // before the first clip
    }
    // At 44.1 kHz the same 0.8 s make 35,280 frames; here the length alone is compared.
    const std::string rate44 = fixture.folder.file("mix44.wav");
    renderWAVToDestination(rate44, fixture.project, 16, 44100);
    EXPECT_EQ(av::AudioFileReader(rate44).frameCount(), std::llround(fixture.project.timelineDuration() * 44100));
}

TEST(WAVExport, RefusesLimitsTakenNamesAndMediaAndLeavesNothingWhenCancelled) {
    struct Limit {
        std::int64_t bits, rate;
        double duration;
        std::string message;
    };
    // Two hours exactly still pass and a millisecond more does not. NaN must be refused as well,
    // although it compares false with every bound.
    for (const Limit& c : {Limit{24, 48000, 7200, ""}, Limit{24, 48000, 7200.001, kWAVLimitsMessage},
                           Limit{24, 48000, 0, kWAVLimitsMessage}, Limit{24, 96000, 10, kWAVLimitsMessage},
                           Limit{20, 48000, 10, kWAVLimitsMessage}, Limit{16, 44100, 10, ""},
                           Limit{24, 48000, std::nan(""), kWAVLimitsMessage}}) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(testing::userFacingErrorText([&] { validateWAVExportLimits(c.bits, c.rate, c.duration); }), c.message);
    }

    SoundProject fixture;
    std::ofstream(fixture.folder.file("taken.wav")) << "mine";
    // The listing is taken after taken.wav is written, so it can be held against the folder at the
    // end, once the refused exports and the cancelled one have run.
    const std::vector<std::string> before = fixture.files();
    EXPECT_EQ(testing::userFacingErrorText([&] { renderWAVToDestination(fixture.folder.file("taken.wav"), fixture.project, 24, 48000); }),
              kWAVNameTakenMessage);
    EXPECT_EQ(testing::userFacingErrorText([&] { renderWAVToDestination(fixture.folder.file("mix.aiff"), fixture.project, 24, 48000); }),
              kWAVNameMessage);
    // The target is one of the project's own source movies. Some refusal is required, whichever
    // rule speaks first.
    EXPECT_NE(testing::userFacingErrorText([&] { renderWAVToDestination(fixture.project.assets[0].path, fixture.project, 24, 48000); }), "");

    // Progress above 0.1 triggers the cancellation, so the export is already under way. It has to
    // end in Cancelled rather than return, and neither cut.wav nor a temporary file may remain.
    dispatch::CancellationSource source;
    bool cancelled = false;
    try {
        renderWAVToDestination(fixture.folder.file("cut.wav"), fixture.project, 24, 48000,
                               [&](double f) {
                                   if (f > 0.1) source.cancel();
                               },
                               source.token());
    } catch (const dispatch::Cancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(fixture.files(), before);
}

TEST(WAVExport, FreeSpaceNeedsTheSamplesAndAMarginWhenTheVolumeAnswers) {
    // 10 s at 44.1 kHz, 16 bit: 441,000 frames, 1,764,000 bytes of samples and 32 MiB of margin.
    EXPECT_EQ(wavBytesRequired(441'000, 16), 1'764'000 + 33'554'432);
    // Two hours at 48 kHz are 345,600,000 frames, each with 2 channels of 3 bytes.
    EXPECT_EQ(wavBytesRequired(7200LL * 48000, 24), 2'073'600'000LL + 33'554'432);
    struct Case {
        std::optional<std::uintmax_t> available;
        std::string message;
    };
    // Exactly the required size is enough and one byte less is not. An unknown amount of free
    // space lets the export go on, which differs from a known amount of 0.
    for (const Case& c : {Case{1'764'000 + 33'554'432, ""}, Case{1'764'000 + 33'554'431, kWAVSpaceMessage},
                          Case{std::nullopt, ""}, Case{0, kWAVSpaceMessage}}) {
        SCOPED_TRACE(c.available ? std::to_string(*c.available) : "unknown");
        EXPECT_EQ(testing::userFacingErrorText([&] { checkWAVFreeSpace(c.available, 441'000, 16); }), c.message);
    }
}

}  // namespace
}  // namespace kavri
