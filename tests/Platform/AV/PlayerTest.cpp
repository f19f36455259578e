/*
 * Plays short movies whose frames carry a readable index, so that a test can tell exactly which
 * frame reached the screen. The fixture builds a composition of two clips, and the player sends
 * its frames through a compositor that logs each request to a sink that keeps what it is shown.
 * Time moves only when a test advances the manual clock, and callbacks run when the test drains
 * the main queue. Tests therefore follow one order: set the item, seek or play, wait until
 * something waits on the clock, advance it, then wait for a frame or drain until a callback has
 * come.
 */
#include "Platform/AV/Player.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaRemux.hpp"
#include "support/ScopedMainQueue.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

using namespace kavri::av;
using kavri::testing::readIndex;

namespace {

// Rounds to sixty-thousandths of a second, so a thirtieth is 2000 ticks and equals MediaTime(1,
// 30) exactly. That lets tests compare times with EXPECT_EQ.
MediaTime secs(double s) { return MediaTime::fromSeconds(s); }
// How far ahead of the frame times a test that steps the clock frame by frame keeps it.
constexpr double kAhead = 1e-4;
// Wall seconds a test waits for the player's hand-off before it fails instead of hanging.
constexpr double kWaitLimit = 30.0;

// What the compositor was asked for, in order. Frames from `holdFrom` on are composed only once
// `released`: a frame that costs as long as the test wants.
struct CompositorLog {
    std::mutex mutex;
    std::condition_variable changed;
    // The instruction's address shows which video composition a request came from; tests compare
    // it and do not read through it.
    std::vector<std::pair<MediaTime, const VideoCompositionInstruction*>> requests;
    std::optional<MediaTime> holdFrom;
    // Goes from false to true and is not set back: after release() frames at or past `holdFrom`
    // pass without waiting. A test that wants to hold frames again needs a new log.
    bool released = false;

    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

    template <class Pred>
    bool waitUntil(Pred done) {
        // The predicate runs with the mutex held and gets the requests as its argument, so it must
        // not lock the log itself. The result is false when the time limit passes first.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(kavri::dispatch::ManualMainQueue::kHandOffLimit),
                                [&] { return done(requests); });
    }
};

// Lets held frames through before the player that waits for them goes, however a test ends.
struct ReleasedAtTheEnd {
    // Declare it after the player. Locals are destroyed in reverse order, so the release then
    // comes before the player's destructor, which could otherwise wait for a frame that nobody
    // lets through.
    CompositorLog& log;
    ~ReleasedAtTheEnd() { log.release(); }
};

// Passes the first required track through, as the pass-through compositor does, and logs.
class RecordingCompositor final : public SerialVideoCompositor {
public:
    explicit RecordingCompositor(std::shared_ptr<CompositorLog> log) : log_(std::move(log)) {}
    // Cancelled here and not left to the base class, because by the time a base destructor runs
    // log_ is gone and compose() is no longer this class's.
    ~RecordingCompositor() override { cancelAllPendingVideoCompositionRequests(); }

protected:
    PixelBuffer compose(const VideoCompositionRequest& request, const kavri::dispatch::CancellationToken&) override {
        {
            // The request is logged before any wait, so a test can see that a frame was asked for
            // while it is still held. Waiting on the condition variable gives up the mutex, which
            // release() and the tests need, and the block ends before the frame itself is fetched.
            std::unique_lock lock(log_->mutex);
            log_->requests.emplace_back(request.compositionTime(), &request.videoCompositionInstruction());
            log_->changed.notify_all();
            if (log_->holdFrom && request.compositionTime() >= *log_->holdFrom)
                log_->changed.wait(lock, [&] { return log_->released; });
        }
        // The order of the IDs decides: a track without a frame at this time is passed over for
        // the next. With {2, 1} at 0.5 s, track 2 has nothing yet and track 1 is shown.
        for (TrackID id : request.videoCompositionInstruction().requiredSourceTrackIDs())
            if (std::optional<PixelBuffer> frame = request.sourceFrameByTrackID(id)) return *frame;
        // Reached when none of the required tracks has a frame, so that the request still gets a
        // picture.
        return request.renderContext().newPixelBuffer();
    }

private:
    std::shared_ptr<CompositorLog> log_;
};

// Keeps every presented frame from the sink's creation on, those of seeks included, so tests that
// count frames must allow for what a seek has put there.
struct RecordingSink final : FrameSink {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PresentedFrame> frames;

    void present(const PresentedFrame& frame) override {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
        changed.notify_all();
    }
    // Copies the times under the lock, so the caller can go through them while more frames arrive.
    std::vector<MediaTime> times() {
        std::lock_guard lock(mutex);
        std::vector<MediaTime> t;
        for (const PresentedFrame& f : frames) t.push_back(f.time);
        return t;
    }
    // Waits (within the hand-off limit) until a frame showing `index` is presented.
    bool waitForIndex(std::int64_t index) {
        // All frames kept so far are searched, not just new ones: an index that was shown earlier
        // satisfies the wait at once. Tests that step the clock therefore wait for an index that
        // has not been on screen yet.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::duration<double>(kWaitLimit), [&] {
            return std::any_of(frames.begin(), frames.end(), [&](const PresentedFrame& f) { return readIndex(f.buffer) == index; });
        });
    }
    std::int64_t newestIndex() {
        std::lock_guard lock(mutex);
        // -1 stands for no frame at all; the movies' own indices start at 0.
        return frames.empty() ? -1 : readIndex(frames.back().buffer);
    }
};

