#include "Store/TimelinePreviewScheduler.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Store/EditorTransport.hpp"
#include "Store/StudioStore.hpp"
#include "VideoEngine/TimelineAudioMeterSource.hpp"
#include "VideoEngine/TimelinePreparation.hpp"
#include "VideoEngine/TimelineVideoCompositor.hpp"
#include "VideoEngine/VideoPreviewLayout.hpp"
#include "VideoEngine/VideoPreviewScheduler.hpp"

namespace kavri {
namespace {

constexpr double kLeastPreparationInterval = 1.0 / 60;
// What the status says while nothing else is told.
constexpr const char* kIdleStatus = "준비";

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
    std::optional<VideoPreviewContext> shownContext;
    int shownRevision = 0;
    // The previous item's last frame, kept over a new item of the same project until it has its own.
    std::optional<videoengine::PausedVideoFrame> transition;
    std::shared_ptr<Scheduler> scheduler;
    // The offline assets the store's alert has named in its document session.
    std::vector<Uuid> announcedOffline;
    std::optional<Uuid> announcedSession;

    // A file that cannot serve its clips is said by the alert once (when the project opens, or when
    // the file goes while it is open); afterwards the monitor's line and the media list's mark say
    // it, so edits, and undo or redo bringing back a deleted clip of it, go on without an alert.
    // Only a preview that read the file again for a clip forgets it: gone once more, it is said again.
    void announceOffline(const StudioProject& prepared, const std::vector<videoengine::OfflineClip>& offline) {
        if (announcedSession != store->session) {
            announcedOffline.clear();
            announcedSession = store->session;
        }
        const auto isOffline = [&](const Uuid& id) {
            return std::ranges::any_of(offline, [&](const videoengine::OfflineClip& c) { return c.assetID == id; });
        };
        std::erase_if(announcedOffline, [&](const Uuid& id) {
            return !isOffline(id) && std::ranges::any_of(prepared.clips, [&](const TimelineClip& c) {
                       return c.assetID == id && !c.caption && !c.isAdjustmentLayer.value_or(false);
                   });
        });
        std::string lines;
        for (const videoengine::OfflineClip& clip : offline) {
            if (std::ranges::find(announcedOffline, clip.assetID) != announcedOffline.end()) continue;
            announcedOffline.push_back(clip.assetID);
            lines.append(lines.empty() ? "" : "\n").append(clip.reason);
        }
        if (!lines.empty()) store->error = std::move(lines);
        if (*store->offlinePreviewClips != offline) store->offlinePreviewClips = offline;
    }

    // The automatic masks' model notice the status has said in its document session.
    std::optional<std::string> announcedModelNotice;
    std::optional<Uuid> announcedModelSession;

    // A model notice is said once per cause, joined to what the status says (a save, the copies
    // it kept), not in its place; it is said again once the models were had in between.
    void announceModelNotice(const std::optional<std::string>& notice, bool usesAutomaticMasks) {
        if (announcedModelSession != store->session) {
            announcedModelNotice.reset();
            announcedModelSession = store->session;
        }
        if (!notice) {
            if (usesAutomaticMasks) announcedModelNotice.reset();
            return;
        }
        if (notice == announcedModelNotice) return;
        announcedModelNotice = notice;
        const std::string& shown = *store->status;
        if (shown.find(*notice) != std::string::npos) return;
        store->status = shown.empty() || shown == kIdleStatus ? *notice : shown + " · " + *notice;
    }

