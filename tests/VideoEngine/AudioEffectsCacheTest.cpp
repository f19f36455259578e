/*
 * Exercises rendering of clip audio effects into cached files, the process-wide gate those renders
 * queue at, and the retention that ties leases to a player item. The rendering tests write a
 * synthetic tone, lease an interval of it with some settings and a rate, and judge the result by
 * reading the file back or counting the files in the cache folder. Tests of sharing and
 * cancellation hold the gate first, so a render is parked at its start while requests join or
 * leave. Because the gate is shared, a test has to leave it free, or the next render would keep
 * waiting.
 */
#include <gtest/gtest.h>

#include <sys/file.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "Platform/AV/AudioFile.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "VideoEngine/AudioEffectsCache.hpp"
#include "VideoEngine/AudioEffectsCachePlaybackRetention.hpp"
#include "VideoEngine/AudioEffectsRender.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "support/StudioErrorText.hpp"
#include "support/AudioFileChannels.hpp"

namespace kavri::videoengine {
namespace {

// Seconds of a stereo tone at 48 kHz: 440 Hz on the left, 880 Hz on the right, amplitude 0.5.
std::string writeTone(const testing::TempFolder& folder, const std::string& name, std::int64_t frames = 48000) {
    // The default of 48000 frames is one second; tests that need an interval away from the start,
    // or a longer one, ask for 96000, which is two.
    const std::string path = folder.file(name);
    av::AudioFileWriter writer(path, av::AudioFileFormat{.type = av::AudioFileType::wav});
    const std::vector<float> samples = testing::tone(0, frames, 2, 48000);
    writer.write(samples.data(), frames);
    // Closed before the path is returned, so that a reader opens a finished file.
    writer.close();
    return path;
}

// One vector per channel, left first, holding the whole file, so the vector size is also the frame
// count.
std::vector<std::vector<float>> channelsOf(const std::string& path) {
    av::AudioFileReader reader(path);
    return kavri::testing::readChannels(reader, reader.frameCount());
}

// Largest absolute sample from index `from` on; 0 when nothing is left to look at, so silence and
// an empty channel give the same answer.
double peak(const std::vector<float>& x, std::size_t from = 0) {
    double p = 0;
    for (std::size_t i = from; i < x.size(); ++i) p = std::max(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

// The second argument is a length, not an end: seconds(0.5, 1) covers 0.5 to 1.5.
av::MediaTimeRange seconds(double start, double duration) { return av::MediaTimeRange::fromSeconds(start, duration); }

// Counts finished renders by their extension. The error code keeps a cache folder that does not
// exist from throwing; it simply counts as 0 files.
std::size_t cacheFiles(const std::filesystem::path& folder) {
    std::size_t n = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.path().extension() == ".caf") ++n;
    return n;
}

TEST(AudioEffectsCache, RendersTheEffectsOfAnIntervalOnceAndLeasesTheFile) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav", 96000);
    auto cache = AudioEffectsCache::make(folder.file("cache"));

    struct Case {
        const char* name;
        ClipAudioSettings settings;
        double expectLeftPeak, expectRightPeak;
    };
    ClipAudioSettings panRight;
    panRight.pan = 1;
    ClipAudioSettings quieter;
    // 10^(-6.0206 / 20) is 0.5, so the tone's peak of 0.5 comes out as 0.25 on both sides.
    quieter.outputGain = -6.020599913279624;  // half
    ClipAudioSettings mono;
    mono.stereoWidth = 0;
    // Keeps the full pan on purpose: with the effects switched off it must have no influence, so
    // both channels stay at 0.5.
    ClipAudioSettings off = panRight;
    off.isEnabled = false;
    for (const Case& c : {Case{"balance fully right silences the left", panRight, 0, 0.5},
                          Case{"output gain", quieter, 0.25, 0.25},
                          Case{"switched off copies the interval", off, 0.5, 0.5}}) {
        SCOPED_TRACE(c.name);
        // The interval starts half a second into a two-second tone, so a render that ignored the
        // start or ran on to the end of the source would show up in the frame count or the key.
        const auto lease = cache->lease(tone, seconds(0.5, 1), c.settings, 1, true, std::nullopt);
        ASSERT_TRUE(lease);
        EXPECT_EQ(std::filesystem::path(lease->path()).parent_path(), std::filesystem::path(folder.file("cache")));
        const auto channels = channelsOf(lease->path());
        // An ASSERT, because the peaks below mean nothing if the length is wrong.
        ASSERT_EQ(channels.at(0).size(), 48000u) << "exactly the interval's frames";
        EXPECT_NEAR(peak(channels[0]), c.expectLeftPeak, 0.01);
        EXPECT_NEAR(peak(channels[1]), c.expectRightPeak, 0.01);
        // An identical request has to lead to the same file. The file count at the end of the test
        // confirms that these repeats rendered nothing new.
        EXPECT_EQ(cache->lease(tone, seconds(0.5, 1), c.settings, 1, true, std::nullopt)->path(), lease->path())
            << "found again by its key";
    }
    // Width 0 gives both channels the mean of the two tones.
    const auto channels = channelsOf(cache->lease(tone, seconds(0, 1), mono, 1, true, std::nullopt)->path());
    // Compares every 997th frame, 49 of them across the second, instead of all 48000. The two
    // source tones differ, so equal channels can only come from the mixing.
    for (std::size_t i = 0; i < 48000; i += 997) EXPECT_NEAR(channels[0][i], channels[1][i], 1e-6);
    // Three cases plus the mono request make four keys; the repeated leases add none.
    EXPECT_EQ(cacheFiles(folder.file("cache")), 4u);
    EXPECT_EQ(cache->inFlightCount(), 0u);
}

TEST(AudioEffectsCache, ReverbVoiceAndSpeedRunInOneRenderOfTheAskedLength) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav", 96000);
    auto cache = AudioEffectsCache::make(folder.file("cache"));
    // Turns on several stages at once, so that one request has to pass through reverb, equalizer,
    // voice enhancement and the speed change.
    ClipAudioSettings all;
    all.reverbMix = 40;
    all.reverbPreset = AudioReverbPreset::hall;
    all.midGain = 6;
    all.voiceEnhancement = VoiceEnhancementSettings{};
    // The last argument asks for an exact number of output frames: 2 s at rate 2 last 1 s, which
    // is 48000 frames at 48 kHz.
    const auto lease = cache->lease(tone, seconds(0, 2), all, 2, true, 48000);
    const auto channels = channelsOf(lease->path());
    EXPECT_EQ(channels.at(0).size(), 48000u) << "two seconds at twice the speed";
    EXPECT_GT(peak(channels[0]), 0.01) << "sound remains";
    EXPECT_FALSE(std::filesystem::exists(folder.file("cache") + "/working-")) << "no working folder is left";
    // rfind with position 0 matches only at the start of a name, so this catches a leftover
    // working folder whatever follows the prefix.
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("cache")))
        EXPECT_NE(entry.path().filename().string().rfind("working-", 0), 0u) << entry.path();
}