// A null output that tells when it was stopped: a held clock.
class WatchedOutput final : public SoundOutput {
public:
    explicit WatchedOutput(std::shared_ptr<PlaybackClock> clock) : inner_(std::move(clock)) {}
    void start(SoundPull pull) override { inner_.start(std::move(pull)); }
    void stop() override {
        // The inner output is stopped before the count goes up, so a test woken by the count finds
        // it already stopped.
        inner_.stop();
        std::lock_guard lock(mutex_);
        ++stops_;
        changed_.notify_all();
    }
    std::int64_t playedFrames() override { return inner_.playedFrames(); }
    PlaybackClock& clock() override { return inner_.clock(); }
    bool isRealTime() const override { return false; }
    int stops() {
        std::lock_guard lock(mutex_);
        return stops_;
    }
    // The count is a total since the output was made. Take stops() first and wait for one more, as
    // starting and seeking may have stopped the output before.
    bool waitForStops(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(kWaitLimit),
                                 [&] { return stops_ >= count; });
    }

private:
    NullSoundOutput inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int stops_ = 0;
};

// Two short index movies with sound: A shows 0..29, B shows 100..129, both at 30 frames per second.
class PlayerTest : public ::testing::Test {
protected:
    // The two movies are encoded once for the whole suite, as each test only reads them. A test
    // that needs to change a file writes one under a name of its own in the same folder.
    static void SetUpTestSuite() {
        folder_ = new kavri::testing::TempFolder;
        pathA_ = folder_->file("a.mp4");
        pathB_ = folder_->file("b.mp4");
        writeMovie(pathA_, 0);
        writeMovie(pathB_, 100);
    }
    static void TearDownTestSuite() { delete folder_; }

    // Writes one second of 30 frames, where frame i shows firstIndex + i. Keyframes come at most
    // half a second apart, so most seek times fall between keyframes and the player has to decode
    // up to the frame it wants.
    static void writeMovie(const std::string& path, int firstIndex) {
        MovieWriterSettings s;
        s.width = 64;
        s.height = 48;
        s.frameDuration = MediaTime(1, 30);
        s.quality = 12;
        s.maxKeyFrameIntervalSeconds = 0.5;
        s.audio = AudioWriterSettings{};
        MovieSource source;
        source.frameCount = 30;
        source.frameAt = [=](std::int64_t i) { return kavri::testing::indexFrame(firstIndex + i, 64, 48); };
        source.samplesAt = [](std::int64_t first, std::int64_t count) { return kavri::testing::tone(first, count, 2, 48000); };
        // The namespace has to be spelled out, since this method's own name hides the function it
        // calls.
        kavri::av::writeMovie(path, s, source);
    }

    // Track 1 shows A over [0, 1); track 2 shows B from 0.25 s over [1, 1.75); their sounds follow them.
    std::shared_ptr<PlayerItem> makeItem() {
        // The video tracks are added first because the instructions below name them as 1 and 2.
        // The sound tracks' IDs are read from the tracks themselves. The item lasts 1.75 s, which
        // is 52.5 frame times, so it has the 53 frames 0 to 52.
        auto c = std::make_shared<Composition>();
        c->addMutableTrack(MediaType::video)->insertTimeRange(MediaTimeRange::fromSeconds(0, 1), kavri::testing::sourceTrack(pathA_, MediaType::video), secs(0));
        c->addMutableTrack(MediaType::video)->insertTimeRange(MediaTimeRange::fromSeconds(0.25, 0.75), kavri::testing::sourceTrack(pathB_, MediaType::video), secs(1));
        CompositionTrack* soundA = c->addMutableTrack(MediaType::audio);
        soundA->insertTimeRange(MediaTimeRange::fromSeconds(0, 1), kavri::testing::sourceTrack(pathA_, MediaType::audio), secs(0));
        CompositionTrack* soundB = c->addMutableTrack(MediaType::audio);
        soundB->insertTimeRange(MediaTimeRange::fromSeconds(0.25, 0.75), kavri::testing::sourceTrack(pathB_, MediaType::audio), secs(1));
        // Different volumes for the two sounds, a fade for A and half volume for B, make a mix
        // that mixes up the tracks or ignores the parameters differ from the reference.
        mix_ = AudioMix{};
        mix_.inputParameters.emplace_back(soundA->trackID());
        mix_.inputParameters.back().setVolumeRamp(1, 0, MediaTimeRange::fromSeconds(0, 1));
        mix_.inputParameters.emplace_back(soundB->trackID());
        mix_.inputParameters.back().setVolume(0.5f, secs(0));
        // Kept along with mix_ so that a test can mix the same sound by itself and compare.
        composition_ = c;
        return std::make_shared<PlayerItem>(c, videoComposition({{0, 1, {1}}, {1, 1.75, {2}}}), mix_);
    }

    // Seconds from start up to but not including end, with the tracks to show in order of
    // preference.
    struct Span { double start; double end; std::vector<TrackID> tracks; };
    VideoComposition videoComposition(const std::vector<Span>& spans) {
        VideoComposition v;
        v.renderWidth = 64;
        v.renderHeight = 48;
        v.frameDuration = MediaTime(1, 30);
        for (const Span& s : spans)
            v.instructions.push_back(std::make_shared<TrackListInstruction>(MediaTimeRange::fromStartEnd(secs(s.start), secs(s.end)), s.tracks));
        // The factory captures a copy of the pointer and not the fixture, so a compositor keeps
        // writing to the log that was current when its composition was made. A test that replaces
        // log_ must do so before makeItem().
        auto log = log_;
        v.customVideoCompositorClass = VideoCompositorClass{"recording", [log] { return std::make_shared<RecordingCompositor>(log); }};
        return v;
    }

