#include "Platform/Foundation/HeapReuse.hpp"

#include <malloc.h>

#include <atomic>
#include <thread>

namespace kavri {

void reuseFreedHeapMemory() {
    // Setting these also stops the C library from moving its own limits as blocks come and go.
    mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
    mallopt(M_TOP_PAD, int(kHeapGrowthPadding));
    mallopt(M_ARENA_MAX, kHeapArenas);
}

void returnFreedHeapMemorySoon() {
    static std::atomic<bool> running{false}, requested{false};
    requested.store(true);
    if (running.exchange(true)) return;  // the running one goes round again for this request
    std::thread([] {
        do {
            requested.store(false);
            malloc_trim(0);
            running.store(false);
        } while (requested.load() && !running.exchange(true));
    }).detach();
}

}  // namespace kavri
