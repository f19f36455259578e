/*
 * Gates the player's frames on their way to the scopes: a frame is submitted only when the request
 * behind it still matches what the store shows, and is otherwise dropped without notice.
 */
#include "Store/ScopePlaybackFrames.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

bool acceptsPlaybackScopeFrame(const StudioStore& store,
                               const std::optional<TimelinePreviewScheduler::ShownRequest>& shown) {
    if (!*store.scopesVisible || *store.showingHome || !usesTimeline(store.project->workspace)) return false;
    // Without a shown request nothing tells which project state the frame belongs to.
    if (!shown || shown->context != store.currentVideoPreviewContext()) return false;
    return store.acceptsPreviewResult(shown->revision);
}

void handlePlaybackScopeFrame(StudioStore& store, const std::optional<TimelinePreviewScheduler::ShownRequest>& shown,
                              const imaging::Image& picture) {
    if (!acceptsPlaybackScopeFrame(store, shown)) return;
    store.submitScopeFrame(picture, scopeSignalForProject(*store.project));
}

}  // namespace kavri