    // The index the composition shows at a time.
    static std::int64_t expectedIndex(double t) {
        // B starts a quarter of a second into its clip, which is 7.5 frames, so the cut at 1.0
        // shows 107; 1.5 gives 22.5 and shows 122, and the last frame time, 52/30, gives 29.5 and
        // shows 129. The 1e-9 keeps a product that lands just under a whole number from losing a
        // frame.
        if (t >= 1.75) t = 52.0 / 30;  // the end shows the last frame
        if (t < 1) return static_cast<std::int64_t>(std::floor(t * 30 + 1e-9));
        return 100 + static_cast<std::int64_t>(std::floor((t - 1 + 0.25) * 30 + 1e-9));
    }

    // Runs main-queue work until done() holds.
    template <class Pred>
    void drainUntil(Pred done) {
        // Callbacks run on this thread and only here, so a test that simply blocked for one would
        // never see it. Work already queued is run first, then the loop sleeps until more is
        // handed over. A failed ASSERT leaves only this helper; the calling test goes on.
        queue_->runUntilIdle();
        while (!done()) {
            ASSERT_TRUE(queue_->waitForWork()) << "the player never answered";
            queue_->runUntilIdle();
        }
    }

    void seekAndWait(Player& player, double t) {
        bool done = false, finished = false;
        // `finished` is false when the seek was superseded, cancelled or failed. Callers of this
        // helper count on the frame being on screen once it returns.
        player.seek(secs(t), MediaTime::zero(), MediaTime::zero(), [&](bool f) { done = true, finished = f; });
        drainUntil([&] { return done; });
        EXPECT_TRUE(finished);
    }

    static kavri::testing::TempFolder* folder_;
    static std::string pathA_, pathB_;
    // Members are destroyed after the test body's locals, so the queue, clock, sink and log
    // outlive the player that uses them.
    kavri::test::ScopedMainQueue queue_;
    std::shared_ptr<ManualPlaybackClock> clock_ = std::make_shared<ManualPlaybackClock>();
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::shared_ptr<CompositorLog> log_ = std::make_shared<CompositorLog>();
    std::shared_ptr<const Composition> composition_;
    AudioMix mix_;
    // Each call makes a new output, but on the one clock_ that the test advances.
    PlayerOptions options() { return PlayerOptions{std::make_shared<NullSoundOutput>(clock_), sink_}; }
};

kavri::testing::TempFolder* PlayerTest::folder_ = nullptr;
std::string PlayerTest::pathA_;
std::string PlayerTest::pathB_;

}  // namespace

TEST_F(PlayerTest, ShowsTheExactFrameForEachSeekTime) {
    Player player(options());
    auto item = makeItem();
    player.replaceCurrentItem(item);
    // Covers the first and last frames of both clips, the cut itself, jumps back over the cut, a
    // time inside a frame (0.21 shows frame 6), the exact end and a time far beyond it.
    for (double t : {0.5, 0.0, 0.99, 1.0, 1.5, 0.21, 1.74, 1.75, 9.0}) {
        SCOPED_TRACE(t);
        seekAndWait(player, t);
        const std::optional<PresentedFrame> frame = player.newestPresentedFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(readIndex(frame->buffer), expectedIndex(t));
        // The playhead keeps the time asked for and not the start of the frame shown; beyond the
        // end it stops at 1.75.
        EXPECT_EQ(player.currentTime(), secs(std::min(t, 1.75)));
        EXPECT_EQ(sink_->frames.back().time, frame->time);
    }
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(PlayerTest, PlaysEveryFrameThroughTheCompositorInOrderWithTheMixedSound) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    seekAndWait(player, 0);
    std::vector<float> tapped;
    MediaTime tapStart = MediaTime::invalid();
    // n counts sample frames of two channels, hence 2 * n floats. Only the first call's time is
    // kept, to check that the sound starts at zero.
    player.setAudioTap([&](const float* s, std::int64_t n, MediaTime time) {
        if (!tapStart.isValid()) tapStart = time;
        tapped.insert(tapped.end(), s, s + 2 * n);
    });
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    {
        // Drops the seek's own request, so that the log holds just what playing asked for.
        std::lock_guard lock(log_->mutex);
        log_->requests.clear();
    }
    player.play();
    // play() returns before playback has settled on the clock. Advancing only once something waits
    // on it makes the steps below count from the start position.
    ASSERT_TRUE(clock_->waitForWaiters());
    // The clock moves a frame at a time once the frame before is on screen: every frame is in time.
    // It runs a little ahead of the frame times, so that sums of a 30th of a second reach them.
    clock_->advance(kAhead);
    // From k = 29 to k = 30 the index goes from 29 to 107. No index comes twice in this run, so
    // each wait can only be met by the new frame.
    for (int k = 1; k < 53; ++k) {
        clock_->advance(1.0 / 30);
        ASSERT_TRUE(sink_->waitForIndex(expectedIndex(k / 30.0))) << k;
    }
    // The last step stood at frame 52, short of the end at 1.75; this carries the clock past it.
    clock_->advance(1.0);
    drainUntil([&] { return ended; });

    std::vector<MediaTime> expected;
    for (int k = 1; k < 53; ++k) expected.push_back(MediaTime(k, 30));  // frame 0 was on screen already
    std::vector<MediaTime> composed;
    {
        std::lock_guard lock(log_->mutex);
        for (const auto& [time, instruction] : log_->requests) composed.push_back(time);
    }
    EXPECT_EQ(composed, expected);
    const std::vector<MediaTime> shown = sink_->times();
    // The sink also holds the seek's frame, so only the last 52 are compared.
    EXPECT_EQ(std::vector<MediaTime>(shown.end() - 52, shown.end()), expected);
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(player.currentTime(), secs(1.75));

    // The output heard the mix of both tracks with their volumes, from the start.
    EXPECT_EQ(tapStart, MediaTime::zero());
    AudioMixer mixer(composition_, mix_);
    // 84000 sample frames are 1.75 s at 48 kHz. The tap may have heard more than that, but not
    // less.
    const std::vector<float> reference = mixer.mix(0, 84000);
    ASSERT_GE(tapped.size(), reference.size());
    double worst = 0, loudness = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        worst = std::max(worst, static_cast<double>(std::abs(tapped[i] - reference[i])));
        // Two silent signals would also match, so the reference must be shown to contain sound.
        loudness = std::max(loudness, static_cast<double>(std::abs(reference[i])));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(loudness, 0.2);
}

// At a cut into a clip whose frame costs more than a frame's time the clock waits for that frame,
// sound and all: the picture before the cut is never shown as the time after it. Paused there,
// the playhead gets its own frame.
TEST_F(PlayerTest, AtACutTheClockWaitsForTheNewClipsFrameAndAPauseShowsItsOwnFrame) {
    for (const bool pauseAtTheCut : {false, true}) {
        SCOPED_TRACE(pauseAtTheCut ? "paused at the cut" : "playing on");
        // Output, log and sink are new for each pass. Otherwise index 107 from the first pass
        // would satisfy the second pass's waits, and the log would already be released.
        auto output = std::make_shared<WatchedOutput>(clock_);
        log_ = std::make_shared<CompositorLog>();
        sink_ = std::make_shared<RecordingSink>();
        Player player(PlayerOptions{output, sink_});
        const ReleasedAtTheEnd released{*log_};
        player.replaceCurrentItem(makeItem());
        seekAndWait(player, 0.9);
        // Set after the seek to 0.9 (frame 27) and before playing, so that frames 28 and 29 pass
        // freely and the first one held is that of the cut.
        log_->holdFrom = secs(1.0);
        player.play();
        ASSERT_TRUE(clock_->waitForWaiters());
        const int stopsBefore = output->stops();
        clock_->advance(kAhead);
        for (int k = 28; k < 30; ++k) {
            clock_->advance(1.0 / 30);
            ASSERT_TRUE(sink_->waitForIndex(k));
        }
        clock_->advance(1.0 / 30);  // the cut, whose frame is not ready
        if (pauseAtTheCut) {
            // The pause ends the play once the frame it waits for is composed.
            std::thread pausing([&] { player.pause(); });
            // pause() runs on a thread of its own because it may not return until the held frame
            // is composed. Called on this thread it would keep this release from ever being
            // reached. The join comes before the player is destroyed.
            log_->release();
            pausing.join();
            EXPECT_TRUE(sink_->waitForIndex(107)) << "the paused playhead kept the clip before the cut";
            // The clock runs kAhead, 0.0001 s, beyond the frame times, hence the tolerance.
            EXPECT_NEAR(player.currentTime().seconds(), 1.0, 1e-3);
            continue;
        }
        // Waiting for the stop first matters: only then does the advance below prove that a moving
        // clock no longer moves the playhead.
        ASSERT_TRUE(output->waitForStops(stopsBefore + 1)) << "the clock ran on past the cut";
        clock_->advance(0.5);
        EXPECT_NEAR(player.currentTime().seconds(), 1.0, 1e-3);
        // 29 is A's last frame, still on screen while B's first is being composed.
        EXPECT_EQ(sink_->newestIndex(), 29);
        log_->release();
        ASSERT_TRUE(sink_->waitForIndex(107));
        EXPECT_EQ(sink_->times().back(), secs(1.0));
        // Time goes on from the cut: 1.0 and 0.1 make 1.1, and the half second that passed while
        // waiting is not made up.
        clock_->advance(0.1);
        EXPECT_NEAR(player.currentTime().seconds(), 1.1, 1e-3);
        player.pause();
    }
}

// A frame that would be over before it could be composed is left out: after a slow frame the
// picture catches up with the clock instead of falling further behind it.
TEST_F(PlayerTest, FramesThatCouldNotBeReadyInTimeAreLeftOutSoThePictureKeepsUpWithTheClock) {
    Player player(options());
    const ReleasedAtTheEnd released{*log_};
    player.replaceCurrentItem(makeItem());
    seekAndWait(player, 0);
    // 0.2 s is frame 6, so the loop below can still see frames 1 to 5 in time.
    log_->holdFrom = secs(0.2);
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(kAhead);
    for (int k = 1; k < 6; ++k) {
        clock_->advance(1.0 / 30);
        ASSERT_TRUE(sink_->waitForIndex(k));
    }
    // The loop left the clock at 5/30, so this brings it to 0.6.
    clock_->advance(0.6 - 5.0 / 30);  // the frame at 0.2 takes until 0.6
    log_->release();
    // The late frame itself is still shown; only those after it are dropped.
    ASSERT_TRUE(sink_->waitForIndex(6));
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    clock_->advance(2.0);
    drainUntil([&] { return ended; });
    // Declared after `released`, so this lock is let go before release() takes the same mutex.
    std::lock_guard lock(log_->mutex);
    // The span starts at 0.3 and not at 0.2, which leaves room for frames asked for close behind
    // the held one.
    for (const auto& [time, instruction] : log_->requests)
        EXPECT_FALSE(time > secs(0.3) && time < secs(0.6)) << "composed a frame that was over: " << time.seconds();
}

TEST_F(PlayerTest, TimeObserversFireAtTheirTimesOnTheMainQueue) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    seekAndWait(player, 0);
    std::vector<std::string> events;
    const TimeObserverToken periodic = player.addPeriodicTimeObserver(secs(0.3), [&](MediaTime t) {
        std::ostringstream s;
        s << "p" << t.seconds();
        events.push_back(s.str());
    });
    // Given out of order on purpose: 0.5 must still fire before 1.2.
    player.addBoundaryTimeObserver({secs(1.2), secs(0.5)}, [&] { events.push_back("b"); });
    player.setPlayedToEndHandler([&] { events.push_back("end"); });
    // Adding an observer may already queue a call; it is run and dropped so that the list starts
    // with playing.
    queue_->runUntilIdle();
    events.clear();

    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    // One jump over the whole item: the observers must still be called for every time in between,
    // and in the order of those times.
    clock_->advance(2.0);
    drainUntil([&] { return !events.empty() && events.back() == "end"; });
    // The periodic observer is also called at the start and at the end, though 1.75 is no multiple
    // of 0.3. Where both fall on 1.2, the periodic one comes first.
    EXPECT_EQ(events, (std::vector<std::string>{"p0", "p0.3", "b", "p0.6", "p0.9", "p1.2", "b", "p1.5", "p1.75", "end"}));

    // A removed observer is not called again.
    player.removeTimeObserver(periodic);
    events.clear();
    // The boundary observer is still in place, so the empty list also shows that a seek does not
    // set it off.
    seekAndWait(player, 0.4);
    EXPECT_TRUE(events.empty());
}

TEST_F(PlayerTest, AnObserverAddedWhilePlayingJoinsIn) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    seekAndWait(player, 0);
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    std::vector<double> times;
    // Added once playing is under way, so there is no call for time 0; the first is at the next
    // multiple, 0.5.
    player.addPeriodicTimeObserver(secs(0.5), [&](MediaTime t) { times.push_back(t.seconds()); });
    clock_->advance(2.0);
    drainUntil([&] { return ended; });
    EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 1.5, 1.75}));
}

TEST_F(PlayerTest, PausingHoldsThePositionWhileTheClockRunsOn) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    seekAndWait(player, 0.2);
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(0.5);
    EXPECT_EQ(player.currentTime(), secs(0.7));
    player.pause();
    // This half second passes while paused and must not count, neither now nor after playing
    // resumes: 0.7 and 0.1 make 0.8.
    clock_->advance(0.5);
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(player.currentTime(), secs(0.7));
    // Playing again goes on from there.
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(0.1);
    EXPECT_EQ(player.currentTime(), secs(0.8));
}

TEST_F(PlayerTest, AnItemWithoutPictureKeepsTimeWithItsSound) {
    Player player(options());
    auto c = std::make_shared<Composition>();
    // The sound is placed at 0.5, so the item lasts 1.5 s and begins with half a second of
    // silence.
    c->addMutableTrack(MediaType::audio)->insertTimeRange(MediaTimeRange::fromSeconds(0, 1), kavri::testing::sourceTrack(pathA_, MediaType::audio), secs(0.5));
    auto item = std::make_shared<PlayerItem>(c);
    std::int64_t heard = 0;
    float loudest = 0;
    player.setAudioTap([&](const float* s, std::int64_t n, MediaTime) {
        heard += n;
        for (std::int64_t i = 0; i < 2 * n; ++i) loudest = std::max(loudest, std::abs(s[i]));
    });
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    player.replaceCurrentItem(item);
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(1.5);
    drainUntil([&] { return ended; });
    EXPECT_EQ(player.currentTime(), secs(1.5));
    // 1.5 s at 48 kHz: the silent start is handed to the tap as well.
    EXPECT_EQ(heard, 72000);
    EXPECT_GT(loudest, 0.3f);
    EXPECT_FALSE(player.newestPresentedFrame());
    EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
}

TEST_F(PlayerTest, ReplacingTheVideoCompositionKeepsThePositionAndTheCompositor) {
    Player player(options());
    auto item = makeItem();
    player.replaceCurrentItem(item);
    seekAndWait(player, 0.5);
    // Held as a shared pointer, so the address cannot be reused by a new compositor and the
    // comparison below means the same object.
    const std::shared_ptr<VideoCompositor> compositor = item->customVideoCompositor();
    ASSERT_TRUE(compositor);

    // Paused: the frame under the playhead is composed again with the new instructions.
    VideoComposition second = videoComposition({{0, 1.75, {2, 1}}});
    const VideoCompositionInstruction* secondInstruction = second.instructions[0].get();
    item->setVideoCompositionAndAudioMix(second, item->audioMix());
    ASSERT_TRUE(log_->waitUntil([&](const auto& r) { return !r.empty() && r.back().second == secondInstruction; }));
    EXPECT_EQ(log_->requests.back().first, secs(0.5));
    EXPECT_EQ(player.currentTime(), secs(0.5));
    // The new composition brings its own factory, yet the compositor already made is kept.
    EXPECT_EQ(item->customVideoCompositor(), compositor);

    // Playing: the swap keeps the time and the rate.
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(0.2);
    const MediaTime before = player.currentTime();
    EXPECT_EQ(before, secs(0.7));
    VideoComposition third = videoComposition({{0, 1.75, {1}}});
    const VideoCompositionInstruction* thirdInstruction = third.instructions[0].get();
    item->setVideoCompositionAndAudioMix(third, mix_);
    EXPECT_EQ(player.currentTime(), before);
    EXPECT_EQ(player.rate(), 1);
    // Any request with the new instruction will do, as frames further ahead may already have
    // followed the first.
    ASSERT_TRUE(log_->waitUntil([&](const auto& r) {
        for (const auto& e : r)
            if (e.second == thirdInstruction) return true;
        return false;
    }));
    std::lock_guard lock(log_->mutex);
    for (const auto& e : log_->requests)
        if (e.second == thirdInstruction) {
            // 0.7 s is frame 21 exactly, so the frame's time and the playhead's are equal.
            EXPECT_EQ(e.first, before);  // the first new frame is the one at the kept time
            break;
        }
}

TEST_F(PlayerTest, RefusesReverseAndFastRatesSoTheTransportCanStep) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    for (double rate : {2.0, 8.0, -1.0, -2.0, 0.5}) {
        SCOPED_TRACE(rate);
        // A refused rate is reported by the return value and leaves the player's rate as it was;
        // of the rates tried here only 1 and 0 are accepted.
        EXPECT_FALSE(player.setRate(rate));
        EXPECT_EQ(player.rate(), 0);
    }
    EXPECT_FALSE(player.currentItem()->canPlayFastForward());
    EXPECT_FALSE(player.currentItem()->canPlayReverse());
    EXPECT_TRUE(player.setRate(1));
    EXPECT_EQ(player.rate(), 1);
    EXPECT_TRUE(player.setRate(0));
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(PlayerTest, AnItemWhoseSourceIsMissingFails) {
    Player player(options());
    auto c = std::make_shared<Composition>();
    // The source is described by hand, with a range and a track index, because there is no file to
    // read them from. Building the item succeeds; the failure comes when the player needs the
    // media.
    c->addMutableTrack(MediaType::video)
        ->insertTimeRange(MediaTimeRange::fromSeconds(0, 1),
                          SourceTrack{folder_->file("missing.mp4"), MediaType::video, 0, MediaTimeRange::fromSeconds(0, 1)}, secs(0));
    auto item = std::make_shared<PlayerItem>(c, videoComposition({{0, 1, {1}}}));
    std::vector<PlayerItemStatus> statuses;
    item->setStatusHandler([&](PlayerItemStatus s) { statuses.push_back(s); });
    bool failedToPlay = false;
    player.setFailedToPlayToEndHandler([&](std::exception_ptr) { failedToPlay = true; });
    player.replaceCurrentItem(item);
    // `finished` starts as true, so the false checked below can only come from the callback.
    bool done = false, finished = true;
    player.seek(secs(0.5), MediaTime::zero(), MediaTime::zero(), [&](bool f) { done = true, finished = f; });
    // Waits for both the seek's answer and the status, whichever comes first.
    drainUntil([&] { return done && !statuses.empty(); });
    EXPECT_FALSE(finished);
    // Exactly one change: the item must not be reported ready before it fails.
    EXPECT_EQ(statuses, std::vector<PlayerItemStatus>{PlayerItemStatus::failed});
    EXPECT_EQ(item->status(), PlayerItemStatus::failed);
    EXPECT_FALSE(item->errorMessage().empty());
    EXPECT_THROW(std::rethrow_exception(item->error()), MediaError);
    // Runs what is still queued, so that a late call of the failure handler would be noticed.
    queue_->runUntilIdle();
    EXPECT_FALSE(failedToPlay) << "an item that never became ready reports through its status only";
}

namespace {
// Calls the given function for each frame. If it throws, the exception is the compositor's error;
// if it returns, the frame is an empty buffer.
class FailingCompositor final : public SerialVideoCompositor {
public:
    explicit FailingCompositor(std::function<void()> fail) : fail_(std::move(fail)) {}
    ~FailingCompositor() override { cancelAllPendingVideoCompositionRequests(); }

protected:
    PixelBuffer compose(const VideoCompositionRequest&, const kavri::dispatch::CancellationToken&) override {
        fail_();
        return {};
    }

private:
    std::function<void()> fail_;
};
}  // namespace

