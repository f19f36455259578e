/*
 * Keeps one list of commit callbacks, each tied to a store by address. The list holds them weakly,
 * so a callback lives only as long as the caller's registration.
 */
#include "Store/ColorNodeNameEditors.hpp"

#include <vector>

namespace kavri {

namespace {

struct Entry {
    const StudioStore* store;
    std::weak_ptr<ColorNodeNameEditors::Finish> finish;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> all;
    return all;
}

}  // namespace

ColorNodeNameEditors::Registration ColorNodeNameEditors::add(const StudioStore& store, Finish finish) {
    auto held = std::make_shared<Finish>(std::move(finish));
    // Expired entries are removed only here; until then finishAll passes over them because their
    // lock fails.
    std::erase_if(entries(), [](const Entry& e) { return e.finish.expired(); });
    entries().push_back({&store, held});
    return held;
}

void ColorNodeNameEditors::finishAll(const StudioStore& store) {
    // A finish may add or drop fields: walk a copy.
    const std::vector<Entry> current = entries();
    for (const Entry& entry : current)
        if (entry.store == &store)
            if (auto finish = entry.finish.lock()) (*finish)();
}

}  // namespace kavri
