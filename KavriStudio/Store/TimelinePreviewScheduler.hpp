#pragma once

#include <functional>
#include <memory>

#include "Platform/AV/Player.hpp"
#include "Platform/AV/PlayerItem.hpp"
#include "Platform/Foundation/Published.hpp"
#include "Store/StoreServices.hpp"
#include "VideoEngine/PausedFrameCover.hpp"
#include "VideoEngine/ProcessedSound.hpp"

namespace kavri {

// The store's program-monitor preview: prepares the newest request's timeline off the main thread
// (one at a time, at most once per 1/60 s) and shows it on the player, swapping a new video
// composition and mix into the shown item when the timeline's layout is unchanged and making a
// new item only when it changed. Attached to a store, it shows only what the store still accepts
// (context, layout, revision) and reports to it; a failed preparation goes to `showFailure`, or
// to the attached store when that is empty. Clips whose media files are missing or cannot serve
// them are left out of the shown timeline; the store gets them with their reasons
// (`offlinePreviewClips`) and its alert names each such file once a session.
//
// It also publishes the paused frame: the frame under the attached store's playhead while
// paused, as the compositor rendered it, which the program monitor lays over the player.
class TimelinePreviewScheduler final : public StoreVideoPreviewScheduler {
public:
    // Where preparations run: the shared thread pool unless a test gives its own.
    using Executor = std::function<void(std::function<void()>)>;
    // Sound at another speed or with audio effects is rendered by `processedSound` (refused without one).
    TimelinePreviewScheduler(std::shared_ptr<av::Player> player, std::function<void(std::exception_ptr)> showFailure,
                             Executor executor = {}, std::shared_ptr<videoengine::ProcessedSoundSource> processedSound = nullptr);
    ~TimelinePreviewScheduler() override;

    const std::shared_ptr<av::Player>& player() const;

    // The frame at `time` (seconds) as the shown item's compositor rendered it, for the paused
    // cover: its last composed frame when that lies within half a frame of `time`; when the item
    // got a new video composition since (an edit while paused), that frame composed again under
    // it from the kept source frames. Nothing before a frame was composed, for another time, or
    // when the frame cannot be composed again (HDR, other size). Until a new item of the same
    // project has composed a frame, the previous item's last frame as a transition frame.
    std::optional<videoengine::PausedVideoFrame> pausedFrame(double time) const;
    // The identity of the item the player shows; nothing without one.
    std::optional<Uuid> shownItemID() const;
    // What the shown timeline was prepared for; nothing while the player has no item.
    struct ShownRequest {
        VideoPreviewContext context;
        int revision = 0;
    };
    std::optional<ShownRequest> shownRequest() const;

    // The attached store's paused frame; the cover shows it only while videoengine::showsPausedFrame
    // holds for the shown item, the shuttle rate and the playhead.
    Published<std::optional<videoengine::PausedVideoFrame>> pausedPreviewFrame;
    // Publishes the shown item's frame under the store's playhead while the store is paused in a
    // timeline workspace (nothing when the item has none there); otherwise clears it. Called when
    // a paused seek's frame is on screen, when playback stops and after a timeline is shown.
    void presentPausedFrame();
    void resetPausedFramePresentation() override;

    void attach(StudioStore& store) override;
    void submit(VideoPreviewRequest request) override;
    void cancel() override;
    bool needsNewLayout(const StudioProject& project) override;
    bool showsFailedPreview() const override;
    void clearPlayer() override;

private:
    std::optional<videoengine::PausedVideoFrame> composedFrame(const av::PlayerItem& item, const av::VideoComposition& video,
                                                               double time) const;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavri
