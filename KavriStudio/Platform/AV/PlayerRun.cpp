#include "Platform/AV/PlayerRun.hpp"

#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/AV/PlainMovieComposition.hpp"
#include "Platform/Foundation/HeapReuse.hpp"

#include <algorithm>
#include <cmath>

namespace kavri::av {
namespace {

constexpr std::int64_t kSoundChunkFrames = 2048;
constexpr std::size_t kSoundQueueFrames = 24000;  // half a second of mixed sound ahead of the output
constexpr double kHalfSample = 0.5 / SoundOutput::kSampleRate;
// At most this far ahead of the clock is a frame asked for, so that one slow frame does not leave
// out more than that of the frames after it.
constexpr double kLongestLead = 0.25;
// Decoded pictures queued per track, at most: the frame count a player asks for holds at HD
// (8 MB a frame), a UHD queue is held to two frames (33 MB each).
constexpr std::size_t kDecodeAheadBytes = std::size_t(80) << 20;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

MediaTime nextFrameTime(const MediaTime& t, const MediaTime& frameDuration) {
    const MediaTime scaled = t.convertScale(frameDuration.timescale, MediaTimeRounding::down);
    return MediaTime((floorDiv(scaled.value, frameDuration.value) + 1) * frameDuration.value, frameDuration.timescale);
}

MediaTime frameTimeAtOrBefore(const MediaTime& t, const MediaTime& frameDuration) {
    const MediaTime scaled = t.convertScale(frameDuration.timescale, MediaTimeRounding::down);
    return MediaTime(floorDiv(scaled.value, frameDuration.value) * frameDuration.value, frameDuration.timescale);
}

MediaTime Player::Run::renderTime(const MediaTime& t) const {
    if (t < duration || !video) return t;
    const MediaTime fd = video->frameDuration;
    const MediaTime last = frameTimeAtOrBefore(duration, fd);
    return last < duration ? last : max(MediaTime::zero(), last - fd);
}

MediaTime Player::Run::firstTime() const {
    if (!skipFirst) return start;
    return video ? nextFrameTime(start, video->frameDuration) : start;
}

std::optional<VideoFrame> Player::Run::sourceFrame(TrackID trackID, const MediaTime& t, FrameReaderLease& readers,
                                                   std::stop_token stop) const {
    const MediaTime at = renderTime(t);
    std::shared_ptr<const VideoCompositionInstruction> instruction = video->instructionAt(at);
    const std::vector<TrackID> needed = instruction ? instruction->requiredSourceTrackIDs() : std::vector<TrackID>{};
    const CompositionTrack* track = composition->track(trackID);
    const CompositionSegment* segment = track ? track->segmentAt(at) : nullptr;
    if (!segment || segment->isEmpty() || std::find(needed.begin(), needed.end(), trackID) == needed.end()) return std::nullopt;
    // A paused run shows one frame: nothing after it is decoded.
    return readers.frameAt(segment->source->path, segment->source->index, segment->sourceTime(at), std::move(stop), !playing);
}

MediaTime Player::Run::nextTime(const MediaTime& t, TrackID trackID, const std::optional<VideoFrame>& shown) const {
    const MediaTime onGrid = nextFrameTime(t, video->frameDuration);
    if (!followsSourceFrames) return onGrid;
    const CompositionTrack* track = composition->track(trackID);
    if (!track) return onGrid;
    const CompositionSegment* segment = track->segmentAt(renderTime(t));
    if (shown && segment && !segment->isEmpty() && segment->sourceRange.duration == segment->target.duration) {
        const MediaTime end = segment->target.start + (shown->time + shown->duration - segment->sourceRange.start);
        if (end > t) return end;
    }
    // Before the picture starts (or in a gap), the next step lands no later than its start.
    for (const CompositionSegment& s : track->segments())
        if (!s.isEmpty() && s.target.start > t) return min(onGrid, s.target.start);
    return onGrid;
}

bool Player::Run::pushDecoded(TrackID trackID, Decoded decoded, int queueLimit, std::stop_token stop) {
    std::unique_lock lock(mutex);
    std::deque<Decoded>& queue = queues[trackID];
    if (decoded.frame && decoded.frame->byteCount() > 0)
        queueLimit = std::clamp(static_cast<int>(kDecodeAheadBytes / decoded.frame->byteCount()), 1, queueLimit);
    if (!changed.wait(lock, stop, [&] { return static_cast<int>(queue.size()) < queueLimit; })) return false;
    queue.push_back(std::move(decoded));
    changed.notify_all();
    return true;
}

std::exception_ptr Player::Run::takeDecoded(std::map<TrackID, PixelBuffer>& sources, MediaTime& time, MediaTime& next,
                                            std::stop_token stop) {
    std::exception_ptr error;
    std::unique_lock lock(mutex);
    for (TrackID id : decodeTracks) {
        std::deque<Decoded>& queue = queues[id];
        if (!changed.wait(lock, stop, [&] { return !queue.empty(); })) break;
        Decoded d = std::move(queue.front());
        queue.pop_front();
        if (id == decodeTracks.front()) time = d.time, next = d.next;
        if (d.error && !error) error = d.error;
        if (d.frame) sources.emplace(id, std::move(*d.frame));
    }
    changed.notify_all();
    return error;
}

bool Player::loadItem(const std::shared_ptr<Run>& run) {
    PlayerItem& item = *run->item;
    if (item.status() == PlayerItemStatus::failed) {
        finishSeek(run->seekID, false);
        return false;
    }
    try {
        if (item.status() == PlayerItemStatus::unknown)
            for (const std::string& path : run->composition->sourcePaths()) probeMedia(path);
        prepareVideo(*run, item);
        run->mix = item.audioMix();
        item.setStatus(PlayerItemStatus::readyToPlay, nullptr);
        return true;
    } catch (...) {
        runFailed(run, std::current_exception());
        return false;
    }
}

void Player::prepareVideo(Run& run, PlayerItem& item) {
    std::optional<VideoComposition> video = item.videoComposition();
    if (!video) {
        video = plainMovieVideoComposition(*run.composition);
        run.orientSources = video.has_value();
        run.followsSourceFrames = video.has_value();
    }
    if (video) {
        if (video->renderWidth <= 0 || video->renderHeight <= 0 || !video->frameDuration.isNumeric() ||
            video->frameDuration <= MediaTime::zero())
            throw MediaError(MediaErrorKind::invalidArgument, "video composition size or frame duration");
        run.compositor = item.compositorFor(video->customVideoCompositorClass);
        run.context = VideoRenderContext{video->renderWidth, video->renderHeight, run.compositor->outputPixelFormat(),
                                         video->colorProperties, video->frameDuration};
        run.compositor->renderContextChanged(run.context);
        for (const auto& instruction : video->instructions)
            for (TrackID id : instruction->requiredSourceTrackIDs()) {
                const CompositionTrack* track = run.composition->track(id);
                if (track && track->mediaType() == MediaType::video &&
                    std::find(run.decodeTracks.begin(), run.decodeTracks.end(), id) == run.decodeTracks.end())
                    run.decodeTracks.push_back(id);
            }
    }
    run.video = std::move(video);
}

void Player::renderLoop(const std::shared_ptr<Run>& run, std::stop_token stop) {
    if (!loadItem(run)) return;
    std::vector<std::jthread> workers;
    std::jthread observer;
    if (run->playing) {
        workers.emplace_back([this, run, stop] { soundLoop(run, stop); });
        observer = std::jthread([this, run, stop] { observerLoop(run, stop); });
    }
    if (!run->video) {
        finishSeek(run->seekID, true);
        if (run->playing) playToEnd(run, observer, stop);
        run->stop.request_stop();
        return;
    }
    // A pause keeps the frame on screen: nothing new to decode or compose.
    const bool hasFrames = !(run->skipFirst && (!run->playing || run->firstTime() >= run->duration));
    if (hasFrames)
        for (TrackID id : run->decodeTracks) workers.emplace_back([this, run, id, stop] { decodeLoop(run, id, stop); });
    const bool ok = !hasFrames || renderFrames(run, stop);
    if (ok && run->playing) playToEnd(run, observer, stop);
    if (!ok || run->playing) run->stop.request_stop();
}

// Asks the compositor for the frames in order, keeping up to framesInFlight requests ahead of
// the one shown; false when the run stopped or failed. While playing, a frame that would be over
// before its composition could be ready (as long as the last one took) is left out, so the picture
// keeps up with the clock however much a frame costs; the item's last frame is always composed.
bool Player::renderFrames(const std::shared_ptr<Run>& run, std::stop_token stop) {
    std::deque<PendingFrame> inFlight;
    MediaTime t = run->firstTime();
    if (run->skipFirst) run->shownInstruction = run->video->instructionAt(run->renderTime(run->start)).get();
    for (;;) {
        std::map<TrackID, PixelBuffer> sources;
        MediaTime next = nextFrameTime(t, run->video->frameDuration);
        const std::exception_ptr error = run->takeDecoded(sources, t, next, stop);
        if (stop.stop_requested()) return false;
        if (error) {
            runFailed(run, error);
            return false;
        }
        const bool late = run->playing && run->clockStarted && next < run->duration &&
                          next.seconds() <= position(*run) + run->lead;
        if (!late) {
            std::optional<PendingFrame> pending = requestFrame(run, t, next, std::move(sources));
            if (!pending) return false;
            inFlight.push_back(std::move(*pending));
            if (!run->playing) break;
            if (static_cast<int>(inFlight.size()) >= options_.framesInFlight) {
                if (!presentWhenDue(run, inFlight.front(), stop)) return false;
                inFlight.pop_front();
            }
        }
        t = next;
        if (t >= run->duration) break;
    }
    for (; !inFlight.empty(); inFlight.pop_front())
        if (!presentWhenDue(run, inFlight.front(), stop)) return false;
    return true;
}

std::optional<Player::PendingFrame> Player::requestFrame(const std::shared_ptr<Run>& run, const MediaTime& time,
                                                         const MediaTime& next, std::map<TrackID, PixelBuffer> sources) {
    const MediaTime renderTime = run->renderTime(time);
    std::shared_ptr<const VideoCompositionInstruction> instruction = run->video->instructionAt(renderTime);
    if (!instruction) {
        runFailed(run, std::make_exception_ptr(MediaError(MediaErrorKind::invalidArgument, "no instruction at " + renderTime.description())));
        return std::nullopt;
    }
    const std::weak_ptr<Run> weakRun = run;
    const double requestedAt = position(*run);
    auto composedAt = std::make_shared<std::atomic<double>>(requestedAt);
    auto request = std::make_shared<VideoCompositionRequest>(
        instruction, std::move(sources), renderTime, run->context, [this, weakRun, composedAt](const VideoCompositionRequest&) {
            if (std::shared_ptr<Run> r = weakRun.lock()) {
                composedAt->store(position(*r));
                std::lock_guard lock(r->mutex);
                r->changed.notify_all();
            }
        });
    run->compositor->startVideoCompositionRequest(request);
    return PendingFrame{renderTime, next, instruction.get(), requestedAt, std::move(composedAt), std::move(request)};
}

// Waits for the request, then for its time on the clock, and shows it. A frame that shows another
// picture than the one on screen (a cut) is waited for: should the clock reach it first, the
// clock stands there until it is ready, so the picture before the cut is never shown after it.
bool Player::presentWhenDue(const std::shared_ptr<Run>& run, const PendingFrame& frame, std::stop_token stop) {
    const bool newPicture = run->playing && run->clockStarted && frame.instruction != run->shownInstruction;
    if (newPicture) {
        if (!waitForFrameOrHoldClock(run, frame, stop)) return false;
    } else {
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, stop, [&] { return frame.composed(); });
    }
    if (stop.stop_requested()) return false;
    switch (frame.request->outcome()) {
        case VideoCompositionRequest::Outcome::frame:
            if (run->playing) {
                // A frame composed only after its own showing was over tells how long frames take now.
                const double doneAt = frame.composedAt->load();
                run->lead = doneAt <= frame.next.seconds() ? run->lead / 2
                                                          : std::clamp(doneAt - frame.requestedAt, 0.0, kLongestLead);
                startClock(run);
                if (!waitForPosition(run, frame.time.seconds(), stop)) return false;
            }
            present(run, frame, *frame.request->composedFrame());
            run->shownInstruction = frame.instruction;
            if (!run->firstShown) {
                run->firstShown = true;
                finishSeek(run->seekID, true);
            }
            return true;
        case VideoCompositionRequest::Outcome::error:
            runFailed(run, frame.request->error());
            return false;
        default:
            return false;
    }
}

// Waits until the frame is composed; should the clock reach the frame's time first, holds the
// clock (and the sound with it) at that time until it is. False when the run stopped.
bool Player::waitForFrameOrHoldClock(const std::shared_ptr<Run>& run, const PendingFrame& frame, std::stop_token stop) {
    constexpr double kLookInterval = 0.004;
    for (;;) {
        if (stop.stop_requested()) return false;
        if (frame.composed()) return true;
        PlaybackClock& clock = options_.output->clock();
        const double hostNow = clock.now();
        const double now = position(*run);
        if (now + kHalfSample >= frame.time.seconds()) break;
        clock.waitUntil(hostNow + std::min(kLookInterval, frame.time.seconds() - now), stop);
    }
    holdClock(run);
    std::unique_lock lock(run->mutex);
    return run->changed.wait(lock, stop, [&] { return frame.composed(); });
}

void Player::holdClock(const std::shared_ptr<Run>& run) {
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        options_.output->stop();
    }
    // The time stays where the sound stopped, so that sound and picture keep their sync.
    std::lock_guard clockLock(run->clockMutex);
    run->heldSamples += options_.output->playedFrames();
    run->clockStarted = false;
}

