#pragma once

#include "Platform/AV/AudioMix.hpp"
#include "Platform/AV/Composition.hpp"
#include "Platform/AV/FrameSink.hpp"
#include "Platform/AV/MediaTime.hpp"
#include "Platform/AV/SoundOutput.hpp"
#include "Platform/AV/VideoComposition.hpp"
#include "Platform/AV/VideoCompositor.hpp"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavri::av {

enum class PlayerItemStatus : std::uint8_t { unknown, readyToPlay, failed };

// What a player plays: a composition with how its picture is made and how its sound is mixed.
// The video composition and audio mix may be replaced while it plays; the player keeps its
// position. An item belongs to at most one player at a time.
class PlayerItem {
public:
    PlayerItem(std::shared_ptr<const Composition> composition, std::optional<VideoComposition> videoComposition = {},
               std::optional<AudioMix> audioMix = {});
    // A plain movie: its first video and sound tracks, the picture shown upright as it is.
    // Throws MediaError when the file cannot be read.
    static std::shared_ptr<PlayerItem> fromFile(const std::string& path);

    const std::shared_ptr<const Composition>& composition() const { return composition_; }
    MediaTime duration() const { return composition_->duration(); }
    std::optional<VideoComposition> videoComposition() const;
    std::optional<AudioMix> audioMix() const;
    void setVideoComposition(std::optional<VideoComposition> videoComposition);
    void setAudioMix(std::optional<AudioMix> audioMix);
    // Both at once, so that a playing item restarts its pipeline only once.
    void setVideoCompositionAndAudioMix(std::optional<VideoComposition> videoComposition, std::optional<AudioMix> audioMix);

    PlayerItemStatus status() const;
    std::exception_ptr error() const;
    // The failure's text for the user (the Korean message of a media error), empty without one.
    std::string errorMessage() const;
    // Told on the main queue whenever the status changes.
    void setStatusHandler(std::function<void(PlayerItemStatus)> handler);

    // The compositor this item's pipeline made, once it has rendered; null before.
    std::shared_ptr<VideoCompositor> customVideoCompositor() const;

    // Reverse and faster-than-real-time play are not offered: the transport steps by seeking.
    bool canPlayFastForward() const { return false; }
    bool canPlayReverse() const { return false; }
    bool canPlayFastReverse() const { return false; }

private:
    friend class Player;
    void changed();
    void setStatus(PlayerItemStatus status, std::exception_ptr error);
    std::shared_ptr<VideoCompositor> compositorFor(const VideoCompositorClass& compositorClass);

    std::shared_ptr<const Composition> composition_;
    mutable std::mutex mutex_;
    std::optional<VideoComposition> videoComposition_;
    std::optional<AudioMix> audioMix_;
    PlayerItemStatus status_ = PlayerItemStatus::unknown;
    std::exception_ptr error_;
    std::function<void(PlayerItemStatus)> statusHandler_;
    std::shared_ptr<VideoCompositor> compositor_;
    std::string compositorName_;
    std::function<void()> onChange_;  // set by the player that holds the item
};

// A seek's end: true when its frame was shown, false when a later seek, another item or a
// failure took its place.
using SeekCompletion = std::function<void(bool finished)>;
using TimeObserverToken = std::uint64_t;

struct PlayerOptions {
    std::shared_ptr<SoundOutput> output;  // a NullSoundOutput on the system clock when absent
    std::shared_ptr<FrameSink> sink;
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
    void seek(const MediaTime& time, SeekCompletion completion = {});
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

    void setFrameSink(std::shared_ptr<FrameSink> sink);
    // The newest presented frame, for scopes.
    std::optional<PresentedFrame> newestPresentedFrame() const;
    // Sees the mixed sound as the output takes it, with the composition time of its first frame;
    // runs on the output's thread and must be quick.
    void setAudioTap(std::function<void(const float* interleaved, std::int64_t frameCount, MediaTime time)> tap);

private:
    struct Run;
    struct Observer {
        std::optional<MediaTime> interval;
        std::vector<MediaTime> boundaries;
        std::function<void(MediaTime)> periodic;
        std::function<void()> boundary;
        std::atomic<bool> removed{false};
    };

    void restart(const MediaTime& start, bool playing, bool skipFirst);
    void stopRun();
    void itemChanged();
    MediaTime positionLocked() const;
    void postPeriodic(const MediaTime& time);
    void finishSeek(std::uint64_t seekID, bool finished);

    // Worker bodies.
    void decodeLoop(const std::shared_ptr<Run>& run, TrackID track, std::stop_token stop);
    void renderLoop(const std::shared_ptr<Run>& run, std::stop_token stop);
    void soundLoop(const std::shared_ptr<Run>& run, std::stop_token stop);
    void observerLoop(const std::shared_ptr<Run>& run, std::stop_token stop);
    bool loadItem(const std::shared_ptr<Run>& run);
    bool waitForPosition(const std::shared_ptr<Run>& run, double seconds, std::stop_token stop);
    double position(Run& run);
    void startClock(const std::shared_ptr<Run>& run);
    void present(const std::shared_ptr<Run>& run, const MediaTime& time, PixelBuffer buffer);
    void runFailed(const std::shared_ptr<Run>& run, std::exception_ptr error);
    void runReachedEnd(const std::shared_ptr<Run>& run);
    void pull(const std::shared_ptr<Run>& run, float* out, std::int64_t frames, std::stop_token stop);

    // Open frame readers outlive runs, so that a seek or a restart does not reopen the files.
    struct PooledReader;
    std::unique_ptr<PooledReader> takeReader(const std::string& path, int index, PixelFormat format, bool orient);
    void returnReader(std::unique_ptr<PooledReader> reader);
    std::mutex readerMutex_;
    std::vector<std::unique_ptr<PooledReader>> readerPool_;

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
    std::optional<PresentedFrame> newest_;
    std::uint64_t newestRunConfig_ = 0;   // which item configuration the newest frame shows
    std::uint64_t configGeneration_ = 1;
    std::mutex tapMutex_;
    std::shared_ptr<const std::function<void(const float*, std::int64_t, MediaTime)>> audioTap_;
};

}  // namespace kavri::av
