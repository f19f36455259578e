#pragma once

#include "Platform/AV/FrameReaderPool.hpp"
#include "Platform/AV/FrameSink.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Platform/AV/SoundOutput.hpp"
#include "Platform/AV/TimeObserverSchedule.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace kavri::av {

// A seek's end: true when its frame was shown, false when a later seek, another item or a
// failure took its place.
using SeekCompletion = std::function<void(bool finished)>;
using TimeObserverToken = std::uint64_t;

struct PlayerOptions {
    std::shared_ptr<SoundOutput> output;  // a NullSoundOutput on the system clock when absent
    std::shared_ptr<FrameSink> sink{};
    int decodeAheadFrames = 4;            // decoded frames queued per track
    int framesInFlight = 3;               // requests the compositor may hold at once
};

// Plays one item: decoding ahead on a worker per video track, asking the compositor for every
// frame in order, presenting frames to the sink and mixing sound to the output, whose played
// frames are the one clock of picture and sound. Public operations are for one controlling
// thread (the main thread); observers, completions and handlers are delivered on the main queue.
class Player {
public:
    explicit Player(PlayerOptions options = {});
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    std::shared_ptr<PlayerItem> currentItem() const;

    void play();
    void pause();
    double rate() const;
    // 0 pauses and 1 plays; any other rate is not supported: answers false and changes nothing.
    [[nodiscard]] bool setRate(double rate);
    static bool supportsRate(double rate) { return rate == 0 || rate == 1; }

    MediaTime currentTime() const;
    // Moves to time (clamped into the item); zero tolerances show exactly the frame at time,
    // otherwise the nearest frame boundary within them. The completion runs on the main queue.
    void seek(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter,
              SeekCompletion completion = {});
    // Ends the pending seek's wait: its completion is told false; the frame may still appear.
    void cancelPendingSeeks();

    // Called with the time every `interval` of playback, and whenever time jumps or playback
    // starts or stops.
    TimeObserverToken addPeriodicTimeObserver(const MediaTime& interval, std::function<void(MediaTime)> block);
    // Called when playback passes one of the times.
    TimeObserverToken addBoundaryTimeObserver(std::vector<MediaTime> times, std::function<void()> block);
    void removeTimeObserver(TimeObserverToken token);
    // Called when playback reaches the item's end (the player pauses there).
    void setPlayedToEndHandler(std::function<void()> handler);
    // Called with the item's error when an item that was ready to play fails while it plays or
    // seeks (its status turns failed as well).
    void setFailedToPlayToEndHandler(std::function<void(std::exception_ptr)> handler);
    // A muted player plays silence to its output; the audio tap still sees the mix.
    void setMuted(bool muted) { muted_ = muted; }
    bool isMuted() const { return muted_; }

    void setFrameSink(std::shared_ptr<FrameSink> sink);
    // The newest presented frame, for scopes.
    std::optional<PresentedFrame> newestPresentedFrame() const;
    // Sees the mixed sound as the output takes it, with the composition time of its first frame;
    // runs on the output's thread and must be quick.
    void setAudioTap(std::function<void(const float* interleaved, std::int64_t frameCount, MediaTime time)> tap);

private:
    struct Run;
    // A composition request in flight: the time its frame is shown, the time of the frame after
    // it, what it shows and where the clock stood when it was asked for and when it was composed.
    struct PendingFrame {
        MediaTime time;
        MediaTime next;
        const VideoCompositionInstruction* instruction = nullptr;
        double requestedAt = 0;
        std::shared_ptr<std::atomic<double>> composedAt;  // where the clock stood when it was composed
        std::shared_ptr<VideoCompositionRequest> request;
        bool composed() const { return request->outcome() != VideoCompositionRequest::Outcome::pending; }
    };
    struct Observer {
        TimeObserverTimes times;
        std::function<void(MediaTime)> periodic;
        std::function<void()> boundary;
        std::atomic<bool> removed{false};
    };

    void restart(const MediaTime& start, bool playing, bool skipFirst);
    void stopRun();
    void itemChanged();
    void postPeriodic(const MediaTime& time);
    void finishSeek(std::uint64_t seekID, bool finished);
    TimeObserverToken addObserver(std::shared_ptr<Observer> observer);
    std::vector<std::shared_ptr<Observer>> currentObservers() const;

    // Worker bodies.
    void decodeLoop(const std::shared_ptr<Run>& run, TrackID track, std::stop_token stop);
    void renderLoop(const std::shared_ptr<Run>& run, std::stop_token stop);
    void soundLoop(const std::shared_ptr<Run>& run, std::stop_token stop);
    void observerLoop(const std::shared_ptr<Run>& run, std::stop_token stop);

    // Render worker steps.
    bool loadItem(const std::shared_ptr<Run>& run);
    void prepareVideo(Run& run, PlayerItem& item);
    bool renderFrames(const std::shared_ptr<Run>& run, std::stop_token stop);
    std::optional<PendingFrame> requestFrame(const std::shared_ptr<Run>& run, const MediaTime& time, const MediaTime& next,
                                             std::map<TrackID, PixelBuffer> sources);
    bool presentWhenDue(const std::shared_ptr<Run>& run, const PendingFrame& frame, std::stop_token stop);
    bool waitForFrameOrHoldClock(const std::shared_ptr<Run>& run, const PendingFrame& frame, std::stop_token stop);
    void holdClock(const std::shared_ptr<Run>& run);
    void playToEnd(const std::shared_ptr<Run>& run, std::jthread& observer, std::stop_token stop);

    bool waitForPosition(const std::shared_ptr<Run>& run, double seconds, std::stop_token stop);
    double position(Run& run);
    // Sound frames the run's clock has played, over every stretch it ran.
    std::int64_t clockSamples(Run& run) const;
    void startClock(const std::shared_ptr<Run>& run);
    void present(const std::shared_ptr<Run>& run, const PendingFrame& frame, PixelBuffer buffer);
    void runFailed(const std::shared_ptr<Run>& run, std::exception_ptr error);
    void runReachedEnd(const std::shared_ptr<Run>& run);
    void pull(const std::shared_ptr<Run>& run, float* out, std::int64_t frames, std::stop_token stop);

    FrameReaderPool readerPool_;  // outlives runs
    PlayerOptions options_;
    std::mutex control_;  // one restart at a time
    mutable std::mutex mutex_;
    std::shared_ptr<PlayerItem> item_;
    double rate_ = 0;
    MediaTime time_ = MediaTime::zero();  // the position while no run plays
    std::shared_ptr<Run> run_;
    std::uint64_t nextRunID_ = 1;
    std::uint64_t seekID_ = 0;            // the pending seek, 0 for none
    SeekCompletion seekCompletion_;
    std::map<TimeObserverToken, std::shared_ptr<Observer>> observers_;
    TimeObserverToken nextToken_ = 1;
    std::function<void()> playedToEnd_;
    std::function<void(std::exception_ptr)> failedToPlayToEnd_;
    std::atomic<bool> muted_{false};
    std::optional<PresentedFrame> newest_;
    MediaTime newestEnd_ = MediaTime::invalid();  // where the newest frame's showing ends
    std::uint64_t newestRunConfig_ = 0;   // which item configuration the newest frame shows
    std::uint64_t configGeneration_ = 1;
    std::mutex tapMutex_;
    std::shared_ptr<const std::function<void(const float*, std::int64_t, MediaTime)>> audioTap_;
};

}  // namespace kavri::av