// The end is told after every observer time up to it.
void Player::playToEnd(const std::shared_ptr<Run>& run, std::jthread& observer, std::stop_token stop) {
    startClock(run);
    if (!waitForPosition(run, run->duration.seconds(), stop)) return;
    if (observer.joinable()) observer.join();
    if (!stop.stop_requested()) runReachedEnd(run);
}

void Player::decodeLoop(const std::shared_ptr<Run>& run, TrackID trackID, std::stop_token stop) {
    FrameReaderLease readers(readerPool_, run->compositor->sourcePixelFormat(), run->orientSources);
    MediaTime t = run->firstTime();
    bool first = true;
    for (;;) {
        Run::Decoded d{t, std::nullopt, nullptr, MediaTime::invalid()};
        std::optional<VideoFrame> shown;
        try {
            // Play resumed with the frame at the start on screen: its own end is the next frame.
            if (first && run->skipFirst && run->followsSourceFrames)
                d.time = t = run->nextTime(run->start, trackID, run->sourceFrame(trackID, run->start, readers, stop));
            shown = run->sourceFrame(trackID, t, readers, stop);
            d.next = run->nextTime(t, trackID, shown);
        } catch (const MediaCancelled&) {
            return;
        } catch (const MediaError& e) {
            // A composition's own compositor names the clip whose frame is missing; a plain
            // movie has nobody else to say so.
            const bool undecodable = e.kind() == MediaErrorKind::damaged || e.kind() == MediaErrorKind::decodeFailed;
            if (run->followsSourceFrames || !undecodable) d.error = std::current_exception();
        } catch (...) {
            d.error = std::current_exception();
        }
        first = false;
        if (shown) d.frame = std::move(shown->buffer);
        const bool failed = d.error != nullptr;
        const MediaTime next = d.next;
        if (!run->pushDecoded(trackID, std::move(d), options_.decodeAheadFrames, stop)) return;
        if (failed || !run->playing) return;
        t = next;
        if (t >= run->duration) return;
    }
}

void Player::soundLoop(const std::shared_ptr<Run>& run, std::stop_token stop) {
    try {
        AudioMixer mixer(run->composition, run->mix, [stop] { return stop.stop_requested(); });
        std::int64_t position = run->start.samplePosition(AudioMixer::kSampleRate).value_or(0);
        while (!stop.stop_requested()) {
            {
                std::unique_lock lock(run->mutex);
                if (!run->changed.wait(lock, stop, [&] { return run->sound.size() < kSoundQueueFrames * AudioMixer::kChannelCount; }))
                    return;
            }
            const std::vector<float> chunk = mixer.mix(position, kSoundChunkFrames);
            position += kSoundChunkFrames;
            std::lock_guard lock(run->mutex);
            run->sound.insert(run->sound.end(), chunk.begin(), chunk.end());
            run->changed.notify_all();
        }
    } catch (const MediaCancelled&) {
    } catch (...) {
        runFailed(run, std::current_exception());
    }
}

void Player::pull(const std::shared_ptr<Run>& run, float* out, std::int64_t frames, std::stop_token stop) {
    const std::size_t wanted = static_cast<std::size_t>(frames * AudioMixer::kChannelCount);
    MediaTime time;
    {
        std::unique_lock lock(run->mutex);
        // Without a device deadline the output waits for the mixer, so no sound is skipped.
        if (!options_.output->isRealTime()) run->changed.wait(lock, stop, [&] { return run->sound.size() >= wanted; });
        const std::size_t got = std::min(wanted, run->sound.size());
        std::copy_n(run->sound.begin(), got, out);
        std::fill(out + got, out + wanted, 0.0f);
        run->sound.erase(run->sound.begin(), run->sound.begin() + static_cast<std::ptrdiff_t>(got));
        time = run->start + MediaTime::fromSamples(run->pulledFrames);
        run->pulledFrames += frames;
        run->changed.notify_all();
    }
    std::shared_ptr<const std::function<void(const float*, std::int64_t, MediaTime)>> tap;
    {
        std::lock_guard lock(tapMutex_);
        tap = audioTap_;
    }
    if (tap) (*tap)(out, frames, time);
    if (muted_) std::fill(out, out + wanted, 0.0f);
}

