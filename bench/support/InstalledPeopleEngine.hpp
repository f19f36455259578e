#pragma once
// The engine of the installed person networks, for the benches that run the real ones; null
// without them.

#include <memory>

#include "LocalAI/OwnAIEngine.hpp"
#include "Platform/Foundation/StudioResourceAnchor.hpp"

namespace kavri::bench {

inline std::shared_ptr<OwnAIEngine> installedPeopleEngine() {
    static std::shared_ptr<OwnAIEngine> engine = []() -> std::shared_ptr<OwnAIEngine> {
        auto manifest = StudioResourceAnchor::resourceURL("OwnAI/manifest.json");
        if (!manifest) return nullptr;
        auto e = std::make_shared<OwnAIEngine>(manifest->parent_path());
        return e->hasPersonModels() ? e : nullptr;
    }();
    return engine;
}

}  // namespace kavri::bench