    // Whether it made a new player item.
    bool show(const LaidOutRequest& laidOut, videoengine::PreparedTimeline prepared) {
        const auto item = player->currentItem();
        const std::optional<VideoPreviewContext> previousContext = std::exchange(shownContext, laidOut.request.context);
        shownRevision = laidOut.request.revision;
        // An item that failed stays failed: a new preparation shows a new one.
        if (item && item->status() != av::PlayerItemStatus::failed && shownLayout == laidOut.layout &&
            item->composition()->trackIDs() == prepared.composition->trackIDs()) {
            av::AudioMix metered = videoengine::TimelineAudioMeterSource::installMix(
                *item, prepared.audioMix, std::move(prepared.meterTracks), prepared.audioCacheLeases);
            item->setVideoCompositionAndAudioMix(std::move(prepared.videoComposition), std::move(metered));
            return false;
        }
        const bool sameProject = previousContext && previousContext->session == laidOut.request.context.session &&
                                 previousContext->projectID == laidOut.request.context.projectID;
        const auto previous = sameProject && item && prepared.videoComposition ? lastComposedFrame(*item) : std::nullopt;
        auto newItem = std::make_shared<av::PlayerItem>(prepared.composition, std::move(prepared.videoComposition));
        newItem->setAudioMix(videoengine::TimelineAudioMeterSource::installMix(
            *newItem, prepared.audioMix, std::move(prepared.meterTracks), prepared.audioCacheLeases));
        player->replaceCurrentItem(std::move(newItem));
        shownLeases = std::move(prepared.audioCacheLeases);
        shownLayout = laidOut.layout;
        shownItemID = Uuid::random();
        transition.reset();
        if (previous) {
            transition = videoengine::PausedVideoFrame{previous->time.seconds(), shownItemID, true, previous->frame,
                                                       previous->colorMode};
        }
        return true;
    }