void Player::startClock(const std::shared_ptr<Run>& run) {
    if (run->clockStarted) return;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        const std::stop_token stop = run->stop.get_token();
        std::lock_guard clockLock(run->clockMutex);
        options_.output->start([this, weak = std::weak_ptr<Run>(run), stop](float* out, std::int64_t frames) {
            if (std::shared_ptr<Run> r = weak.lock()) pull(r, out, frames, stop);
            else std::fill_n(out, frames * AudioMixer::kChannelCount, 0.0f);
        });
        run->clockStarted = true;
    }
    std::lock_guard lock(run->mutex);
    run->changed.notify_all();
}

std::int64_t Player::clockSamples(Run& run) const {
    std::lock_guard lock(run.clockMutex);
    return run.heldSamples + (run.clockStarted ? options_.output->playedFrames() : 0);
}

double Player::position(Run& run) {
    return run.start.seconds() + static_cast<double>(clockSamples(run)) / SoundOutput::kSampleRate;
}

bool Player::waitForPosition(const std::shared_ptr<Run>& run, double seconds, std::stop_token stop) {
    for (;;) {
        if (stop.stop_requested()) return false;
        // The clock is read before the position: should it move in between, the wait ends early
        // and the loop looks again, rather than waiting for a time that has passed.
        PlaybackClock& clock = options_.output->clock();
        const double hostNow = clock.now();
        const double now = position(*run);
        if (now + kHalfSample >= seconds) return true;
        clock.waitUntil(hostNow + (seconds - now), stop);
    }
}


