#pragma once

// The editor service of an application window with local AI: the window's job store, and the
// exclusive-work rule that keeps exports and other heavy jobs away while a local AI job runs or
// an earlier job is still being checked.

#include <memory>

#include "LocalAIJobs/LocalAIJobStore.hpp"
#include "LocalAIJobs/LocalAIResultObserver.hpp"
#include "Store/StoreImageServices.hpp"

namespace kavri {

class LocalAIEditorService : public StoreApplicationEditorService {
public:
    // Makes the window's job store once its store exists (over the store's own user defaults),
    // with the observer that imports its finished results.
    void attach(const std::shared_ptr<StudioStore>& window);
    const std::shared_ptr<LocalAIJobStore>& jobs() const { return jobs_; }

    std::optional<std::string> exclusiveWorkConflictMessage() override {
        return LocalAIJobStore::exclusiveWorkConflictMessage();
    }
    void retryStartupChecks() override { LocalAIJobStore::retryStartupChecks(); }

private:
    std::shared_ptr<LocalAIJobStore> jobs_;
    std::unique_ptr<LocalAIResultObserver> observer_;
};

}  // namespace kavri