TEST(AudioEffectsCache, RefusesRangesRatesAndSourcesItCannotRender) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav");
    auto cache = AudioEffectsCache::make(folder.file("cache"));
    ClipAudioSettings loud;
    loud.outputGain = 13;
    std::filesystem::create_directories(folder.file("a-folder"));
    const std::string empty = folder.file("empty.wav");
    // Opening for writing and closing at once leaves a file that exists but holds no bytes, which
    // is a different case from a missing path.
    std::fclose(std::fopen(empty.c_str(), "w"));
    struct Case {
        const char* name;
        std::function<void()> request;
        std::string message;
    };
    const ClipAudioSettings plain;
    // The limits are probed just past their edge. 7200.001 s is a hair over two hours of source.
    // 720.1 s is well within that, but at rate 0.1 it would play for 7201 s, so the request fails
    // on its rate and not on its range.
    for (const Case& c : std::vector<Case>{
             {"invalid settings", [&] { cache->lease(tone, seconds(0, 1), loud, 1, true, std::nullopt); }, kAudioEffectValuesMessage},
             {"negative start", [&] { cache->lease(tone, seconds(-1, 1), plain, 1, true, std::nullopt); }, kAudioEffectsRangeMessage},
             {"zero length", [&] { cache->lease(tone, seconds(0, 0), plain, 1, true, std::nullopt); }, kAudioEffectsRangeMessage},
             {"over two hours", [&] { cache->lease(tone, seconds(0, 7200.001), plain, 1, true, std::nullopt); }, kAudioEffectsRangeMessage},
             {"slower than a tenth", [&] { cache->lease(tone, seconds(0, 1), plain, 0.09, true, std::nullopt); }, kAudioEffectsRateMessage},
             {"output over two hours", [&] { cache->lease(tone, seconds(0, 720.1), plain, 0.1, true, std::nullopt); }, kAudioEffectsRateMessage},
             {"a folder", [&] { cache->lease(folder.file("a-folder"), seconds(0, 1), plain, 1, true, std::nullopt); }, kAudioSourceMissingMessage},
             {"an empty file", [&] { cache->lease(empty, seconds(0, 1), plain, 1, true, std::nullopt); }, kAudioSourceMissingMessage},
         }) {
        // Names the failing row in the output, since all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing::studioErrorText(c.request), c.message);
    }
    dispatch::CancellationSource cancel;
    // Cancelled before the request is made, so the call has to notice the token itself; the
    // request is otherwise valid.
    cancel.cancel();
    EXPECT_THROW(cache->lease(tone, seconds(0, 1), plain, 2, true, std::nullopt, cancel.token()), dispatch::Cancelled);
    // Neither the refusals nor the cancelled request may leave a rendered file behind.
    EXPECT_EQ(cacheFiles(folder.file("cache")), 0u);
}

TEST(AudioEffectsCache, KeysChangeWithEveryInputAndEstimatesFollowTheStages) {
    const ClipAudioSettings base;
    const std::string key = AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, true, 48000, base);
    // The version prefix and the source's identity lead the key; a change to either makes older
    // entries unreachable.
    EXPECT_EQ(key.rfind("AudioFX-v6|id|", 0), 0u);
    EXPECT_EQ(key.find("voiceEnhancement"), std::string::npos) << "an absent voice enhancement is left out";
    EXPECT_EQ(key, AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, true, 48000, base)) << "equal requests, equal keys";
    ClipAudioSettings voice = base;
    // Default voice settings are still different from no voice settings: the optional's presence
    // alone has to alter the key.
    voice.voiceEnhancement = VoiceEnhancementSettings{};
    ClipAudioSettings lowCorner = base;
    lowCorner.lowFrequency = 121;
    // Each entry differs from the base request in exactly one input: source, interval, rate, the
    // flag, output frames, voice enhancement, corner frequency. An input missing from the key
    // would let one request receive another's sound.
    for (const std::string& other : {AudioEffectsCache::cacheKey("id2", seconds(0, 1), 1, true, 48000, base),
                                     AudioEffectsCache::cacheKey("id", seconds(0.5, 1), 1, true, 48000, base),
                                     AudioEffectsCache::cacheKey("id", seconds(0, 1), 2, true, 48000, base),
                                     AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, false, 48000, base),
                                     AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, true, 48001, base),
                                     AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, true, 48000, voice),
                                     AudioEffectsCache::cacheKey("id", seconds(0, 1), 1, true, 48000, lowCorner)})
        EXPECT_NE(other, key);

    ClipAudioSettings reverb;
    reverb.reverbMix = 20;
    // 60 s at 48 kHz are 2,880,000 frames, and at 8 bytes a frame 23,040,000 bytes. The total is
    // that amount twice, once for the interval and once for the reverb, plus a fixed 134,217,728.
    EXPECT_EQ(AudioEffectsCache::requiredBytes(60, reverb, false, 2'880'000), 180'297'728);
    // The flag adds the output as a further stage: 1,440,000 frames at 8 bytes are 11,520,000
    // bytes on top of the total above.
    EXPECT_EQ(AudioEffectsCache::requiredBytes(60, reverb, true, 1'440'000), 191'817'728);
    // The mix stays at 20, yet a disabled setting must not be charged for a reverb stage, so only
    // the interval and the fixed part remain.
    reverb.isEnabled = false;
    EXPECT_EQ(AudioEffectsCache::requiredBytes(60, reverb, false, 2'880'000), 23'040'000 + 134'217'728);
}

TEST(AudioEffectsCache, SimultaneousRequestsShareOneRenderAndATouchedSourceRendersAnew) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav", 96000);
    auto cache = AudioEffectsCache::make(folder.file("cache"));
    ClipAudioSettings settings;
    settings.lowGain = 4;
    // Nothing fixes the order of the two threads. Whether the second joins a running render or
    // finds the finished file, the outcome must be one path and one file.
    auto first = std::async(std::launch::async, [&] { return cache->lease(tone, seconds(0, 2), settings, 1, true, std::nullopt); });
    auto second = std::async(std::launch::async, [&] { return cache->lease(tone, seconds(0, 2), settings, 1, true, std::nullopt); });
    const auto a = first.get(), b = second.get();
    EXPECT_EQ(a->path(), b->path());
    EXPECT_EQ(cacheFiles(folder.file("cache")), 1u) << "one render";

    // Only the modification time moves; the samples stay the same. The key therefore has to take
    // in the time, not just the path.
    std::filesystem::last_write_time(tone, std::filesystem::last_write_time(tone) + std::chrono::seconds(5));
    const auto again = cache->lease(tone, seconds(0, 2), settings, 1, true, std::nullopt);
    EXPECT_NE(again->path(), a->path()) << "a modified source is another key";
}

// Holds the process's render gate so that renders wait at their start while a test arranges
// its waiters; released at the end of the scope at the latest.
struct HeldRenderGate {
    // Declared before the ticket because members are initialized in declaration order and the
    // ticket is acquired through this reference.
    AudioEffectsRenderGate& gate = AudioEffectsRenderGate::shared();
    Uuid ticket = gate.acquire({});
    bool held = true;
    // The flag makes a second call harmless, so a test can release early and the destructor can
    // still run.
    void release() {
        if (held) gate.release(ticket);
        held = false;
    }
    // Counts the renders queued behind this holder; the holder itself is not included. Requests
    // that join a render already queued do not raise the number.
    void waitForRenders(std::size_t count) const {
        while (gate.waitingCount() < count) std::this_thread::yield();
    }
    ~HeldRenderGate() { release(); }
};

TEST(AudioEffectsCache, WaitersShareOneRenderAndLeavingWithdrawsOnlyTheirInterest) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav", 96000);
    auto cache = AudioEffectsCache::make(folder.file("cache"));
    ClipAudioSettings settings;
    settings.lowGain = 3;
    const auto request = [&](const dispatch::CancellationToken& token) {
        // The token is copied into the task because the parameter may refer to a temporary that is
        // gone before the thread runs. The settings are captured by reference, so they may change
        // only once earlier requests have finished.
        return std::async(std::launch::async, [&, token] { return cache->lease(tone, seconds(0, 1), settings, 1, true, std::nullopt, token); });
    };

    {
        SCOPED_TRACE("two waiters, one render, the same lease");
        HeldRenderGate held;
        auto a = request({});
        // The first render must be parked at the gate before the second request starts; otherwise
        // the second could be the one that begins the render.
        held.waitForRenders(1);
        auto b = request({});
        while (cache->waitingRequestCount() != 2) std::this_thread::yield();  // b joined a's render
        // Has to come before get(): the render cannot start while this test holds the gate, so
        // waiting first would block for good.
        held.release();
        const auto first = a.get(), second = b.get();
        // Compares the lease objects themselves, which is stricter than comparing their paths.
        EXPECT_EQ(first.get(), second.get());
        EXPECT_EQ(cacheFiles(folder.file("cache")), 1u);
        EXPECT_EQ(cache->inFlightCount(), 0u);
    }
    settings.lowGain = 4;  // a key not rendered yet
    {
        SCOPED_TRACE("one of two waiters leaves: the render goes on for the other");
        HeldRenderGate held;
        dispatch::CancellationSource leaving;
        auto a = request(leaving.token());
        held.waitForRenders(1);
        auto b = request({});
        while (cache->waitingRequestCount() != 2) std::this_thread::yield();  // b joined the render
        // The first requester leaves, the one that started the render, which shows that the render
        // does not belong to whoever asked first.
        leaving.cancel();
        held.release();
        EXPECT_THROW(a.get(), dispatch::Cancelled);
        EXPECT_TRUE(b.get());
        EXPECT_EQ(cacheFiles(folder.file("cache")), 2u);
    }
    settings.lowGain = 5;
    {
        SCOPED_TRACE("the only waiter leaves: the render is cancelled and leaves no file");
        HeldRenderGate held;
        dispatch::CancellationSource leaving;
        auto a = request(leaving.token());
        held.waitForRenders(1);
        leaving.cancel();
        // Checked while the gate is still held: a cancelled waiter must return without waiting for
        // its turn.
        EXPECT_THROW(a.get(), dispatch::Cancelled);
        EXPECT_EQ(cache->inFlightCount(), 0u);
        held.release();
        // Still the two files of the earlier blocks; the withdrawn render added none.
        EXPECT_EQ(cacheFiles(folder.file("cache")), 2u);
        EXPECT_TRUE(cache->lease(tone, seconds(0, 1), settings, 1, true, std::nullopt)) << "the next request renders afresh";
    }
}