void Player::observerLoop(const std::shared_ptr<Run>& run, std::stop_token stop) {
    {
        std::unique_lock lock(run->mutex);
        if (!run->changed.wait(lock, stop, [&] { return run->clockStarted.load(); })) return;
    }
    const double end = run->duration.seconds();
    double last = run->start.seconds();
    while (!stop.stop_requested() && last < end) {
        const std::vector<std::shared_ptr<Observer>> observers = currentObservers();
        std::vector<const TimeObserverTimes*> times;
        for (const auto& o : observers) times.push_back(&o->times);
        const double target = nextObserverStop(times, last, end);
        if (!waitForPosition(run, target, stop)) return;
        for (const auto& o : observers) {
            const TimeObserverFiring firing = observerFiringAt(o->times, last, target);
            if (firing.periodic)
                postToMainQueue([o, fired = *firing.periodic] {
                    if (!o->removed) o->periodic(fired);
                });
            for (std::size_t i = 0; i < firing.boundariesPassed; ++i)
                postToMainQueue([o] {
                    if (!o->removed) o->boundary();
                });
        }
        last = target;
    }
}

void Player::present(const std::shared_ptr<Run>& run, const PendingFrame& frame, PixelBuffer buffer) {
    std::shared_ptr<FrameSink> sink;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        newest_ = PresentedFrame{frame.time, buffer};
        // The item's last frame shows to its end.
        newestEnd_ = frame.next < run->duration ? frame.next : MediaTime::invalid();
        newestRunConfig_ = run->configGeneration;
        sink = options_.sink;
    }
    if (sink) sink->present(PresentedFrame{frame.time, std::move(buffer)});
}

void Player::runReachedEnd(const std::shared_ptr<Run>& run) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        run->ended = true;
        rate_ = 0;
        time_ = run->duration;
        handler = playedToEnd_;
    }
    run->stop.request_stop();
    options_.output->stop();
    postPeriodic(run->duration);
    if (handler) postToMainQueue(handler);
    returnFreedHeapMemorySoon();  // the play is over, as when it is paused
}

void Player::runFailed(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    // Stopped first, so that reading the position never waits for sound that will not come.
    run->stop.request_stop();
    const MediaTime at = min(run->start + MediaTime::fromSamples(clockSamples(*run)), run->duration);
    std::function<void(std::exception_ptr)> failedToPlay;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        run->ended = true;
        rate_ = 0;
        time_ = at;
        // Only an item that had become playable fails "to play to its end"; one that never
        // loaded reports through its status alone.
        if (run->item->status() == PlayerItemStatus::readyToPlay) failedToPlay = failedToPlayToEnd_;
    }
    run->item->setStatus(PlayerItemStatus::failed, error);
    options_.output->stop();
    finishSeek(run->seekID, false);
    if (failedToPlay) postToMainQueue([failedToPlay, error] { failedToPlay(error); });
}

}  // namespace kavri::av
