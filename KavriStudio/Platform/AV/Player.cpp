#include "Platform/AV/Player.hpp"

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaError.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Dispatch/MainQueue.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <stop_token>
#include <thread>

namespace kavri::av {
namespace {

constexpr std::int64_t kSoundChunkFrames = 2048;
constexpr std::size_t kSoundQueueFrames = 24000;  // half a second of mixed sound ahead of the output
constexpr double kHalfSample = 0.5 / SoundOutput::kSampleRate;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The frame grid of a video composition: frame k is shown from k · frameDuration.
MediaTime nextFrameTime(const MediaTime& t, const MediaTime& frameDuration) {
    const MediaTime scaled = t.convertScale(frameDuration.timescale, MediaTimeRounding::down);
    return MediaTime((floorDiv(scaled.value, frameDuration.value) + 1) * frameDuration.value, frameDuration.timescale);
}

MediaTime frameTimeAtOrBefore(const MediaTime& t, const MediaTime& frameDuration) {
    const MediaTime scaled = t.convertScale(frameDuration.timescale, MediaTimeRounding::down);
    return MediaTime(floorDiv(scaled.value, frameDuration.value) * frameDuration.value, frameDuration.timescale);
}

void post(dispatch::Job job) {
    if (job) dispatch::MainQueue::shared()->post(std::move(job));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PlayerItem

PlayerItem::PlayerItem(std::shared_ptr<const Composition> composition, std::optional<VideoComposition> videoComposition,
                       std::optional<AudioMix> audioMix)
    : composition_(composition ? std::move(composition) : std::make_shared<Composition>()),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)) {}

std::shared_ptr<PlayerItem> PlayerItem::fromFile(const std::string& path) {
    const MediaInfo info = probeMedia(path);
    auto composition = std::make_shared<Composition>();
    if (!info.videoTracks.empty()) {
        const SourceTrack source{path, MediaType::video, 0, info.videoTracks[0].timeRange};
        if (!source.timeRange.isEmpty())
            composition->addMutableTrack(MediaType::video)->insertTimeRange(source.timeRange, source, source.timeRange.start);
    }
    if (!info.audioTracks.empty()) {
        const SourceTrack source{path, MediaType::audio, 0, info.audioTracks[0].timeRange};
        if (!source.timeRange.isEmpty())
            composition->addMutableTrack(MediaType::audio)->insertTimeRange(source.timeRange, source, source.timeRange.start);
    }
    return std::make_shared<PlayerItem>(std::move(composition));
}

std::optional<VideoComposition> PlayerItem::videoComposition() const {
    std::lock_guard lock(mutex_);
    return videoComposition_;
}

std::optional<AudioMix> PlayerItem::audioMix() const {
    std::lock_guard lock(mutex_);
    return audioMix_;
}

void PlayerItem::setVideoComposition(std::optional<VideoComposition> videoComposition) {
    {
        std::lock_guard lock(mutex_);
        videoComposition_ = std::move(videoComposition);
    }
    changed();
}

void PlayerItem::setAudioMix(std::optional<AudioMix> audioMix) {
    {
        std::lock_guard lock(mutex_);
        audioMix_ = std::move(audioMix);
    }
    changed();
}

void PlayerItem::setVideoCompositionAndAudioMix(std::optional<VideoComposition> videoComposition, std::optional<AudioMix> audioMix) {
    {
        std::lock_guard lock(mutex_);
        videoComposition_ = std::move(videoComposition);
        audioMix_ = std::move(audioMix);
    }
    changed();
}

void PlayerItem::changed() {
    std::function<void()> onChange;
    {
        std::lock_guard lock(mutex_);
        onChange = onChange_;
    }
    if (onChange) onChange();
}

PlayerItemStatus PlayerItem::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::exception_ptr PlayerItem::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

std::string PlayerItem::errorMessage() const {
    const std::exception_ptr e = error();
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

void PlayerItem::setStatusHandler(std::function<void(PlayerItemStatus)> handler) {
    std::lock_guard lock(mutex_);
    statusHandler_ = std::move(handler);
}

void PlayerItem::setStatus(PlayerItemStatus status, std::exception_ptr error) {
    std::function<void(PlayerItemStatus)> handler;
    {
        std::lock_guard lock(mutex_);
        if (status_ == status || status_ == PlayerItemStatus::failed) return;
        status_ = status;
        error_ = std::move(error);
        handler = statusHandler_;
    }
    if (handler) post([handler, status] { handler(status); });
}

std::shared_ptr<VideoCompositor> PlayerItem::customVideoCompositor() const {
    std::lock_guard lock(mutex_);
    return compositor_;
}

std::shared_ptr<VideoCompositor> PlayerItem::compositorFor(const VideoCompositorClass& compositorClass) {
    std::lock_guard lock(mutex_);
    if (!compositor_ || compositorName_ != compositorClass.name) {
        if (!compositorClass.make) throw MediaError(MediaErrorKind::invalidArgument, "video composition without compositor");
        compositor_ = compositorClass.make();
        compositorName_ = compositorClass.name;
        if (!compositor_) throw MediaError(MediaErrorKind::invalidArgument, "compositor not made: " + compositorClass.name);
    }
    return compositor_;
}

// ---------------------------------------------------------------------------------------------
// Player: one run per continuous stretch of playback (or one paused frame). A seek, a pause, a
// new item or a new composition ends the run and starts another, so nothing stale is shown.

struct Player::Run {
    struct Decoded {
        MediaTime time;
        std::optional<PixelBuffer> frame;
        std::exception_ptr error;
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
    std::shared_ptr<VideoCompositor> compositor;
    VideoRenderContext context;
    std::vector<TrackID> decodeTracks;

    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::map<TrackID, std::deque<Decoded>> queues;
    std::deque<float> sound;
    std::int64_t pulledFrames = 0;
    std::atomic<bool> clockStarted{false};
    bool ended = false;  // under the player's mutex
    std::vector<std::thread> threads;

    MediaTime renderTime(const MediaTime& t) const {
        if (t < duration || !video) return t;
        // The end of the item shows its last frame.
        const MediaTime fd = video->frameDuration;
        const MediaTime last = frameTimeAtOrBefore(duration, fd);
        return last < duration ? last : max(MediaTime::zero(), last - fd);
    }

    MediaTime firstTime() const {
        if (!skipFirst) return start;
        return video ? nextFrameTime(start, video->frameDuration) : start;
    }
};

Player::Player(PlayerOptions options) : options_(std::move(options)) {
    if (!options_.output) options_.output = std::make_shared<NullSoundOutput>();
    options_.decodeAheadFrames = std::max(1, options_.decodeAheadFrames);
    options_.framesInFlight = std::max(1, options_.framesInFlight);
}

Player::~Player() {
    std::lock_guard control(control_);
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard lock(mutex_);
        item = item_;
    }
    if (item) {
        std::lock_guard lock(item->mutex_);
        item->onChange_ = nullptr;
    }
    stopRun();
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    std::lock_guard control(control_);
    std::shared_ptr<PlayerItem> old;
    SeekCompletion dropped;
    bool playing;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(item_, item);
        time_ = MediaTime::zero();
        dropped = std::exchange(seekCompletion_, nullptr);
        seekID_ = 0;
        ++configGeneration_;
        playing = rate_ == 1;
    }
    if (old && old != item) {
        std::lock_guard lock(old->mutex_);
        old->onChange_ = nullptr;
    }
    if (item) {
        std::lock_guard lock(item->mutex_);
        item->onChange_ = [this] { itemChanged(); };
    }
    if (dropped) post([dropped] { dropped(false); });
    restart(MediaTime::zero(), playing, false);
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    std::lock_guard lock(mutex_);
    return item_;
}

void Player::play() {
    std::lock_guard control(control_);
    MediaTime start;
    bool skip;
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 1) return;
        rate_ = 1;
        if (!item_) return;
        start = time_;
        // The frame at the start is on screen already: playback goes on from the next one.
        skip = seekID_ == 0 && newest_ && newest_->time == start && newestRunConfig_ == configGeneration_;
    }
    postPeriodic(start);
    restart(start, true, skip);
}

