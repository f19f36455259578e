#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/Task.hpp"

namespace kavri {

class StudioStore;

// The one automatic contour selection a view runs at a time. Starting another cancels the first;
// a finished run whose request is no longer current changes nothing.
class AutomaticVideoMaskRequest {
public:
    bool isRunning() const { return id_.has_value(); }
    // `changed` runs when the request starts and when it ends.
    void start(StudioStore& store, VideoAutomaticMaskSelection selection, std::optional<MaskOperation> operation,
               std::function<void()> changed);
    void cancel();

private:
    struct Run {
        std::uint64_t id = 0;
        dispatch::Task<void> task;
    };
    Run current_;
    // Cancelled runs, kept until the store has reported their cancellation ("자동 선택 취소됨"):
    // dropping a task's handle would drop its completion too.
    std::vector<Run> cancelled_;
    std::optional<std::uint64_t> id_;
    std::uint64_t counter_ = 0;
};

// The automatic contour selections a clip's creation menus offer, in this order: "인물 자동" and
// "피사체 자동", each with its help text.
struct AutomaticVideoMaskEntry {
    VideoAutomaticMaskSelection selection;
    const char* title;
    const char* help;
};
const std::vector<AutomaticVideoMaskEntry>& automaticVideoMaskEntries();

}  // namespace kavri