TEST_F(PlayerTest, ACompositorErrorFailsTheItemWithAKoreanMessageAndLogsTheTechnicalText) {
    struct Case {
        std::function<void()> fail;
        std::string expectedMessage;
        std::string expectedLog;
        const char* why;
    };
    const std::vector<Case> cases = {
        {[] { throw kavri::StudioError("필요한 영상 프레임을 디코딩할 수 없습니다: 클립"); },
         "필요한 영상 프레임을 디코딩할 수 없습니다: 클립", "필요한 영상 프레임을 디코딩할 수 없습니다: 클립",
         "a user-facing error shows its own message"},
        {[] { throw std::runtime_error("vector::_M_range_check: __n (which is 3)"); }, "미디어를 재생할 수 없습니다.",
         "vector::_M_range_check", "a library's English text stays in the log"},
        {[] { throw MediaError(MediaErrorKind::decodeFailed, "avcodec_send_packet: Invalid data found"); },
         MediaError::messageFor(MediaErrorKind::decodeFailed), "avcodec_send_packet: Invalid data found",
         "a media error shows its message and logs its cause"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Player player(options());
        auto item = makeItem();
        // A copy of the item's composition keeps its size and instructions; only the compositor is
        // exchanged, and that before the player gets the item.
        VideoComposition video = *item->videoComposition();
        video.customVideoCompositorClass =
            VideoCompositorClass{"failing", [fail = c.fail] { return std::make_shared<FailingCompositor>(fail); }};
        item->setVideoCompositionAndAudioMix(video, item->audioMix());
        ::testing::internal::CaptureStderr();
        // Capturing starts before the player sees the item, as the error is logged on the way to
        // the seek's callback.
        player.replaceCurrentItem(item);
        bool done = false, finished = true;
        player.seek(secs(0.3), MediaTime::zero(), MediaTime::zero(), [&](bool f) { done = true, finished = f; });
        drainUntil([&] { return done; });
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(finished);
        EXPECT_EQ(item->status(), PlayerItemStatus::failed);
        // The message for the user must match in full, while the technical text need only occur
        // somewhere in the log.
        EXPECT_EQ(item->errorMessage(), c.expectedMessage);
        EXPECT_NE(log.find(c.expectedLog), std::string::npos) << log;
        EXPECT_EQ(player.rate(), 0);
        EXPECT_FALSE(player.newestPresentedFrame());
    }
}

TEST_F(PlayerTest, AnItemFailingWhilePlayingReportsThatItFailedToPlayToTheEnd) {
    Player player(options());
    auto item = makeItem();
    VideoComposition video = *item->videoComposition();
    // Shared by pointer, as the factory and the compositor both need it, and atomic because frames
    // are composed away from the test's thread.
    auto composed = std::make_shared<std::atomic<int>>(0);
    video.customVideoCompositorClass = VideoCompositorClass{"failing later", [composed] {
        return std::make_shared<FailingCompositor>([composed] {
            // The first three frames pass and the fourth throws, so the item is already playing
            // when it fails. That is what makes the player call the handler, unlike for an item
            // that never became ready.
            if (++*composed > 3) throw kavri::StudioError("필요한 영상 프레임을 디코딩할 수 없습니다: 클립");
        });
    }};
    item->setVideoCompositionAndAudioMix(video, item->audioMix());
    std::vector<std::string> failures;
    player.setFailedToPlayToEndHandler([&](std::exception_ptr e) {
        try {
            // An exception pointer can be read only by throwing it again. Another type than
            // StudioError would leave the handler uncaught.
            std::rethrow_exception(e);
        } catch (const kavri::StudioError& error) {
            failures.push_back(error.what());
        }
    });
    player.replaceCurrentItem(item);
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    clock_->advance(1.0);
    drainUntil([&] { return !failures.empty(); });
    EXPECT_EQ(failures, std::vector<std::string>{"필요한 영상 프레임을 디코딩할 수 없습니다: 클립"});
    EXPECT_EQ(item->status(), PlayerItemStatus::failed);
    EXPECT_EQ(player.rate(), 0);
}

namespace {
// Keeps what the player handed to its output.
class RecordingOutput final : public SoundOutput {
public:
    explicit RecordingOutput(std::shared_ptr<PlaybackClock> clock) : inner_(std::move(clock)) {}
    void start(SoundPull pull) override {
        // The player's pull fills the buffer first and is called without the lock; only then is
        // the loudness measured, so it is that of what the output really received.
        inner_.start([this, pull = std::move(pull)](float* out, std::int64_t n) {
            pull(out, n);
            std::lock_guard lock(mutex);
            for (std::int64_t i = 0; i < 2 * n; ++i) loudest = std::max(loudest, std::abs(out[i]));
            frames += n;
        });
    }
    void stop() override { inner_.stop(); }
    std::int64_t playedFrames() override { return inner_.playedFrames(); }
    PlaybackClock& clock() override { return inner_.clock(); }
    bool isRealTime() const override { return false; }

    std::mutex mutex;
    float loudest = 0;
    std::int64_t frames = 0;

private:
    // Declared last and so destroyed first, while the mutex and the counters its callback uses
    // still exist.
    NullSoundOutput inner_;
};
}  // namespace

TEST_F(PlayerTest, AMutedPlayerPlaysSilenceWhileTheTapHearsTheMix) {
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted);
        auto output = std::make_shared<RecordingOutput>(clock_);
        Player player(PlayerOptions{output, sink_});
        player.setMuted(muted);
        EXPECT_EQ(player.isMuted(), muted);
        float tapped = 0;
        player.setAudioTap([&](const float* s, std::int64_t n, MediaTime) {
            for (std::int64_t i = 0; i < 2 * n; ++i) tapped = std::max(tapped, std::abs(s[i]));
        });
        bool ended = false;
        player.setPlayedToEndHandler([&] { ended = true; });
        player.replaceCurrentItem(makeItem());
        player.play();
        ASSERT_TRUE(clock_->waitForWaiters());
        clock_->advance(2.0);
        drainUntil([&] { return ended; });
        std::lock_guard lock(output->mutex);
        // Muted or not, the output keeps asking for sound; silence must come from zero samples and
        // not from a stopped output.
        EXPECT_GT(output->frames, 0);
        EXPECT_GT(tapped, 0.2f);
        if (muted) { EXPECT_EQ(output->loudest, 0.0f); }
        else EXPECT_GT(output->loudest, 0.2f);
    }
}

TEST_F(PlayerTest, ALaterSeekSupersedesAnEarlierOne) {
    Player player(options());
    player.replaceCurrentItem(makeItem());
    std::vector<bool> results;
    player.seek(secs(0.1), MediaTime::zero(), MediaTime::zero(), [&](bool f) { results.push_back(f); });
    // Asked for before the queue has been drained, so the first seek is still open. Its callback
    // is called all the same, with false, and before the second one's.
    player.seek(secs(1.5), MediaTime::zero(), MediaTime::zero(), [&](bool f) { results.push_back(f); });
    drainUntil([&] { return results.size() == 2; });
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(readIndex(player.newestPresentedFrame()->buffer), expectedIndex(1.5));

    // A cancelled seek is told so at once; the position is still the one asked for.
    results.clear();
    player.seek(secs(0.7), MediaTime::zero(), MediaTime::zero(), [&](bool f) { results.push_back(f); });
    player.cancelPendingSeeks();
    drainUntil([&] { return results.size() == 1; });
    EXPECT_EQ(results, std::vector<bool>{false});
    // Cancelling gives up the wait for the frame, not the new position.
    EXPECT_EQ(player.currentTime(), secs(0.7));
}

TEST_F(PlayerTest, PlaysAPlainMovieFileUpright) {
    Player player(options());
    // No video composition is given here, so the player shows the file without the recording
    // compositor.
    auto item = PlayerItem::fromFile(pathB_);
    EXPECT_EQ(item->duration(), secs(1));
    player.replaceCurrentItem(item);
    seekAndWait(player, 0.5);
    const std::optional<PresentedFrame> frame = player.newestPresentedFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->buffer.width(), 64);
    // Half a second is 15 frames into B, which starts at 100.
    EXPECT_EQ(readIndex(frame->buffer), 115);
}

