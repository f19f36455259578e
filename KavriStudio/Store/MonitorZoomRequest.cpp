/*
 * Passes a zoom request on as a signal carrying the store, so the caller needs no window
 * reference.
 */
#include "Store/MonitorZoomRequest.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

Signal<StudioStore*>& monitorZoomRequests() {
    static Signal<StudioStore*> requests;
    return requests;
}

void requestMonitorZoom(StudioStore& store) {
    if (!usesTimeline(store.project->workspace) || *store.showingHome) return;
    // Changed before the emit, so listeners already find a floating monitor.
    if (*store.monitorPlacement == MonitorPlacement::docked) store.monitorPlacement = MonitorPlacement::floating;
    monitorZoomRequests().emit(&store);
}

}  // namespace kavri
