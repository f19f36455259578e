#include "Export/TimelineFrameSource.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Platform/AV/MediaError.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

// Frames composed at once (each on a compositor of its own), and decoded ahead per track.
constexpr std::size_t kFramesInFlight = 8;
constexpr std::size_t kDecodedAhead = 6;

struct Decoded {
    std::optional<av::PixelBuffer> frame;
    std::exception_ptr error;
};

}  // namespace

// The decoded frames of one composition track for the output frames that show its picture,
// from a worker thread that starts shortly before them and ends after them, so that a timeline
// of many clips keeps only a few decoders (and their threads' memory) alive at once.
class TimelineFrameSource::TrackDecoder {
public:
    TrackDecoder(av::FrameReaderPool& pool, const av::Composition& composition, const av::VideoComposition& video,
                 av::TrackID trackID, av::PixelFormat format, std::int64_t frameCount)
        : pool_(pool), composition_(composition), video_(video), trackID_(trackID), format_(format) {
        const av::CompositionTrack* track = composition.track(trackID);
        std::optional<double> first;
        double last = 0;
        if (track)
            for (const av::CompositionSegment& segment : track->segments())
                if (!segment.isEmpty()) {
                    if (!first) first = segment.target.start.seconds();
                    last = (segment.target.start + segment.target.duration).seconds();
                }
        const double f = video.frameDuration.seconds();
        first_ = first ? std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(*first / f)), 0, frameCount) : frameCount;
        end_ = first ? std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(last / f)), first_, frameCount) : first_;
    }

    // Whether output frame `index` may show this track's picture.
    bool covers(std::int64_t index) const { return index >= first_ && index < end_; }
    // Starts decoding once the output comes within reach of the track's first picture.
    void approach(std::int64_t index) {
        if (started_ || index + static_cast<std::int64_t>(kDecodedAhead) < first_ || first_ >= end_) return;
        started_ = true;
        worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    // The frame for output frame `index`, which covers() must hold for; frames are taken in order.
    Decoded next(const dispatch::CancellationToken& token) {
        approach(first_);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || token.isCancelled(); });
        if (queue_.empty()) throw dispatch::Cancelled();
        Decoded d = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        return d;
    }
    // Wakes a wait in next() so that it sees the cancellation.
    void wake() {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

private:
    void run(std::stop_token stop) {
        av::FrameReaderLease readers(pool_, format_, false);
        const av::CompositionTrack* track = composition_.track(trackID_);
        for (std::int64_t i = first_; i < end_ && !stop.stop_requested(); ++i) {
            Decoded d;
            try {
                const av::MediaTime t = video_.frameDuration * i;
                auto instruction = video_.instructionAt(t);
                const std::vector<av::TrackID> needed = instruction ? instruction->requiredSourceTrackIDs() : std::vector<av::TrackID>{};
                const av::CompositionSegment* segment = track ? track->segmentAt(t) : nullptr;
                if (segment && !segment->isEmpty() && std::find(needed.begin(), needed.end(), trackID_) != needed.end())
                    d.frame = readers.frameAt(segment->source->path, segment->source->index, segment->sourceTime(t), stop).buffer;
            } catch (const av::MediaError& e) {
                // The compositor reports a frame it is not given by the clip it belongs to.
                const bool undecodable = e.kind() == av::MediaErrorKind::damaged || e.kind() == av::MediaErrorKind::decodeFailed;
                if (!undecodable) d.error = std::current_exception();
            } catch (...) {
                d.error = std::current_exception();
            }
            const bool failed = d.error != nullptr;
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [&] { return queue_.size() < kDecodedAhead; })) return;
            queue_.push_back(std::move(d));
            changed_.notify_all();
            if (failed) return;
        }
    }

    av::FrameReaderPool& pool_;
    const av::Composition& composition_;
    const av::VideoComposition& video_;
    av::TrackID trackID_;
    av::PixelFormat format_;
    std::int64_t first_ = 0;
    std::int64_t end_ = 0;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Decoded> queue_;
    std::jthread worker_;  // last: stopped and joined before the queue goes
};

// Tells the caller that a composition request ended; shared with the requests, which may end on
// the compositor's queue after the source is gone.
struct TimelineFrameSource::RequestSignal {
    std::mutex mutex;
    std::condition_variable changed;
};