void Player::pause() {
    std::lock_guard control(control_);
    const MediaTime now = currentTime();
    bool skip;
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 0) return;
        rate_ = 0;
        time_ = now;
        skip = seekID_ == 0;
        if (!item_) return;
    }
    postPeriodic(now);
    restart(now, false, skip);
}

double Player::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

bool Player::setRate(double rate) {
    if (!supportsRate(rate)) return false;
    if (rate == 0) pause();
    else play();
    return true;
}

MediaTime Player::currentTime() const {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(mutex_);
        if (!run_ || !run_->playing || run_->ended) return time_;
        run = run_;
    }
    MediaTime t = run->start;
    if (run->clockStarted) t = run->start + MediaTime::fromSamples(options_.output->playedFrames());
    return min(max(t, MediaTime::zero()), run->duration);
}

void Player::seek(const MediaTime& time, SeekCompletion completion) {
    seek(time, MediaTime::zero(), MediaTime::zero(), std::move(completion));
}

void Player::seek(const MediaTime& time, const MediaTime& toleranceBefore, const MediaTime& toleranceAfter,
                  SeekCompletion completion) {
    std::lock_guard control(control_);
    if (!time.isNumeric()) {
        if (completion) post([completion] { completion(false); });
        return;
    }
    std::shared_ptr<PlayerItem> item = currentItem();
    if (!item) {
        if (completion) post([completion] { completion(false); });
        return;
    }
    MediaTime target = min(max(time, MediaTime::zero()), item->duration());
    const std::optional<VideoComposition> video = item->videoComposition();
    const bool tolerant = toleranceBefore > MediaTime::zero() || toleranceAfter > MediaTime::zero();
    if (tolerant && video && video->frameDuration.isNumeric() && video->frameDuration > MediaTime::zero()) {
        // The frame boundary nearest the time, when the tolerances allow one.
        const MediaTime before = frameTimeAtOrBefore(target, video->frameDuration);
        const MediaTime after = before + video->frameDuration;
        const bool beforeOK = target - before <= toleranceBefore, afterOK = after - target <= toleranceAfter && after <= item->duration();
        if (beforeOK && (!afterOK || target - before <= after - target)) target = before;
        else if (afterOK) target = after;
    }
    SeekCompletion dropped;
    bool playing;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(seekCompletion_, std::move(completion));
        seekID_ = nextRunID_++;
        time_ = target;
        playing = rate_ == 1;
    }
    if (dropped) post([dropped] { dropped(false); });
    restart(target, playing, false);
}

