/*
 * Gives a window its job store and result observer on the first attach with a live window; later
 * calls change nothing.
 */
#include "LocalAIJobs/LocalAIEditorService.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

void LocalAIEditorService::attach(const std::shared_ptr<StudioStore>& window) {
    if (jobs_ || !window) return;
    LocalAIJobStore::Options options;
    options.defaults = &window->userDefaults();
    jobs_ = LocalAIJobStore::make(window, std::move(options));
    observer_ = std::make_unique<LocalAIResultObserver>(window, jobs_);
}

}  // namespace kavri
