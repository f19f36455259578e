#pragma once

// How the program monitor's frames reach the store's scopes.

#include <optional>

#include "Platform/Imaging/Image.hpp"
#include "Store/TimelinePreviewScheduler.hpp"

namespace kavri {

class StudioStore;

// Whether a frame of the program monitor's player may reach the scopes now: the scopes shown off
// the home screen in a timeline workspace, the player holding an item prepared for the store's
// current video preview context, and for its newest revision unless a gesture is open. Frames of
// an item made for an older state of the project are thereby dropped.
bool acceptsPlaybackScopeFrame(const StudioStore& store,
                               const std::optional<TimelinePreviewScheduler::ShownRequest>& shown);

// Submits the frame in the signal of the current project when the store accepts it.
void handlePlaybackScopeFrame(StudioStore& store, const std::optional<TimelinePreviewScheduler::ShownRequest>& shown,
                              const imaging::Image& picture);

}  // namespace kavri