void Player::cancelPendingSeeks() {
    SeekCompletion dropped;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(seekCompletion_, nullptr);
        seekID_ = 0;
    }
    if (dropped) post([dropped] { dropped(false); });
}

TimeObserverToken Player::addPeriodicTimeObserver(const MediaTime& interval, std::function<void(MediaTime)> block) {
    if (!interval.isNumeric() || interval <= MediaTime::zero())
        throw MediaError(MediaErrorKind::invalidArgument, "observer interval");
    auto observer = std::make_shared<Observer>();
    observer->interval = interval;
    observer->periodic = std::move(block);
    std::lock_guard lock(mutex_);
    observers_[nextToken_] = observer;
    return nextToken_++;
}

TimeObserverToken Player::addBoundaryTimeObserver(std::vector<MediaTime> times, std::function<void()> block) {
    auto observer = std::make_shared<Observer>();
    std::sort(times.begin(), times.end());
    observer->boundaries = std::move(times);
    observer->boundary = std::move(block);
    std::lock_guard lock(mutex_);
    observers_[nextToken_] = observer;
    return nextToken_++;
}

void Player::removeTimeObserver(TimeObserverToken token) {
    std::lock_guard lock(mutex_);
    auto it = observers_.find(token);
    if (it == observers_.end()) return;
    it->second->removed = true;
    observers_.erase(it);
}

void Player::setPlayedToEndHandler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    playedToEnd_ = std::move(handler);
}

void Player::setFrameSink(std::shared_ptr<FrameSink> sink) {
    std::lock_guard lock(mutex_);
    options_.sink = std::move(sink);
}

std::optional<PresentedFrame> Player::newestPresentedFrame() const {
    std::lock_guard lock(mutex_);
    return newest_;
}

void Player::setAudioTap(std::function<void(const float*, std::int64_t, MediaTime)> tap) {
    std::lock_guard lock(tapMutex_);
    audioTap_ = tap ? std::make_shared<const std::function<void(const float*, std::int64_t, MediaTime)>>(std::move(tap)) : nullptr;
}

