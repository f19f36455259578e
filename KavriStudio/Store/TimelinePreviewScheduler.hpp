#pragma once

#include <functional>
#include <memory>

#include "Platform/AV/Player.hpp"
#include "Store/StoreServices.hpp"

namespace kavri {

// The store's program-monitor preview: prepares the newest request's timeline off the main thread
// (one at a time, at most once per 1/60 s) and shows it on the player, swapping a new video
// composition and mix into the shown item when the timeline's layout is unchanged and making a
// new item only when it changed. A failed preparation goes to `showFailure`.
class TimelinePreviewScheduler final : public StoreVideoPreviewScheduler {
public:
    TimelinePreviewScheduler(std::shared_ptr<av::Player> player, std::function<void(std::exception_ptr)> showFailure);
    ~TimelinePreviewScheduler() override;

    void submit(VideoPreviewRequest request) override;
    void cancel() override;
    bool needsNewLayout(const StudioProject& project) override;
    void clearPlayer() override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavri
