#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Masks/LayerMask.hpp"
#include "Platform/Dispatch/Task.hpp"

class QMenu;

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
    dispatch::Task<void> task_;
    std::optional<std::uint64_t> id_;
    std::uint64_t counter_ = 0;
};

// The menu entries "인물 자동" and "피사체 자동", in that order, each starting its selection with
// `operation` (none: a new mask). They are disabled unless the clip's media is a movie and no
// selection is running.
void fillAutomaticVideoMaskMenu(QMenu& menu, StudioStore& store, AutomaticVideoMaskRequest& request,
                                std::optional<MaskOperation> operation, std::function<void()> changed = {});

}  // namespace kavri