void Player::itemChanged() {
    std::lock_guard control(control_);
    const MediaTime now = currentTime();
    bool playing;
    {
        std::lock_guard lock(mutex_);
        time_ = now;
        playing = rate_ == 1;
        ++configGeneration_;
    }
    restart(now, playing, false);
}

void Player::postPeriodic(const MediaTime& time) {
    std::vector<std::shared_ptr<Observer>> periodic;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_)
            if (observer->interval) periodic.push_back(observer);
    }
    for (const auto& observer : periodic)
        post([observer, time] {
            if (!observer->removed) observer->periodic(time);
        });
}

void Player::finishSeek(std::uint64_t seekID, bool finished) {
    if (seekID == 0) return;
    SeekCompletion completion;
    MediaTime time;
    {
        std::lock_guard lock(mutex_);
        if (seekID_ != seekID) return;
        completion = std::exchange(seekCompletion_, nullptr);
        seekID_ = 0;
        time = time_;
    }
    if (finished) postPeriodic(time);
    if (completion) post([completion, finished] { completion(finished); });
}

// ---------------------------------------------------------------------------------------------
// Runs

void Player::restart(const MediaTime& start, bool playing, bool skipFirst) {
    stopRun();
    auto run = std::make_shared<Run>();
    {
        std::lock_guard lock(mutex_);
        if (!item_) return;
        run->id = nextRunID_++;
        run->configGeneration = configGeneration_;
        run->item = item_;
        run->seekID = seekID_;
    }
    run->composition = run->item->composition();
    run->duration = run->composition->duration();
    run->start = start;
    run->playing = playing;
    run->skipFirst = skipFirst;
    {
        // Published only once complete: other threads read these fields without the run's lock.
        std::lock_guard lock(mutex_);
        run_ = run;
    }
    run->threads.emplace_back([this, run] { renderLoop(run, run->stop.get_token()); });
}

void Player::stopRun() {
    std::shared_ptr<Run> old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(run_, nullptr);
    }
    if (!old) return;
    old->stop.request_stop();
    options_.output->stop();
    for (std::thread& t : old->threads) t.join();
    old->threads.clear();
    // Requests the run started and nobody waits for any more end now.
    if (old->compositor) old->compositor->cancelAllPendingVideoCompositionRequests();
}

bool Player::loadItem(const std::shared_ptr<Run>& run) {
    PlayerItem& item = *run->item;
    if (item.status() == PlayerItemStatus::failed) {
        finishSeek(run->seekID, false);
        return false;
    }
    try {
        std::optional<VideoComposition> video = item.videoComposition();
        if (item.status() == PlayerItemStatus::unknown)
            for (const std::string& path : run->composition->sourcePaths()) probeMedia(path);
        if (!video) {
            // A plain movie: its first video track, turned upright, at its own size and rate.
            for (const CompositionTrack* track : run->composition->tracks(MediaType::video)) {
                const CompositionSegment* media = nullptr;
                for (const CompositionSegment& s : track->segments())
                    if (!s.isEmpty()) {
                        media = &s;
                        break;
                    }
                if (!media) continue;
                const VideoTrackInfo info = probeMedia(media->source->path).videoTracks.at(static_cast<std::size_t>(media->source->index));
                const bool swap = !info.preferredTransform.isIdentity() && info.preferredTransform.a == 0;
                VideoComposition implicit;
                implicit.renderWidth = swap ? info.height : info.width;
                implicit.renderHeight = swap ? info.width : info.height;
                if (info.frameDuration.isNumeric() && info.frameDuration > MediaTime::zero()) implicit.frameDuration = info.frameDuration;
                implicit.colorProperties = info.colorTags;
                implicit.instructions.push_back(std::make_shared<TrackListInstruction>(
                    MediaTimeRange::fromStartEnd(MediaTime::zero(), run->duration), std::vector<TrackID>{track->trackID()}));
                implicit.customVideoCompositorClass = PassthroughVideoCompositor::compositorClass();
                video = std::move(implicit);
                run->orientSources = true;
                break;
            }
        }
        if (video) {
            if (video->renderWidth <= 0 || video->renderHeight <= 0 || !video->frameDuration.isNumeric() ||
                video->frameDuration <= MediaTime::zero())
                throw MediaError(MediaErrorKind::invalidArgument, "video composition size or frame duration");
            run->compositor = item.compositorFor(video->customVideoCompositorClass);
            run->context = VideoRenderContext{video->renderWidth, video->renderHeight, run->compositor->outputPixelFormat(),
                                              video->colorProperties, video->frameDuration};
            run->compositor->renderContextChanged(run->context);
            for (const auto& instruction : video->instructions)
                for (TrackID id : instruction->requiredSourceTrackIDs()) {
                    const CompositionTrack* track = run->composition->track(id);
                    if (track && track->mediaType() == MediaType::video &&
                        std::find(run->decodeTracks.begin(), run->decodeTracks.end(), id) == run->decodeTracks.end())
                        run->decodeTracks.push_back(id);
                }
        }
        run->video = std::move(video);
        run->mix = item.audioMix();
        item.setStatus(PlayerItemStatus::readyToPlay, nullptr);
        return true;
    } catch (...) {
        runFailed(run, std::current_exception());
        return false;
    }
}

