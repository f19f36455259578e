#include "Export/TimelineFrameSource.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Platform/Foundation/Errors.hpp"

namespace kavri {
namespace {

// Frames composed ahead of the caller, and decoded ahead of the compositor per track.
constexpr std::size_t kFramesInFlight = 4;
constexpr std::size_t kDecodedAhead = 6;

struct Decoded {
    std::optional<av::PixelBuffer> frame;
    std::exception_ptr error;
};

}  // namespace

// The decoded frames of one composition track, in output frame order, from a worker thread.
class TimelineFrameSource::TrackDecoder {
public:
    TrackDecoder(av::FrameReaderPool& pool, const av::Composition& composition, const av::VideoComposition& video,
                 av::TrackID trackID, av::PixelFormat format, std::int64_t frameCount)
        : worker_([this, &pool, &composition, &video, trackID, format, frameCount](std::stop_token stop) {
              run(pool, composition, video, trackID, format, frameCount, stop);
          }) {}

    Decoded next(const dispatch::CancellationToken& token) {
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
    void run(av::FrameReaderPool& pool, const av::Composition& composition, const av::VideoComposition& video,
             av::TrackID trackID, av::PixelFormat format, std::int64_t frameCount, std::stop_token stop) {
        av::FrameReaderLease readers(pool, format, false);
        const av::CompositionTrack* track = composition.track(trackID);
        for (std::int64_t i = 0; i < frameCount && !stop.stop_requested(); ++i) {
            Decoded d;
            try {
                const av::MediaTime t = video.frameDuration * i;
                auto instruction = video.instructionAt(t);
                const std::vector<av::TrackID> needed = instruction ? instruction->requiredSourceTrackIDs() : std::vector<av::TrackID>{};
                const av::CompositionSegment* segment = track ? track->segmentAt(t) : nullptr;
                if (segment && !segment->isEmpty() && std::find(needed.begin(), needed.end(), trackID) != needed.end())
                    d.frame = readers.frameAt(segment->source->path, segment->source->index, segment->sourceTime(t), stop).buffer;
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
                                         int width, int height, std::int64_t frameCount, dispatch::CancellationToken token)
    : composition_(std::move(composition)),
      video_(std::move(video)),
      frameCount_(std::max<std::int64_t>(frameCount, 0)),
      token_(std::move(token)),
      signal_(std::make_shared<RequestSignal>()) {
    compositor_ = video_.customVideoCompositorClass.make();
    context_ = av::VideoRenderContext{width, height, compositor_->outputPixelFormat(), video_.colorProperties, video_.frameDuration};
    compositor_->renderContextChanged(context_);
    for (const auto& instruction : video_.instructions)
        for (av::TrackID id : instruction->requiredSourceTrackIDs()) {
            const av::CompositionTrack* track = composition_->track(id);
            if (track && track->mediaType() == av::MediaType::video && !decoders_.count(id))
                decoders_.emplace(id, std::make_unique<TrackDecoder>(pool_, *composition_, video_, id, compositor_->sourcePixelFormat(),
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
    compositor_->cancelAllPendingVideoCompositionRequests();
    decoders_.clear();
}

void TimelineFrameSource::request(std::int64_t index) {
    std::map<av::TrackID, av::PixelBuffer> sources;
    for (auto& [id, decoder] : decoders_) {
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
    compositor_->startVideoCompositionRequest(request);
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