TEST(AudioEffectsCache, PassesTheCauseOfAFailedRenderOnInTheUsersWords) {
    testing::TempFolder folder;
    const std::string tone = writeTone(folder, "tone.wav", 48000);
    const MediaAsset silentMovie = testing::writeMovieAsset(folder, "silent.mp4", 32, 16, 30, /*withSound=*/false);
    ClipAudioSettings settings;
    settings.highGain = -3;
    ProcessedSoundRequest base;
    // The base leaves the source path unset; each case below copies it and fills in its own
    // source.
    base.sourceRange = seconds(0, 0.5);
    base.settings = settings;
    base.rate = 1;
    base.clipName = "대화";

    auto cache = AudioEffectsCache::make(folder.file("cache"));
    ProcessedSoundRequest noSound = base;
    noSound.sourcePath = silentMovie.path;
    EXPECT_EQ(testing::studioErrorText([&] { cache->renderedSoundLease(noSound, {}); }), kAudioNoTrackMessage);

    ProcessedSoundRequest changing = base;
    changing.sourcePath = tone;
    {
        // With the gate held, the request has already taken stock of the source when the file is
        // touched, so the change falls between the request and its render.
        HeldRenderGate held;
        auto pending = std::async(std::launch::async, [&] { return cache->renderedSoundLease(changing, {}); });
        held.waitForRenders(1);
        std::filesystem::last_write_time(tone, std::filesystem::last_write_time(tone) + std::chrono::seconds(5));
        held.release();
        EXPECT_EQ(testing::studioErrorText([&] { pending.get(); }), kSourceChangedMessage);
    }

    // A cache folder that cannot be made: the file system's cause, not a speed-change message.
    std::ofstream(folder.file("not-a-folder")) << "x";
    // The parent is a regular file, so no folder can be created beneath it. Making the cache
    // object is expected to succeed; the failure belongs to the request.
    auto blocked = AudioEffectsCache::make(std::filesystem::path(folder.file("not-a-folder")) / "cache");
    ProcessedSoundRequest plain = base;
    plain.sourcePath = tone;
    const std::string message = testing::studioErrorText([&] { blocked->renderedSoundLease(plain, {}); });
    // The Korean word means playback speed. It must be absent, because this request fails on its
    // folder and runs at rate 1.
    EXPECT_EQ(message.find("배속"), std::string::npos) << message;
    EXPECT_FALSE(message.empty());
}

