/*
 * Checks SpeedRenderedSound by rendering parts of a two-tone WAV file and reading back the file
 * each lease names. Requests go in with a source range, a rate and a pitch rule; the leases that
 * come back share one file for equal requests and remove it when the last holder lets go. The last
 * test goes through prepare() with the process-wide default source, which it must install and take
 * out again itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/SpeedRenderedSound.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/StudioErrorText.hpp"

namespace kavri::videoengine {
namespace {

namespace fs = std::filesystem;

// Three seconds of a 440 Hz (left) and 880 Hz (right) tone in a WAV file.
std::string writeToneFile(const testing::TempFolder& folder) {
    const std::string path = folder.file("tone.wav");
    av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
    const std::vector<float> samples = testing::tone(0, 3 * 48000, 2, 48000);
    // The count is in frames, not floats: the vector holds two interleaved samples for each of the
    // 144000 frames.
    writer.write(samples.data(), 3 * 48000);
    writer.close();
    return path;
}

// Two seconds from 0.5 s into the tone, at `rate`.
ProcessedSoundRequest request(const std::string& path, double rate, bool preservesPitch) {
    ProcessedSoundRequest r;
    r.sourcePath = path;
    // Times are in units of 1/48000 s: start 24000 is 0.5 s and duration 96000 is 2 s.
    r.sourceRange = av::MediaTimeRange{av::MediaTime(24000, 48000), av::MediaTime(96000, 48000)};
    r.rate = rate;
    r.preservesPitch = preservesPitch;
    // The output length follows from the rate: 96000 / 2 = 48000 frames, 96000 / 0.5 = 192000,
    // 96000 / 1.5 = 64000.
    r.expectedFrames = static_cast<std::int64_t>(96000 / rate);
    r.clipName = "목소리";
    return r;
}

TEST(SpeedRenderedSound, RendersTheIntervalAtTheClipsSpeedWithItsPitchRule) {
    testing::TempFolder folder;
    const std::string tone = writeToneFile(folder);
    SpeedRenderedSound renders(folder.file("renders"));
    struct Case {
        double rate;
        bool preservesPitch;
        double expectedHz;
    };
    // The left channel is 440 Hz at the source. With pitch kept it stays there at both speeds;
    // without, rate 2 doubles it to 880.
    for (const Case& c : {Case{0.5, true, 440}, Case{2, true, 440}, Case{2, false, 880}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << (c.preservesPitch ? " keeping pitch" : " varispeed"));
        const ProcessedSoundRequest asked = request(tone, c.rate, c.preservesPitch);
        const auto lease = renders.renderedSoundLease(asked, {});
        ASSERT_NE(lease, nullptr);
        av::AudioFileReader reader(lease->path());
        EXPECT_EQ(reader.format().sampleRate, 48000);
        EXPECT_EQ(reader.format().channelCount, 2);
        EXPECT_EQ(reader.frameCount(), asked.expectedFrames);
        // Only the left channel is measured, because the right one carries a different tone.
        const std::vector<float> left = reader.readChannels(reader.frameCount()).at(0);
        EXPECT_NEAR(testing::dominantFrequency(left, 48000), c.expectedHz, c.expectedHz * 0.01);
    }
}

TEST(SpeedRenderedSound, SharesOneRenderWhileLeasedAndRemovesItWithTheLastLease) {
    testing::TempFolder folder;
    const std::string tone = writeToneFile(folder);
    SpeedRenderedSound renders(folder.file("renders"));
    auto first = renders.renderedSoundLease(request(tone, 1.5, true), {});
    auto second = renders.renderedSoundLease(request(tone, 1.5, true), {});
    EXPECT_EQ(first, second);
    // Differs from the first two in the pitch rule alone, which must be enough to get a file of
    // its own.
    auto other = renders.renderedSoundLease(request(tone, 1.5, false), {});
    EXPECT_NE(other->path(), first->path());
    // The path is copied out while a lease is held, since it is needed after both leases are gone.
    const fs::path file = first->path();
    first.reset();
    // The second lease still holds the render, so dropping the first must not delete it.
    EXPECT_TRUE(fs::exists(file));
    second.reset();
    EXPECT_FALSE(fs::exists(file));
    other.reset();
    // The source object is still alive here, so the folder has to be emptied by the leases ending
    // and not by the source's own clean-up.
    EXPECT_TRUE(fs::is_empty(folder.file("renders"))) << "no decoded interval or temporary folder stays behind";
}

TEST(SpeedRenderedSound, RefusesEffectsUnreadableSourcesAndCancelledWork) {
    testing::TempFolder folder;
    const std::string tone = writeToneFile(folder);
    SpeedRenderedSound renders(folder.file("renders"));

    ProcessedSoundRequest withEffects = request(tone, 2, true);
    // A single setting away from its default is enough for a refusal; the rest of the request
    // would render.
    withEffects.settings.lowGain = 6;
    EXPECT_EQ(testing::studioErrorText([&] { renders.renderedSoundLease(withEffects, {}); }),
              std::string(kProcessedSoundMessagePrefix) + "목소리");

    EXPECT_EQ(testing::studioErrorText([&] { renders.renderedSoundLease(request(folder.file("gone.wav"), 2, true), {}); }),
              std::string(kUnreadableSoundMessagePrefix) + "목소리");

    dispatch::CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(renders.renderedSoundLease(request(tone, 2, true), cancel.token()), dispatch::Cancelled);
    // After two refusals and a cancelled call nothing may be left behind. The folder is allowed
    // not to exist, so the check holds whether or not it was created up front.
    EXPECT_TRUE(!fs::exists(folder.file("renders")) || fs::is_empty(folder.file("renders")));
}

TEST(SpeedRenderedSound, APreparationGivenNoSourcePlaysTheInstalledRenders) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "speech.mp4", 32, 16, 90, /*withSound=*/true);
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 32;
    project.canvasHeight = 16;
    project.assets = {movie};
    TimelineClip sound = testing::timelineClip(movie.id, 0, 0, 1);
    sound.name = "speech";
    sound.mediaRole = TimelineMediaRole::audio;
    // One timeline second at rate 2 uses two source seconds, and the render is 1 * 48000 = 48000
    // frames long.
    sound.playbackRate = 2;
    project.clips = {sound};

    // Relies on no default being installed when the test starts, so another test in the same
    // process that installs one has to take it out again.
    EXPECT_EQ(testing::studioErrorText([&] { prepare(project); }), std::string(kProcessedSoundMessagePrefix) + "speech")
        << "nothing installed: refused";
    installDefaultProcessedSound(std::make_shared<SpeedRenderedSound>(folder.file("renders")));
    // Declared outside the block so that the path can still be checked after the prepared timeline
    // is destroyed.
    std::string rendered;
    {
        const PreparedTimeline prepared = prepare(project);
        // Taken out before the first ASSERT, which returns from the test when it fails and would
        // otherwise leave the default in place for later tests. The render is read after this, so
        // the prepared timeline has to keep it alive without the default.
        installDefaultProcessedSound(nullptr);
        ASSERT_EQ(prepared.audioCacheLeases.size(), 1u);
        rendered = prepared.audioCacheLeases[0]->path();
        EXPECT_EQ(av::AudioFileReader(rendered).frameCount(), 48000) << "two seconds of source played in one";
    }
    EXPECT_FALSE(fs::exists(rendered)) << "the render goes with the prepared timeline";
}

}  // namespace
}  // namespace kavri::videoengine
