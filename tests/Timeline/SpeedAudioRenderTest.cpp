/*
 * Renders generated sine tones at other speeds and checks length, pitch and what is left on disk.
 * Tones are written to a temporary folder, rendered to a second file and read back, so most checks
 * judge the finished output rather than inner state. Failed renders must leave neither a target
 * nor a work folder behind. The last test drives the stretcher directly with silence, where its
 * input positions are predictable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

#include "Model/AudioProcessingRange.hpp"
#include "Platform/AV/AudioFile.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"
#include "Timeline/SpeedAudioRender.hpp"
#include "Timeline/TimeStretch.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/AudioFileChannels.hpp"

namespace kavri {
namespace {

constexpr double kRate = 48000;

// A sine tone at `hz` (right channel a little quieter) written as a float CAF.
std::filesystem::path writeTone(const std::filesystem::path& path, double hz, double seconds, int channels = 2) {
    av::AudioFileFormat format;
    format.channelCount = channels;
    av::AudioFileWriter writer(path.string(), format);
    const auto frames = static_cast<std::int64_t>(seconds * kRate);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    // Samples are interleaved, frame after frame, so frame i of channel c is at i × channels + c.
    for (std::int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] =
                static_cast<float>((c == 0 ? 0.5 : 0.4) * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate));
    writer.write(samples.data(), frames);
    writer.close();
    return path;
}

// Gives back the left channel and, when asked, the file's frame count, which the length checks
// need as an exact integer.
std::vector<float> leftChannel(const std::filesystem::path& path, std::int64_t* frames = nullptr) {
    av::AudioFileReader reader(path.string());
    if (frames) *frames = reader.frameCount();
    return kavri::testing::readChannels(reader, reader.frameCount()).at(0);
}

double dominantFrequency(const std::vector<float>& x) { return testing::dominantFrequency(x, kRate); }

TEST(SpeedAudioRender, KeepsThePitchAtEveryRateAndWritesExactlyTheComputedLength) {
    testing::TemporaryFolder folder;
    const auto source = writeTone(folder / "tone.caf", 440, 6);
    const std::int64_t sourceFrames = 6 * 48000;
    struct Case {
        double rate;
        bool keepPitch;
        double expectedHz;
    };
    // Without pitch keeping, the tone moves with the speed: 440 Hz becomes 880 at rate 2 and 220
    // at rate 0.5. Rate 10 is still accepted, while a later test has 10.5 refused.
    const Case cases[] = {
        {0.5, true, 440}, {1.5, true, 440}, {2, true, 440}, {10, true, 440},
        {2, false, 880}, {0.5, false, 220}, {1, true, 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << (c.keepPitch ? " keeping pitch" : " varispeed"));
        // Each case needs a name of its own, since a render refuses an existing target. The
        // comparison after the loop builds the name for rate 1 again with the same to_string call.
        const auto target = folder / ("out-" + std::to_string(c.rate) + (c.keepPitch ? "-k" : "-v") + ".caf");
        renderPitchPreservedSpeedAudio(source, c.keepPitch, target, std::nullopt, c.rate);
        std::int64_t frames = 0;
        const std::vector<float> out = leftChannel(target, &frames);
        // With no expected length given, the result must agree to the frame with the separate
        // length calculation.
        EXPECT_EQ(frames, speedAdjustedFrameCount(sourceFrames, std::nullopt, c.rate));
        EXPECT_NEAR(dominantFrequency(out), c.expectedHz, c.expectedHz * 0.01);
    }
    // Normal speed through the resampler is the source itself.
    EXPECT_EQ(leftChannel(folder / ("out-" + std::to_string(1.0) + "-k.caf")), leftChannel(source));
    // Nothing but the outputs is left beside them.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".kavri-pitch-", 0), 0u) << entry.path();
}

TEST(SpeedAudioRender, AnExpectedLengthWithinTheToleranceIsMetExactly) {
    testing::TemporaryFolder folder;
    const auto source = writeTone(folder / "tone.caf", 300, 1);
    for (bool keepPitch : {true, false}) {
        for (std::int64_t extra : {-3, 3}) {
            SCOPED_TRACE(::testing::Message() << keepPitch << " " << extra);
            // One second at rate 2 is 24,000 frames. Asking for 23,997 or 24,003 must give exactly
            // that, so the output has to be trimmed or filled up.
            const std::int64_t expected = 24000 + extra;
            const auto target = folder / ("out" + std::to_string(keepPitch) + std::to_string(extra) + ".caf");
            renderPitchPreservedSpeedAudio(source, keepPitch, target, expected, 2);
            std::int64_t frames = 0;
            leftChannel(target, &frames);
            EXPECT_EQ(frames, expected);
        }
    }
}

// Gives refusals, cancellation and success one text form: the message, a fixed word or an empty
// string. The table can then list a cancelled render beside the refused ones.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const StudioError& e) {
        return e.what();
    } catch (const dispatch::Cancelled&) {
        return "cancelled";
    }
    return "";
}

TEST(SpeedAudioRender, RefusalsAndCancellationLeaveNoTargetAndNoWorkFolder) {
    testing::TemporaryFolder folder;
    const auto stereo = writeTone(folder / "tone.caf", 440, 1);
    const auto mono = writeTone(folder / "mono.caf", 440, 1, 1);
    const auto taken = folder / "taken.caf";
    // Another pitch and only 4,800 frames, so if a render wrote over this file the comparison at
    // the end would show it.
    writeTone(taken, 100, 0.1);
    const auto before = leftChannel(taken);
    std::stop_source stop;
    // The stop is requested before the first render, so the cancelled case doesn't depend on
    // timing.
    stop.request_stop();
    struct Case {
        const char* name;
        std::filesystem::path source, target;
        double rate;
        bool cancelled;
        const char* message;
    };
    // NaN fails ordered comparisons such as greater than 10, so it is tried separately from a rate
    // that is simply too high.
    const Case cases[] = {
        {"target exists", stereo, taken, 2, false, kSpeedRenderTargetExistsMessage},
        {"mono source", mono, folder / "a.caf", 2, false, kSpeedRenderFormatMessage},
        {"too fast", stereo, folder / "b.caf", 10.5, false, kSpeedRenderRateMessage},
        {"not a number", stereo, folder / "c.caf", std::nan(""), false, kSpeedRenderRateMessage},
        {"cancelled", stereo, folder / "d.caf", 2, true, "cancelled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dispatch::CancellationToken token = c.cancelled ? dispatch::CancellationToken(stop.get_token())
                                                              : dispatch::CancellationToken();
        EXPECT_EQ(refusal([&] { renderPitchPreservedSpeedAudio(c.source, true, c.target, std::nullopt, c.rate, token); }),
                  c.message);
        // The file that was there beforehand must of course still exist, so it is left out here
        // and compared by content after the loop.
        if (c.target != taken) { EXPECT_FALSE(std::filesystem::exists(c.target)); }
    }
    EXPECT_EQ(leftChannel(taken), before);
    // rfind from position 0 gives 0 only for a name that begins with the prefix, so this finds
    // leftover work folders.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".kavri-pitch-", 0), 0u) << entry.path();

    av::AudioFileReader monoReader(mono.string());
    // The stretching step checks the channel count itself when called directly, with a message
    // different from that of the whole render.
    EXPECT_EQ(refusal([&] { renderTimeStretchedAudio(monoReader, folder / "e.caf", std::nullopt, 2); }),
              kStretchFormatMessage);
    EXPECT_FALSE(std::filesystem::exists(folder / "e.caf"));
}

TEST(TimeStretch, TakesNominalFramesOnSilenceAndHopsByTheRate) {
    struct Case {
        double rate;
        int hop;
    };
    // The hops fit 1024 / rate, rounded down and held at 512: 1024 / 4 = 256 and 1024 / 10 gives
    // 102, while rates 0.5 and 2 both use 512.
    for (const Case& c : {Case{0.5, 512}, Case{2, 512}, Case{4, 256}, Case{10, 102}}) {
        SCOPED_TRACE(c.rate);
        std::vector<std::int64_t> starts;
        TimeStretcher stretcher(c.rate, 20000, [&](std::int64_t start, std::int64_t count, float* l, float* r) {
            starts.push_back(start);
            std::fill(l, l + count, 0.0f);
            std::fill(r, r + count, 0.0f);
        });
        EXPECT_EQ(stretcher.hop(), c.hop);
        std::vector<float> left(c.hop), right(c.hop);
        std::int64_t total = 0;
        // next() returns the number of frames it wrote, and 0 ends the loop. The buffers hold one
        // hop.
        while (int n = stretcher.next(left.data(), right.data())) {
            total += n;
            // In silence no position matches better than another, so the search must settle on the
            // nominal one, which is reported as kTolerance and not as 0.
            EXPECT_EQ(stretcher.lastOffset(), TimeStretcher::kTolerance);
            for (int i = 0; i < n; ++i) EXPECT_EQ(left[i], 0.0f);
        }
        // 39 hops of 512 make only 19,968 frames, so the length is met by a shorter last piece and
        // not by whole hops.
        EXPECT_EQ(total, 20000);
        ASSERT_GE(starts.size(), 3u);
        // Nominal input starts advance by hop × rate per frame (rounded), the first before 0.
        EXPECT_LT(starts[0], 0);
        // At rate 4 the input advances 256 × 4 = 1024 frames per hop. The tolerance of 1 allows
        // for each start being rounded.
        EXPECT_NEAR(static_cast<double>(starts[2] - starts[1]), c.hop * c.rate, 1.0);
    }
}

}  // namespace
}  // namespace kavri
