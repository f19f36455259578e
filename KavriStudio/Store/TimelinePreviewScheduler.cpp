#include "Store/TimelinePreviewScheduler.hpp"

#include <cmath>
#include <optional>

#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "VideoEngine/VideoPreviewLayout.hpp"
#include "VideoEngine/VideoPreviewScheduler.hpp"

namespace kavri {
namespace {

constexpr double kLeastPreparationInterval = 1.0 / 60;

struct LaidOutRequest {
    VideoPreviewRequest request;
    videoengine::VideoPreviewLayout layout;
};

using Scheduler = videoengine::VideoPreviewScheduler<LaidOutRequest, videoengine::PreparedTimeline>;

}  // namespace

struct TimelinePreviewScheduler::State {
    std::shared_ptr<av::Player> player;
    std::function<void(std::exception_ptr)> showFailure;
    StudioStore* store = nullptr;  // the owner, which outlives its scheduler
    std::optional<videoengine::VideoPreviewLayout> shownLayout;
    Uuid shownItemID;  // new with every new player item
    // The processed sound files the shown item plays; they stay while it may read them.
    std::vector<std::shared_ptr<const videoengine::ProcessedSoundLease>> shownLeases;
    std::shared_ptr<Scheduler> scheduler;

    void show(const LaidOutRequest& laidOut, videoengine::PreparedTimeline prepared) {
        const auto item = player->currentItem();
        if (item && shownLayout == laidOut.layout &&
            item->composition()->trackIDs() == prepared.composition->trackIDs()) {
            item->setVideoCompositionAndAudioMix(std::move(prepared.videoComposition), std::move(prepared.audioMix));
            return;
        }
        player->replaceCurrentItem(std::make_shared<av::PlayerItem>(
            prepared.composition, std::move(prepared.videoComposition), std::move(prepared.audioMix)));
        shownLeases = std::move(prepared.audioCacheLeases);
        shownLayout = laidOut.layout;
        shownItemID = Uuid::random();
    }
};

TimelinePreviewScheduler::TimelinePreviewScheduler(std::shared_ptr<av::Player> player,
                                                   std::function<void(std::exception_ptr)> showFailure, Executor executor)
    : state_(std::make_shared<State>()) {
    if (!executor) executor = [](std::function<void()> job) { dispatch::ThreadPool::shared().async(std::move(job)); };
    state_->player = std::move(player);
    state_->showFailure = std::move(showFailure);
    std::weak_ptr<State> weak = state_;
    state_->scheduler = Scheduler::make(
        [executor = std::move(executor)](const LaidOutRequest& laidOut, std::function<void(Scheduler::Outcome)> done) {
            executor([project = laidOut.request.project, done = std::move(done)] {
                try {
                    done(Scheduler::Outcome{videoengine::prepare(project)});
                } catch (...) {
                    done(Scheduler::Outcome{std::current_exception()});
                }
            });
        },
        [weak](const LaidOutRequest& laidOut, Scheduler::Outcome outcome) {
            const auto state = weak.lock();
            if (!state) return;
            if (state->store && !state->store->acceptsVideoPreview(laidOut.request)) return;
            if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
                if (state->showFailure) {
                    state->showFailure(*failure);
                } else if (state->store) {
                    state->store->videoPreviewFailed(*failure);
                }
                return;
            }
            state->show(laidOut, std::get<videoengine::PreparedTimeline>(std::move(outcome)));
            if (state->store) state->store->videoPreviewShown();
        },
        {}, kLeastPreparationInterval);
}

TimelinePreviewScheduler::~TimelinePreviewScheduler() { state_->scheduler->invalidate(); }

const std::shared_ptr<av::Player>& TimelinePreviewScheduler::player() const { return state_->player; }

void TimelinePreviewScheduler::attach(StudioStore& store) { state_->store = &store; }

std::optional<videoengine::PausedVideoFrame> TimelinePreviewScheduler::pausedFrame(double time) const {
    const auto item = state_->player->currentItem();
    if (!item) return std::nullopt;
    const auto compositor = std::dynamic_pointer_cast<videoengine::TimelineVideoCompositor>(item->customVideoCompositor());
    const std::optional<av::VideoComposition> video = item->videoComposition();
    if (!compositor || !video) return std::nullopt;
    const auto snapshot = compositor->snapshot();
    if (!snapshot) return std::nullopt;
    videoengine::PausedVideoFrame frame{snapshot->time.seconds(), state_->shownItemID, false, std::nullopt,
                                        snapshot->colorMode};
    if (video->instructionAt(snapshot->time) != snapshot->instruction) {
        frame.pixelBuffer = compositor->rerender(*video, av::MediaTime::fromSeconds(time));
        if (!frame.pixelBuffer) return std::nullopt;
        return frame;
    }
    if (std::abs(frame.time - time) > video->frameDuration.seconds() / 2) return std::nullopt;
    frame.pixelBuffer = snapshot->frame;
    return frame;
}

void TimelinePreviewScheduler::submit(VideoPreviewRequest request) {
    auto layout = videoengine::VideoPreviewLayout::make(request.project);
    state_->scheduler->submit(LaidOutRequest{std::move(request), std::move(layout)});
}

void TimelinePreviewScheduler::cancel() { state_->scheduler->invalidate(); }

bool TimelinePreviewScheduler::needsNewLayout(const StudioProject& project) {
    return !state_->player->currentItem() || state_->shownLayout != videoengine::VideoPreviewLayout::make(project);
}

void TimelinePreviewScheduler::clearPlayer() {
    state_->scheduler->invalidate();
    state_->shownLayout.reset();
    state_->player->replaceCurrentItem(nullptr);
    state_->shownLeases.clear();
}

}  // namespace kavri
