#pragma once

#include <functional>
#include <memory>

#include "Platform/AV/Player.hpp"
#include "Store/StoreServices.hpp"
#include "VideoEngine/PausedFrameCover.hpp"

namespace kavri {

// The store's program-monitor preview: prepares the newest request's timeline off the main thread
// (one at a time, at most once per 1/60 s) and shows it on the player, swapping a new video
// composition and mix into the shown item when the timeline's layout is unchanged and making a
// new item only when it changed. Attached to a store, it shows only what the store still accepts
// (context, layout, revision) and reports to it; a failed preparation goes to `showFailure`, or
// to the attached store when that is empty.
class TimelinePreviewScheduler final : public StoreVideoPreviewScheduler {
public:
    // Where preparations run: the shared thread pool unless a test gives its own.
    using Executor = std::function<void(std::function<void()>)>;
    TimelinePreviewScheduler(std::shared_ptr<av::Player> player, std::function<void(std::exception_ptr)> showFailure,
                             Executor executor = {});
    ~TimelinePreviewScheduler() override;

    const std::shared_ptr<av::Player>& player() const;

    // The frame at `time` (seconds) as the shown item's compositor rendered it, for the paused
    // cover: its last composed frame when that lies within half a frame of `time`; when the item
    // got a new video composition since (an edit while paused), that frame composed again under
    // it from the kept source frames. Nothing before a frame was composed, for another time, or
    // when the frame cannot be composed again (HDR, other size).
    std::optional<videoengine::PausedVideoFrame> pausedFrame(double time) const;

    void attach(StudioStore& store) override;
    void submit(VideoPreviewRequest request) override;
    void cancel() override;
    bool needsNewLayout(const StudioProject& project) override;
    void clearPlayer() override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavri
