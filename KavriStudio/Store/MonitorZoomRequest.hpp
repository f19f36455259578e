#pragma once

#include "Platform/Foundation/Signal.hpp"

namespace kavri {

class StudioStore;

// Asks the separate program monitor window of the store's editor window to maximise, or to
// restore when it is maximised, detaching a docked monitor first. Ignored on the home screen and
// in workspaces without a timeline.
void requestMonitorZoom(StudioStore& store);

// The requests, each with the store it is for; the monitor window of that store answers it.
Signal<StudioStore*>& monitorZoomRequests();

}  // namespace kavri