TimelineFrameSource::TimelineFrameSource(std::shared_ptr<const av::Composition> composition, av::VideoComposition video,
                                         int width, int height, std::int64_t frameCount, dispatch::CancellationToken token,
                                         bool deep)
    : composition_(std::move(composition)),
      video_(std::move(video)),
      frameCount_(std::max<std::int64_t>(frameCount, 0)),
      token_(std::move(token)),
      signal_(std::make_shared<RequestSignal>()) {
    // A compositor composes one frame at a time; several, each given every n-th frame, keep the
    // cores busy while the encoder takes the frames in order.
    const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, kFramesInFlight);
    for (std::size_t i = 0; i < count; ++i) compositors_.push_back(video_.customVideoCompositorClass.make());
    const av::PixelFormat outputFormat = deep ? av::PixelFormat::rgbaHalf : compositors_.front()->outputPixelFormat();
    const av::PixelFormat sourceFormat = deep ? av::PixelFormat::rgbaHalf : compositors_.front()->sourcePixelFormat();
    context_ = av::VideoRenderContext{width, height, outputFormat, video_.colorProperties, video_.frameDuration};
    for (const auto& compositor : compositors_) compositor->renderContextChanged(context_);
    for (const auto& instruction : video_.instructions)
        for (av::TrackID id : instruction->requiredSourceTrackIDs()) {
            const av::CompositionTrack* track = composition_->track(id);
            if (track && track->mediaType() == av::MediaType::video && !decoders_.count(id))
                decoders_.emplace(id, std::make_unique<TrackDecoder>(pool_, *composition_, video_, id, sourceFormat,
                                                                      frameCount_));
        }
    wake_ = token_.onCancel([this] {
        for (auto& [id, decoder] : decoders_) decoder->wake();
        std::lock_guard lock(signal_->mutex);
        signal_->changed.notify_all();
    });
}

TimelineFrameSource::~TimelineFrameSource() {
    wake_.reset();
    for (const auto& compositor : compositors_) compositor->cancelAllPendingVideoCompositionRequests();
    decoders_.clear();
}

void TimelineFrameSource::request(std::int64_t index) {
    std::map<av::TrackID, av::PixelBuffer> sources;
    for (auto& [id, decoder] : decoders_) {
        decoder->approach(index);
        if (!decoder->covers(index)) continue;
        Decoded d = decoder->next(token_);
        if (d.error) std::rethrow_exception(d.error);
        if (d.frame) sources.emplace(id, std::move(*d.frame));
    }
    const av::MediaTime t = video_.frameDuration * index;
    std::shared_ptr<const av::VideoCompositionInstruction> instruction = video_.instructionAt(t);
    // The last frame may start a hair past the final instruction's rounded end.
    if (!instruction && !video_.instructions.empty()) instruction = video_.instructions.back();
    if (!instruction) throw av::MediaError(av::MediaErrorKind::invalidArgument, "no instruction at " + t.description());
    auto request = std::make_shared<av::VideoCompositionRequest>(instruction, std::move(sources), t, context_,
                                                                 [signal = signal_](const av::VideoCompositionRequest&) {
                                                                     std::lock_guard lock(signal->mutex);
                                                                     signal->changed.notify_all();
                                                                 });
    compositors_[static_cast<std::size_t>(index) % compositors_.size()]->startVideoCompositionRequest(request);
    inFlight_.push_back(std::move(request));
}

std::optional<av::PixelBuffer> TimelineFrameSource::next() {
    while (requested_ < frameCount_ && inFlight_.size() < kFramesInFlight) {
        token_.throwIfCancelled();
        request(requested_++);
    }
    if (inFlight_.empty()) return std::nullopt;
    std::shared_ptr<av::VideoCompositionRequest> oldest = inFlight_.front();
    inFlight_.pop_front();
    {
        std::unique_lock lock(signal_->mutex);
        signal_->changed.wait(lock, [&] {
            return oldest->outcome() != av::VideoCompositionRequest::Outcome::pending || token_.isCancelled();
        });
    }
    token_.throwIfCancelled();
    switch (oldest->outcome()) {
        case av::VideoCompositionRequest::Outcome::frame: return oldest->composedFrame();
        case av::VideoCompositionRequest::Outcome::error: std::rethrow_exception(oldest->error());
        default: throw dispatch::Cancelled();
    }
}

}  // namespace kavri