void Player::renderLoop(const std::shared_ptr<Run>& run, std::stop_token stop) {
    if (!loadItem(run)) return;
    std::vector<std::jthread> workers;
    std::jthread observer;
    if (run->playing) {
        workers.emplace_back([this, run, stop] { soundLoop(run, stop); });
        observer = std::jthread([this, run, stop] { observerLoop(run, stop); });
    }
    // The end is told after every observer time up to it.
    auto playToEnd = [&] {
        startClock(run);
        if (!waitForPosition(run, run->duration.seconds(), stop)) return;
        if (observer.joinable()) observer.join();
        if (!stop.stop_requested()) runReachedEnd(run);
    };
    if (!run->video) {
        finishSeek(run->seekID, true);
        if (run->playing) playToEnd();
        run->stop.request_stop();
        return;
    }
    MediaTime t = run->firstTime();
    // A pause keeps the frame on screen: nothing new to decode or compose.
    const bool hasFrames = !(run->skipFirst && (!run->playing || t >= run->duration));
    if (hasFrames)
        for (TrackID id : run->decodeTracks) workers.emplace_back([this, run, id, stop] { decodeLoop(run, id, stop); });

    struct Pending {
        MediaTime time;
        std::shared_ptr<VideoCompositionRequest> request;
    };
    std::deque<Pending> inFlight;
    bool firstShown = false;
    const std::weak_ptr<Run> weakRun = run;

    // Waits for the oldest request, then for its time on the clock, and shows it.
    auto presentFront = [&]() -> bool {
        Pending& front = inFlight.front();
        {
            std::unique_lock lock(run->mutex);
            run->changed.wait(lock, stop, [&] { return front.request->outcome() != VideoCompositionRequest::Outcome::pending; });
        }
        if (stop.stop_requested()) return false;
        switch (front.request->outcome()) {
            case VideoCompositionRequest::Outcome::frame: {
                if (run->playing) {
                    startClock(run);
                    if (!waitForPosition(run, front.time.seconds(), stop)) return false;
                }
                present(run, front.time, *front.request->composedFrame());
                if (!firstShown) {
                    firstShown = true;
                    finishSeek(run->seekID, true);
                }
                break;
            }
            case VideoCompositionRequest::Outcome::error:
                runFailed(run, front.request->error());
                return false;
            default:
                return false;
        }
        inFlight.pop_front();
        return true;
    };

    bool ok = true;
    while (ok && hasFrames) {
        std::map<TrackID, PixelBuffer> sources;
        std::exception_ptr error;
        {
            std::unique_lock lock(run->mutex);
            for (TrackID id : run->decodeTracks) {
                std::deque<Run::Decoded>& queue = run->queues[id];
                if (!run->changed.wait(lock, stop, [&] { return !queue.empty(); })) break;
                Run::Decoded d = std::move(queue.front());
                queue.pop_front();
                if (d.error && !error) error = d.error;
                if (d.frame) sources.emplace(id, std::move(*d.frame));
            }
            run->changed.notify_all();
        }
        if (stop.stop_requested()) {
            ok = false;
            break;
        }
        if (error) {
            runFailed(run, error);
            ok = false;
            break;
        }
        const MediaTime renderTime = run->renderTime(t);
        std::shared_ptr<const VideoCompositionInstruction> instruction = run->video->instructionAt(renderTime);
        if (!instruction) {
            runFailed(run, std::make_exception_ptr(MediaError(MediaErrorKind::invalidArgument, "no instruction at " + renderTime.description())));
            ok = false;
            break;
        }
        auto request = std::make_shared<VideoCompositionRequest>(
            instruction, std::move(sources), renderTime, run->context, [weakRun](const VideoCompositionRequest&) {
                if (std::shared_ptr<Run> r = weakRun.lock()) {
                    std::lock_guard lock(r->mutex);
                    r->changed.notify_all();
                }
            });
        inFlight.push_back(Pending{renderTime, request});
        run->compositor->startVideoCompositionRequest(request);
        if (!run->playing) break;
        if (static_cast<int>(inFlight.size()) >= options_.framesInFlight && !presentFront()) {
            ok = false;
            break;
        }
        t = nextFrameTime(t, run->video->frameDuration);
        if (t >= run->duration) break;
    }
    while (ok && !inFlight.empty()) ok = presentFront();
    if (ok && run->playing) playToEnd();
    if (!ok || run->playing) run->stop.request_stop();
}

