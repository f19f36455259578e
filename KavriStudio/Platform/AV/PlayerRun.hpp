#pragma once

// The player's run, shared by its control and worker files; not for use outside the player.

#include "Platform/AV/Player.hpp"
#include "Platform/Dispatch/MainQueue.hpp"

#include <condition_variable>
#include <deque>

namespace kavri::av {

inline void postToMainQueue(dispatch::Job job) {
    if (job) dispatch::MainQueue::shared()->post(std::move(job));
}

// The frame grid of a video composition: frame k is shown from k · frameDuration.
MediaTime nextFrameTime(const MediaTime& t, const MediaTime& frameDuration);
MediaTime frameTimeAtOrBefore(const MediaTime& t, const MediaTime& frameDuration);

// One continuous stretch of playback (or one paused frame). A seek, a pause, a new item or a new
// composition ends the run and starts another, so nothing stale is shown.
struct Player::Run {
    struct Decoded {
        MediaTime time;
        std::optional<PixelBuffer> frame;
        std::exception_ptr error;
        MediaTime next;  // the time of the frame after this one
    };

    std::uint64_t id = 0;
    std::uint64_t configGeneration = 0;
    std::shared_ptr<PlayerItem> item;
    std::shared_ptr<const Composition> composition;
    MediaTime duration;
    MediaTime start;
    bool playing = false;
    bool skipFirst = false;
    std::uint64_t seekID = 0;

    // Fixed by the render worker once the item is loaded, before any other worker starts.
    std::optional<VideoComposition> video;
    std::optional<AudioMix> mix;
    bool orientSources = false;
    // A plain movie steps from each of its frames to the next, however far apart the file puts
    // them; compositions step on their frame duration.
    bool followsSourceFrames = false;
    std::shared_ptr<VideoCompositor> compositor;
    VideoRenderContext context;
    std::vector<TrackID> decodeTracks;
    bool firstShown = false;  // render worker only
    // What the frame on screen shows (render worker only): a frame of another instruction is
    // another picture, for which the clock waits rather than run on past it.
    const VideoCompositionInstruction* shownInstruction = nullptr;
    // How far ahead of the clock a frame is asked for, from the last frame's wait (render worker only).
    double lead = 0;

    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::map<TrackID, std::deque<Decoded>> queues;
    std::deque<float> sound;
    std::int64_t pulledFrames = 0;
    std::atomic<bool> clockStarted{false};
    // The clock: the output's played frames while it runs, on top of those of the stretches
    // before it was last held.
    std::mutex clockMutex;
    std::int64_t heldSamples = 0;
    bool ended = false;  // under the player's mutex
    std::vector<std::thread> threads;

    // The time whose frame is shown at t: the end of the item shows its last frame.
    MediaTime renderTime(const MediaTime& t) const;
    // The first frame this run decodes and composes.
    MediaTime firstTime() const;
    // The source frame of a track that the instruction at t needs, none when it needs none.
    std::optional<VideoFrame> sourceFrame(TrackID trackID, const MediaTime& t, FrameReaderLease& readers, std::stop_token stop) const;
    // The time of the frame after the one at t, which showed `shown` of the track.
    MediaTime nextTime(const MediaTime& t, TrackID trackID, const std::optional<VideoFrame>& shown) const;
    // Queues a decoded frame once its track's queue has room; false when the run stopped first.
    bool pushDecoded(TrackID trackID, Decoded decoded, int queueLimit, std::stop_token stop);
    // The next decoded frame of every decoded track, for one request, with its time and the time
    // of the frame after it (both left as they are when no track is decoded); the first decoding error.
    std::exception_ptr takeDecoded(std::map<TrackID, PixelBuffer>& sources, MediaTime& time, MediaTime& next, std::stop_token stop);
};

}  // namespace kavri::av
