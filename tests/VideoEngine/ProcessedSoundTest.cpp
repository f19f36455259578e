/*
 * Renders short test tones through SpeedProcessedSound and checks the sound file a lease points
 * to: its place, length, format and pitch. A test builds a ProcessedSoundRequest, asks for a lease
 * and reads the file while the lease is held, since the file goes with its last holder. Other
 * tests check which requests are refused and with what text, and that prepare() passes such leases
 * on in the timeline it returns. Each test works in its own TempFolder, declared first so that it
 * is destroyed after everything that uses it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/StudioErrorText.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri::videoengine {
namespace {

// One second of a 440 Hz stereo tone at 48 kHz.
std::string writeTone(const testing::TempFolder& folder) {
    const std::string path = folder.file("tone.wav");
    av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
    std::vector<float> samples(2 * 48000);
    // Samples are interleaved: frame i fills slots 2 * i and 2 * i + 1 with the same value. The
    // vector therefore holds 96000 floats while write() is told 48000, a count of frames.
    for (std::size_t i = 0; i < 48000; ++i) samples[2 * i] = samples[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 440 * double(i) / 48000);
    writer.write(samples.data(), 48000);
    writer.close();
    return path;
}

ProcessedSoundRequest doubleSpeed(const std::string& source) {
    ProcessedSoundRequest request;
    request.sourcePath = source;
    request.sourceRange = av::MediaTimeRange::fromSeconds(0, 1);
    request.rate = 2;
    // One second is 48000 source frames, and at rate 2 they play in 48000 / 2 = 24000. Range, rate
    // and this count have to change together.
    request.expectedFrames = 24000;
    request.clipName = "tone";
    return request;
}

TEST(SpeedProcessedSound, RendersSoundAtAnotherSpeedIntoItsPrivateFolderOncePerLivingLease) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder);
    const std::filesystem::path work = folder.file("work");
    auto source = std::make_unique<SpeedProcessedSound>(work);
    struct stat info {};
    // The folder must exist as soon as the source is built, before anything is rendered. The 0777
    // mask drops the file type bits, which leaves access for the owner alone to compare.
    ASSERT_EQ(::stat(work.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    for (bool preservesPitch : {true, false}) {
        SCOPED_TRACE(preservesPitch);
        ProcessedSoundRequest request = doubleSpeed(tone);
        request.preservesPitch = preservesPitch;
        // The lease is local to the loop body and ends with each pass; the count of files after
        // the loop depends on that.
        const auto lease = source->renderedSoundLease(request, {});
        ASSERT_TRUE(lease);
        EXPECT_EQ(std::filesystem::path(lease->path()).parent_path(), work);
        av::AudioFileReader rendered(lease->path());
        EXPECT_EQ(rendered.frameCount(), 24000) << "the asked length";
        EXPECT_EQ(rendered.format().sampleRate, 48000);
        EXPECT_EQ(rendered.format().channelCount, 2);
        EXPECT_EQ(source->renderedSoundLease(request, {}), lease) << "rendered once while it is held";
    }
    // Both leases are gone: so are their files, and only what is held remains.
    std::size_t left = 0;
    // Counts direct entries of any kind, so a leftover temporary folder would fail the check as
    // well as a leftover sound file.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(work)) ++left;
    EXPECT_EQ(left, 0u);

    // This lease is still held when the source is reset. A living lease does not keep the folder,
    // so its path is of no use once the source is gone.
    const auto held = source->renderedSoundLease(doubleSpeed(tone), {});
    source.reset();
    EXPECT_FALSE(std::filesystem::exists(work)) << "emptied and removed when the source goes";
}

TEST(SpeedProcessedSound, RendersTheIntervalAtTheClipsSpeedWithItsPitchRule) {
    testing::TempFolder folder;
    // Three seconds of a 440 Hz (left) and 880 Hz (right) tone.
    const std::string path = folder.file("tones.wav");
    {
        av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
        const std::vector<float> samples = testing::tone(0, 3 * 48000, 2, 48000);
        writer.write(samples.data(), 3 * 48000);
        writer.close();
    }
    SpeedProcessedSound source(folder.file("work"));
    struct Case {
        double rate;
        bool preservesPitch;
        double expectedHz;
    };
    // Keeping pitch leaves the left channel at 440 Hz at either speed, while varispeed moves it
    // with the rate: 440 * 2 = 880.
    for (const Case& c : {Case{0.5, true, 440}, Case{2, true, 440}, Case{2, false, 880}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << (c.preservesPitch ? " keeping pitch" : " varispeed"));
        ProcessedSoundRequest asked;  // two seconds from 0.5 s in
        asked.sourcePath = path;
        // Start and duration in units of 1/48000 s: 24000 is 0.5 s and 96000 is 2 s, so the
        // interval ends at 2.5 s, inside the three-second file.
        asked.sourceRange = av::MediaTimeRange{av::MediaTime(24000, 48000), av::MediaTime(96000, 48000)};
        asked.rate = c.rate;
        asked.preservesPitch = c.preservesPitch;
        // 96000 / 0.5 gives 192000 frames at half speed, and 96000 / 2 gives 48000 at double
        // speed.
        asked.expectedFrames = static_cast<std::int64_t>(96000 / c.rate);
        asked.clipName = "목소리";
        const auto lease = source.renderedSoundLease(asked, {});
        ASSERT_NE(lease, nullptr);
        av::AudioFileReader reader(lease->path());
        EXPECT_EQ(reader.frameCount(), asked.expectedFrames);
        const std::vector<float> left = reader.readChannels(reader.frameCount()).at(0);
        // One percent allows 4.4 Hz around 440 and 8.8 Hz around 880, far less than the octave
        // between the two outcomes.
        EXPECT_NEAR(testing::dominantFrequency(left, 48000), c.expectedHz, c.expectedHz * 0.01);
    }
}

TEST(SpeedProcessedSound, RefusesEffectsAndUnreadableSoundWithTheClipsName) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder);
    SpeedProcessedSound source(folder.file("work"));

    // Apart from the pan this is a request that renders, so the refusal comes from the effect
    // alone.
    ProcessedSoundRequest effects = doubleSpeed(tone);
    effects.settings.pan = 0.5;
    EXPECT_EQ(testing::studioErrorText([&] { source.renderedSoundLease(effects, {}); }), std::string(kProcessedSoundMessagePrefix) + "tone");

    ProcessedSoundRequest disabled = effects;  // effects switched off change nothing
    disabled.settings.isEnabled = false;
    EXPECT_TRUE(source.renderedSoundLease(disabled, {}));

    // An unreadable source has its own prefix, which tells it apart from refused effects; the
    // clip's name follows in both.
    ProcessedSoundRequest missing = doubleSpeed(folder.file("gone.wav"));
    EXPECT_EQ(testing::studioErrorText([&] { source.renderedSoundLease(missing, {}); }),
              std::string(kUnreadableSourceSoundMessagePrefix) + "tone");

    // The token is cancelled before the call and the request is otherwise a good one, so the throw
    // must come from the token.
    dispatch::CancellationSource cancel;
    cancel.cancel();
    EXPECT_THROW(source.renderedSoundLease(doubleSpeed(tone), cancel.token()), dispatch::Cancelled);
}

TEST(SpeedProcessedSound, ATimelineWithSoundAtTwiceTheSpeedPreparesWithIt) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "m.mp4", 32, 16, 150, /*withSound=*/true);
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 32;
    project.canvasHeight = 16;
    project.assets = {movie};
    TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 2);
    clip.name = "fast";
    // Two timeline seconds at rate 2 use 2 * 2 = 4 source seconds, from 1 s to 5 s. The render
    // still lasts two seconds, 2 * 48000 = 96000 frames.
    clip.sourceIn = 1;
    clip.playbackRate = 2;
    project.clips = {clip};

    auto sound = std::make_shared<SpeedProcessedSound>(folder.file("work"));
    const PreparedTimeline prepared = prepare(project, {}, sound);
    ASSERT_EQ(prepared.audioCacheLeases.size(), 1u);
    av::AudioFileReader rendered(prepared.audioCacheLeases[0]->path());
    EXPECT_EQ(rendered.frameCount(), 96'000) << "four source seconds played in two";
}

}  // namespace
}  // namespace kavri::videoengine