TEST(AudioEffectsCache, ATimelineWithEffectsAndSpeedPreparesWithTheRenderedSound) {
    testing::TempFolder folder;
    const MediaAsset movie = testing::writeMovieAsset(folder, "m.mp4", 32, 16, 150, /*withSound=*/true);
    StudioProject project;
    project.workspace = Workspace::video;
    project.canvasWidth = 32;
    project.canvasHeight = 16;
    project.assets = {movie};
    TimelineClip clip = testing::timelineClip(movie.id, 0, 0, 2);
    clip.name = "fast";
    clip.sourceIn = 1;
    // Two timeline seconds at rate 2 consume the source from 1 s to 5 s, yet the rendered sound
    // must last 2 s, or 96,000 frames.
    clip.playbackRate = 2;
    clip.audioEffects = ClipAudioSettings{};
    clip.audioEffects->highGain = -6;
    project.clips = {clip};

    auto cache = AudioEffectsCache::make(folder.file("cache"));
    // The prepared timeline carries the leases of the files it plays, so their number shows how
    // many sounds were rendered for it.
    const PreparedTimeline prepared = prepare(project, {}, cache);
    ASSERT_EQ(prepared.audioCacheLeases.size(), 1u);
    av::AudioFileReader rendered(prepared.audioCacheLeases[0]->path());
    EXPECT_EQ(rendered.frameCount(), 96'000) << "four source seconds played in two";

    project.clips.mutableAt(0).name = "gone";
    // The clip and its effects stay in place, but the source they point to no longer exists.
    project.assets.mutableAt(0).path = folder.file("missing.mp4");
    EXPECT_FALSE(testing::studioErrorText([&] { prepare(project, {}, cache); }).empty()) << "a Korean message, never a library's";
}

TEST(AudioEffectsRenderGate, ServesRendersOneAtATimeInArrivalOrderAndLetsCancelledWaitersGo) {
    AudioEffectsRenderGate& gate = AudioEffectsRenderGate::shared();
    const Uuid first = gate.acquire({});
    dispatch::CancellationSource cancelSecond;
    auto second = std::async(std::launch::async, [&] { return gate.acquire(cancelSecond.token()); });
    while (gate.waitingCount() < 1) std::this_thread::yield();
    // Started only after the second is seen waiting, so the arrival order is fixed and not left to
    // the scheduler.
    auto third = std::async(std::launch::async, [&] { return gate.acquire({}); });
    while (gate.waitingCount() < 2) std::this_thread::yield();

    cancelSecond.cancel();
    EXPECT_THROW(second.get(), dispatch::Cancelled);
    EXPECT_EQ(gate.active(), first) << "a waiter leaving does not take the gate";
    gate.release(Uuid::random());
    EXPECT_EQ(gate.active(), first) << "a ticket that does not hold the gate changes nothing";
    gate.release(first);
    // With the second gone, the release must hand the gate to the third; otherwise this get()
    // would not return.
    const Uuid thirdTicket = third.get();
    EXPECT_EQ(gate.active(), thirdTicket);
    gate.release(thirdTicket);
    // The repeated release finds the ticket no longer active and must leave the gate free.
    gate.release(thirdTicket);
    EXPECT_FALSE(gate.active());
}

struct CountingLease final : ProcessedSoundLease {
    std::string file;
    int* released;
    CountingLease(std::string f, int* r) : file(std::move(f)), released(r) {}
    // Counts destructions, which shows when the last owner let go. The counter is borrowed, so it
    // has to outlive every lease.
    ~CountingLease() override { ++*released; }
    const std::string& path() const override { return file; }
};

TEST(AudioEffectsCachePlaybackRetention, KeepsOneLeasePerFileForAsLongAsTheItemLives) {
    int released = 0;
    auto item = std::make_unique<av::PlayerItem>(std::make_shared<av::Composition>());
    auto a = std::make_shared<CountingLease>("/c/a.caf", &released);
    auto b = std::make_shared<CountingLease>("/c/b.caf", &released);
    AudioEffectsCachePlaybackRetention::attach({}, *item);
    EXPECT_TRUE(AudioEffectsCachePlaybackRetention::attached(*item).empty());
    AudioEffectsCachePlaybackRetention::attach({a, b}, *item);
    // Dropping the test's own references leaves the item as the only owner, so a lease it failed
    // to hold would be counted at once.
    a.reset();
    b.reset();
    AudioEffectsCachePlaybackRetention::attach({}, *item);
    EXPECT_EQ(AudioEffectsCachePlaybackRetention::attached(*item).size(), 2u) << "an empty list keeps what is held";
    EXPECT_EQ(released, 0);

    auto newerA = std::make_shared<CountingLease>("/c/a.caf", &released);
    auto newestA = std::make_shared<CountingLease>("/c/a.caf", &released);
    // Both new leases share the path of the first one; the last in the list is the one to be kept,
    // and the lease for the other path is untouched.
    AudioEffectsCachePlaybackRetention::attach({newerA, newestA}, *item);
    newerA.reset();
    EXPECT_EQ(released, 2) << "the old lease of the path and the earlier of the two new ones";
    {
        // Scoped because this copy shares ownership; if it lived on, the final count would come up
        // short.
        const auto held = AudioEffectsCachePlaybackRetention::attached(*item);
        ASSERT_EQ(held.size(), 2u);
        EXPECT_TRUE(held[0] == newestA || held[1] == newestA);
    }
    newestA.reset();
    item.reset();
    // Two were released by the replacement; the newest lease and the one for the other path make
    // four.
    EXPECT_EQ(released, 4) << "the item's end releases everything it held";
}

}  // namespace
}  // namespace kavri::videoengine