struct Player::PooledReader {
    std::string path;
    int index = 0;
    PixelFormat format = PixelFormat::bgra8;
    bool orient = false;
    // Read by the reader's cancellation check, on the thread that holds the reader.
    std::shared_ptr<std::stop_token> stop = std::make_shared<std::stop_token>();
    std::unique_ptr<FrameReader> reader;
};

std::unique_ptr<Player::PooledReader> Player::takeReader(const std::string& path, int index, PixelFormat format, bool orient) {
    {
        std::lock_guard lock(readerMutex_);
        for (auto it = readerPool_.begin(); it != readerPool_.end(); ++it) {
            const PooledReader& r = **it;
            if (r.path == path && r.index == index && r.format == format && r.orient == orient) {
                std::unique_ptr<PooledReader> taken = std::move(*it);
                readerPool_.erase(it);
                return taken;
            }
        }
    }
    auto pooled = std::make_unique<PooledReader>();
    pooled->path = path;
    pooled->index = index;
    pooled->format = format;
    pooled->orient = orient;
    FrameReaderOptions options;
    options.pixelFormat = format;
    options.appliesPreferredTrackTransform = orient;
    options.videoTrack = index;
    pooled->reader = std::make_unique<FrameReader>(path, options, [stop = pooled->stop] { return stop->stop_requested(); });
    return pooled;
}

void Player::returnReader(std::unique_ptr<PooledReader> reader) {
    constexpr std::size_t kKeptReaders = 8;
    std::lock_guard lock(readerMutex_);
    readerPool_.push_back(std::move(reader));
    if (readerPool_.size() > kKeptReaders) readerPool_.erase(readerPool_.begin());
}