// Another movie put under a file's name is read as it now is, not by the reader kept for the old one.
TEST_F(PlayerTest, AMovieReplacedUnderTheSameNameShowsItsOwnFrames) {
    const std::string path = folder_->file("replaced.mp4");
    writeMovie(path, 0);
    Player player(options());
    player.replaceCurrentItem(PlayerItem::fromFile(path));
    seekAndWait(player, 0.5);
    ASSERT_TRUE(player.newestPresentedFrame());
    EXPECT_EQ(readIndex(player.newestPresentedFrame()->buffer), 15);

    // Removed and written anew while the player still has the first item, so both files have the
    // same name and only their content tells them apart: frame 15 shows 15 in one and 215 in the
    // other.
    std::filesystem::remove(path);
    writeMovie(path, 200);
    player.replaceCurrentItem(PlayerItem::fromFile(path));
    seekAndWait(player, 0.5);
    ASSERT_TRUE(player.newestPresentedFrame());
    EXPECT_EQ(readIndex(player.newestPresentedFrame()->buffer), 215) << "the old movie's frame";
}

TEST_F(PlayerTest, PlaysFilesFromTheirOwnStart) {
    // Opus sound in Matroska starts before zero; a broadcast TS starts ten hours in. Either plays
    // from its own start, for as long as its media lasts.
    using kavri::testing::RemuxOptions;
    struct Case { RemuxOptions remux; const char* name; };
    // 36001 s is ten hours and one second. Were that start counted in, the duration would fail the
    // check against 1.1 s.
    for (const Case& c : {Case{RemuxOptions::into("matroska").withOpusSound(), "opus.mkv"},
                          Case{RemuxOptions::into("mpegts").shiftedBy(MediaTime(36001, 1)), "late.ts"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_->file(c.name);
        kavri::testing::remuxMovie(pathB_, path, c.remux);
        const MediaInfo info = probeMedia(path);
        Player player(options());
        auto item = PlayerItem::fromFile(path);
        EXPECT_EQ(item->duration(), info.duration);
        EXPECT_LT(item->duration(), secs(1.1));
        player.replaceCurrentItem(item);
        // The picture may begin later than the file does, for example when the sound starts first,
        // so its own start is measured from the file's start.
        const MediaTime videoStart = info.videoTracks[0].timeRange.start - info.startTime;
        for (double t : {0.5, 0.05, 0.9}) {
            SCOPED_TRACE(t);
            seekAndWait(player, t);
            const std::optional<PresentedFrame> frame = player.newestPresentedFrame();
            ASSERT_TRUE(frame);
            const double shown = t - videoStart.seconds();
            // Item time less the picture's start gives the place in B: with no offset, 0.05 is 1.5
            // frames in and shows 101.
            EXPECT_EQ(readIndex(frame->buffer), 100 + static_cast<std::int64_t>(std::floor(shown * 30 + 1e-6)));
        }
        EXPECT_EQ(item->status(), PlayerItemStatus::readyToPlay);
    }
}

TEST_F(PlayerTest, PlaysAVariableFrameRateMovieOnItsOwnFrameTimes) {
    // Frames 0-14 a thirtieth of a second apart, 15-29 a fifteenth: on a grid at the average rate
    // some would show twice and others never. Every frame is a keyframe, so retiming keeps the
    // decode order.
    MovieWriterSettings s;
    s.width = 64;
    s.height = 48;
    s.frameDuration = MediaTime(1, 30);
    s.quality = 12;
    s.maxKeyFrameIntervalSeconds = 1.0 / 30;
    const std::string source = folder_->file("steady.mp4"), path = folder_->file("variable.mp4");
    kavri::testing::writeIndexMovie(source, s, 30);
    // Leaves the first half second alone and stretches the rest to double: frame 15 stays at 0.5,
    // frame 16 moves from 0.533 to 0.567 and frame 29 to 1.433.
    auto retime = [](double t) { return t < 0.5 ? t : 0.5 + (t - 0.5) * 2; };
    kavri::testing::remuxMovie(source, path, kavri::testing::RemuxOptions::into("mp4").retimingVideo(retime));
    Player player(options());
    auto item = PlayerItem::fromFile(path);
    player.replaceCurrentItem(item);
    seekAndWait(player, 0);
    bool ended = false;
    player.setPlayedToEndHandler([&] { ended = true; });
    player.play();
    ASSERT_TRUE(clock_->waitForWaiters());
    // The clock reaches each frame's own time once the frame before is on screen.
    clock_->advance(kAhead);
    double at = 0;
    for (std::int64_t i = 1; i < 30; ++i) {
        // advance() takes a step and not a position, so `at` keeps the time of the frame before.
        clock_->advance(retime(i / 30.0) - at);
        at = retime(i / 30.0);
        ASSERT_TRUE(sink_->waitForIndex(i)) << i;
    }
    clock_->advance(1.0);
    drainUntil([&] { return ended; });

    std::vector<std::int64_t> shown;
    std::vector<MediaTime> times;
    {
        std::lock_guard lock(sink_->mutex);
        for (const PresentedFrame& f : sink_->frames) shown.push_back(readIndex(f.buffer)), times.push_back(f.time);
    }
    // Exactly 30 with the seek's frame 0 included: no frame is shown twice, left out, or shown
    // again when playing starts.
    ASSERT_EQ(shown.size(), 30u);
    for (std::int64_t i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], i);
        EXPECT_NEAR(times[static_cast<std::size_t>(i)].seconds(), retime(i / 30.0), 1e-4);
    }
}
