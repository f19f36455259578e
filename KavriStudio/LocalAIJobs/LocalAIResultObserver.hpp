#pragma once

// Imports a finished generation job's pictures and movies into the window that started it as
// soon as its job store announces the completion; trained adapters are registered elsewhere.

#include <memory>

#include "LocalAIJobs/LocalAIJobStore.hpp"

namespace kavri {

class LocalAIResultObserver {
public:
    LocalAIResultObserver(std::weak_ptr<StudioStore> window, std::weak_ptr<LocalAIJobStore> jobs);

private:
    Connection connection_;
};

}  // namespace kavri
