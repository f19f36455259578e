#include "LocalAIJobs/LocalAIResultObserver.hpp"

#include "Store/StudioStore.hpp"

namespace kavri {

LocalAIResultObserver::LocalAIResultObserver(std::weak_ptr<StudioStore> window, std::weak_ptr<LocalAIJobStore> jobs) {
    std::shared_ptr<LocalAIJobStore> store = jobs.lock();
    if (!store) return;
    connection_ = store->completedJobID.subscribe([window, jobs](const std::optional<Uuid>& completed) {
        auto owner = window.lock();
        auto current = jobs.lock();
        if (!completed || !owner || !current || !current->current->has_value() ||
            (*current->current)->request.operation == LocalAIOperation::train)
            return;
        // Only the job's own document receives the files; a refusal or failure is left for the
        // panel's own import, which reports it.
        current->importResult(owner, true, {}, [](dispatch::Outcome<bool>) {});
    });
}

}  // namespace kavri
