/*
 * Keeps one assisted-editing store per window in a process-wide map keyed by the window's address.
 * The creating lookup sweeps out entries of closed windows first, so a new window at a reused
 * address cannot inherit an old store. On creation the assistant gets the current project and
 * session, then subscriptions pass on later project changes and the switch to the home screen.
 */
#include "AIEditing/AIAssistantRegistry.hpp"

#include <map>

#include "Platform/Foundation/Signal.hpp"
#include "Store/StudioStore.hpp"

namespace kavri {
namespace {

struct Binding {
    std::weak_ptr<StudioStore> window;
    std::shared_ptr<AIEditingStore> assistant;
    std::vector<Connection> connections;
};

std::map<const StudioStore*, Binding>& bindings() {
    static std::map<const StudioStore*, Binding> all;
    return all;
}

void forgetClosedWindows() {
    std::erase_if(bindings(), [](const auto& entry) {
        if (!entry.second.window.expired()) return false;
        // Erasing drops just the map's reference; a panel may hold another, so the request is
        // cancelled explicitly.
        entry.second.assistant->cancel();
        return true;
    });
}

}  // namespace

std::shared_ptr<AIEditingStore> aiAssistantFor(const std::shared_ptr<StudioStore>& window) {
    forgetClosedWindows();
    auto found = bindings().find(window.get());
    if (found != bindings().end()) return found->second.assistant;
    AIEditingStore::Options options;
    options.skillsURL = skillsFileURL();
    options.preferences = &window->userDefaults();
    options.window = window;
    Binding binding{window, std::make_shared<AIEditingStore>(std::move(options)), {}};
    AIEditingStore* assistant = binding.assistant.get();
    StudioStore* store = window.get();
    assistant->switchContext(*store->project, store->session);
    // Captures raw pointers: an owning one to the window inside its own signal would keep it
    // alive.
    binding.connections.push_back(store->project.subscribe(
        [assistant, store](const StudioProject& project) { assistant->switchContext(project, store->session); }));
    binding.connections.push_back(store->showingHome.subscribe([assistant](bool home) {
        if (home) assistant->cancel();
    }));
    auto result = binding.assistant;
    bindings().emplace(store, std::move(binding));
    return result;
}

std::shared_ptr<AIEditingStore> existingAIAssistant(const StudioStore& window) {
    auto found = bindings().find(&window);
    // An expired entry counts as none, but stays for the next sweep.
    if (found == bindings().end() || found->second.window.expired()) return nullptr;
    return found->second.assistant;
}

void releaseAIAssistant(const StudioStore& window) {
    auto found = bindings().find(&window);
    if (found == bindings().end()) return;
    found->second.assistant->cancel();
    bindings().erase(found);
}

}  // namespace kavri