void Player::decodeLoop(const std::shared_ptr<Run>& run, TrackID trackID, std::stop_token stop) {
    std::vector<std::unique_ptr<PooledReader>> readers;
    // Readers go back to the pool unless a cancellation interrupted them mid-frame.
    struct GiveBack {
        Player& player;
        std::vector<std::unique_ptr<PooledReader>>& readers;
        ~GiveBack() {
            for (auto& r : readers)
                if (r) player.returnReader(std::move(r));
        }
    } giveBack{*this, readers};
    const CompositionTrack* track = run->composition->track(trackID);
    const PixelFormat format = run->compositor->sourcePixelFormat();
    MediaTime t = run->firstTime();
    for (;;) {
        Run::Decoded d{t, std::nullopt, nullptr};
        PooledReader* used = nullptr;
        try {
            const MediaTime renderTime = run->renderTime(t);
            std::shared_ptr<const VideoCompositionInstruction> instruction = run->video->instructionAt(renderTime);
            const std::vector<TrackID> needed = instruction ? instruction->requiredSourceTrackIDs() : std::vector<TrackID>{};
            const CompositionSegment* segment = track ? track->segmentAt(renderTime) : nullptr;
            if (segment && !segment->isEmpty() && std::find(needed.begin(), needed.end(), trackID) != needed.end()) {
                auto it = std::find_if(readers.begin(), readers.end(), [&](const auto& r) {
                    return r->path == segment->source->path && r->index == segment->source->index;
                });
                if (it == readers.end()) {
                    readers.push_back(takeReader(segment->source->path, segment->source->index, format, run->orientSources));
                    it = std::prev(readers.end());
                }
                used = it->get();
                *used->stop = stop;
                d.frame = used->reader->frameAt(segment->sourceTime(renderTime)).buffer;
            }
        } catch (const MediaCancelled&) {
            std::erase_if(readers, [&](const auto& r) { return r.get() == used; });
            return;
        } catch (...) {
            std::erase_if(readers, [&](const auto& r) { return r.get() == used; });
            d.error = std::current_exception();
        }
        const bool failed = d.error != nullptr;
        {
            std::unique_lock lock(run->mutex);
            std::deque<Run::Decoded>& queue = run->queues[trackID];
            if (!run->changed.wait(lock, stop, [&] { return static_cast<int>(queue.size()) < options_.decodeAheadFrames; })) return;
            queue.push_back(std::move(d));
            run->changed.notify_all();
        }
        if (failed || !run->playing) return;
        t = nextFrameTime(t, run->video->frameDuration);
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
}

void Player::startClock(const std::shared_ptr<Run>& run) {
    if (run->clockStarted) return;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        const std::stop_token stop = run->stop.get_token();
        options_.output->start([this, weak = std::weak_ptr<Run>(run), stop](float* out, std::int64_t frames) {
            if (std::shared_ptr<Run> r = weak.lock()) pull(r, out, frames, stop);
            else std::fill_n(out, frames * AudioMixer::kChannelCount, 0.0f);
        });
        run->clockStarted = true;
    }
    std::lock_guard lock(run->mutex);
    run->changed.notify_all();
}

double Player::position(Run& run) {
    if (!run.clockStarted) return run.start.seconds();
    return run.start.seconds() + static_cast<double>(options_.output->playedFrames()) / SoundOutput::kSampleRate;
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
    auto nextMultiple = [](double after, const MediaTime& interval) {
        const double step = interval.seconds();
        return static_cast<std::int64_t>(std::floor(after / step + 1e-9)) + 1;
    };
    while (!stop.stop_requested() && last < end) {
        std::vector<std::shared_ptr<Observer>> observers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [token, observer] : observers_) observers.push_back(observer);
        }
        // Looked at again at least every quarter second, so that observers added while playing join in.
        double target = std::min(end, last + 0.25);
        for (const auto& o : observers) {
            if (o->interval) target = std::min(target, (o->interval.value() * nextMultiple(last, *o->interval)).seconds());
            for (const MediaTime& b : o->boundaries)
                if (b.seconds() > last + 1e-9) target = std::min(target, b.seconds());
        }
        if (!waitForPosition(run, target, stop)) return;
        for (const auto& o : observers) {
            if (o->interval) {
                const MediaTime fired = o->interval.value() * nextMultiple(last, *o->interval);
                if (std::abs(fired.seconds() - target) < 1e-9)
                    post([o, fired] {
                        if (!o->removed) o->periodic(fired);
                    });
            }
            for (const MediaTime& b : o->boundaries)
                if (b.seconds() > last + 1e-9 && b.seconds() <= target + 1e-9)
                    post([o] {
                        if (!o->removed) o->boundary();
                    });
        }
        last = target;
    }
}

void Player::present(const std::shared_ptr<Run>& run, const MediaTime& time, PixelBuffer buffer) {
    std::shared_ptr<FrameSink> sink;
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        newest_ = PresentedFrame{time, buffer};
        newestRunConfig_ = run->configGeneration;
        sink = options_.sink;
    }
    if (sink) sink->present(PresentedFrame{time, std::move(buffer)});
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
    if (handler) post(handler);
}

void Player::runFailed(const std::shared_ptr<Run>& run, std::exception_ptr error) {
    // Stopped first, so that reading the position never waits for sound that will not come.
    run->stop.request_stop();
    MediaTime at = run->start;
    if (run->clockStarted) at = min(run->start + MediaTime::fromSamples(options_.output->playedFrames()), run->duration);
    {
        std::lock_guard lock(mutex_);
        if (run_ != run) return;
        run->ended = true;
        rate_ = 0;
        time_ = at;
    }
    run->item->setStatus(PlayerItemStatus::failed, error);
    options_.output->stop();
    finishSeek(run->seekID, false);
}

}  // namespace kavri::av