    static std::optional<videoengine::TimelineVideoCompositor::Snapshot> lastComposedFrame(const av::PlayerItem& item) {
        const auto compositor = std::dynamic_pointer_cast<videoengine::TimelineVideoCompositor>(item.customVideoCompositor());
        if (!compositor) return std::nullopt;
        return compositor->snapshot();
    }
};

TimelinePreviewScheduler::TimelinePreviewScheduler(std::shared_ptr<av::Player> player,
                                                   std::function<void(std::exception_ptr)> showFailure, Executor executor,
                                                   std::shared_ptr<videoengine::ProcessedSoundSource> processedSound)
    : state_(std::make_shared<State>()) {
    if (!executor) executor = [](std::function<void()> job) { dispatch::ThreadPool::shared().async(std::move(job)); };
    state_->player = std::move(player);
    state_->showFailure = std::move(showFailure);
    std::weak_ptr<State> weak = state_;
    state_->scheduler = Scheduler::make(
        [executor = std::move(executor), processedSound = std::move(processedSound)](
            const LaidOutRequest& laidOut, std::function<void(Scheduler::Outcome)> done) {
            executor([project = laidOut.request.project, processedSound, done = std::move(done)] {
                try {
                    // A file that cannot serve its clips costs those clips only: the monitor says which
                    // and why, the rest plays.
                    done(Scheduler::Outcome{videoengine::prepare(project, {}, processedSound,
                                                                 videoengine::MissingMediaFiles::leftOut)});
                } catch (...) {
                    done(Scheduler::Outcome{std::current_exception()});
                }
            });
        },
        [this, weak](const LaidOutRequest& laidOut, Scheduler::Outcome outcome) {
            const auto state = weak.lock();
            if (!state) return;
            if (state->store && !state->store->acceptsVideoPreview(laidOut.request)) return;
            if (auto* failure = std::get_if<std::exception_ptr>(&outcome)) {
                // Only the newest change's failure is said: a gesture's older steps stay quiet.
                if (state->store && laidOut.request.revision != state->store->previewRevision()) return;
                if (state->showFailure) {
                    state->showFailure(*failure);
                } else if (state->store) {
                    state->store->videoPreviewFailed(*failure);
                }
                return;
            }
            auto& prepared = std::get<videoengine::PreparedTimeline>(outcome);
            const std::optional<std::string> notice = prepared.automaticMaskNotice;
            const bool usesAutomaticMasks = std::ranges::any_of(
                prepared.layers, [](const videoengine::VideoRenderLayer& l) { return !l.automaticComponents.empty(); });
            const std::vector<videoengine::OfflineClip> offline = prepared.offlineClips;
            const bool newItem = state->show(laidOut, std::move(prepared));
            if (!state->store) return;
            state->store->videoPreviewShown();
            state->announceOffline(laidOut.request.project, offline);
            state->announceModelNotice(notice, usesAutomaticMasks);
            // The last picture stays over a new item until it shows the playhead's own frame; a
            // new item starts at 0, so it is sought to the playhead, playing or not.
            presentPausedFrame();
            if (newItem) state->store->editorTransport().seek(*state->store->playheadTime, false);
        },
        {}, kLeastPreparationInterval);
}

TimelinePreviewScheduler::~TimelinePreviewScheduler() { state_->scheduler->invalidate(); }

const std::shared_ptr<av::Player>& TimelinePreviewScheduler::player() const { return state_->player; }

std::optional<Uuid> TimelinePreviewScheduler::shownItemID() const {
    if (!state_->player->currentItem()) return std::nullopt;
    return state_->shownItemID;
}

std::optional<TimelinePreviewScheduler::ShownRequest> TimelinePreviewScheduler::shownRequest() const {
    if (!state_->player->currentItem() || !state_->shownContext) return std::nullopt;
    return ShownRequest{*state_->shownContext, state_->shownRevision};
}

void TimelinePreviewScheduler::attach(StudioStore& store) { state_->store = &store; }

std::optional<videoengine::PausedVideoFrame> TimelinePreviewScheduler::pausedFrame(double time) const {
    const auto item = state_->player->currentItem();
    if (!item) return std::nullopt;
    const std::optional<av::VideoComposition> video = item->videoComposition();
    if (!video) return std::nullopt;
    // Until the item has composed the frame under `time`, a new item keeps the previous picture.
    std::optional<videoengine::PausedVideoFrame> frame = composedFrame(*item, *video, time);
    if (!frame) return state_->transition;
    state_->transition.reset();
    return frame;
}

std::optional<videoengine::PausedVideoFrame> TimelinePreviewScheduler::composedFrame(const av::PlayerItem& item,
                                                                                     const av::VideoComposition& video,
                                                                                     double time) const {
    const auto compositor = std::dynamic_pointer_cast<videoengine::TimelineVideoCompositor>(item.customVideoCompositor());
    if (!compositor) return std::nullopt;  // nothing composed yet
    const auto snapshot = compositor->snapshot();
    if (!snapshot) return std::nullopt;
    videoengine::PausedVideoFrame frame{snapshot->time.seconds(), state_->shownItemID, false, std::nullopt,
                                        snapshot->colorMode};
    if (video.instructionAt(snapshot->time) != snapshot->instruction) {
        frame.pixelBuffer = compositor->rerender(video, av::MediaTime::fromSeconds(time));
        if (!frame.pixelBuffer) return std::nullopt;
        return frame;
    }
    if (std::abs(frame.time - time) > video.frameDuration.seconds() / 2) return std::nullopt;
    frame.pixelBuffer = snapshot->frame;
    return frame;
}

void TimelinePreviewScheduler::presentPausedFrame() {
    const StudioStore* store = state_->store;
    std::optional<videoengine::PausedVideoFrame> frame;
    if (store && !*store->showingHome && usesTimeline(store->project->workspace) && *store->shuttleRate == 0 &&
        state_->player->rate() == 0)
        frame = pausedFrame(*store->playheadTime);
    if (frame || pausedPreviewFrame->has_value()) pausedPreviewFrame = std::move(frame);
}

void TimelinePreviewScheduler::resetPausedFramePresentation() {
    if (pausedPreviewFrame->has_value()) pausedPreviewFrame = std::nullopt;
}

void TimelinePreviewScheduler::submit(VideoPreviewRequest request) {
    auto layout = videoengine::VideoPreviewLayout::make(request.project);
    state_->scheduler->submit(LaidOutRequest{std::move(request), std::move(layout)});
}

void TimelinePreviewScheduler::cancel() { state_->scheduler->invalidate(); }

bool TimelinePreviewScheduler::needsNewLayout(const StudioProject& project) {
    return !state_->player->currentItem() || state_->shownLayout != videoengine::VideoPreviewLayout::make(project);
}

bool TimelinePreviewScheduler::showsFailedPreview() const {
    const auto item = state_->player->currentItem();
    return item && item->status() == av::PlayerItemStatus::failed;
}

void TimelinePreviewScheduler::clearPlayer() {
    state_->scheduler->invalidate();
    state_->shownLayout.reset();
    state_->transition.reset();
    resetPausedFramePresentation();
    state_->player->replaceCurrentItem(nullptr);
    state_->shownLeases.clear();
    if (state_->store && !state_->store->offlinePreviewClips->empty())
        state_->store->offlinePreviewClips = std::vector<videoengine::OfflineClip>{};
}

}  // namespace kavri
