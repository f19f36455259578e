#include "Platform/Foundation/HeapReuse.hpp"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavri {

void reuseFreedHeapMemory() {
    // Setting these also stops the C library from moving its own limits as blocks come and go.
    mallopt(M_MMAP_THRESHOLD, int(kLargestHeapBlock));
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
    mallopt(M_TOP_PAD, int(kHeapGrowthPadding));
    mallopt(M_ARENA_MAX, kHeapArenas);
}

namespace {

struct Returning {
    std::mutex lock;
    std::condition_variable done;
    bool running = false;
    bool again = false;  // asked for while running or paused: once more after it
    int pauses = 0;      // HeapReturnPause objects alive
};

// Never destroyed: the thread returning memory may still run while the program ends.
Returning& returning() {
    static Returning* state = new Returning;
    return *state;
}

// Called with r.lock held, neither running nor paused.
void startReturning(Returning& r) {
    r.running = true;
    r.again = false;
    std::thread([&r] {
        std::unique_lock hold(r.lock);
        do {
            r.again = false;
            hold.unlock();
            malloc_trim(0);
            hold.lock();
        } while (r.again && r.pauses == 0);
        r.running = false;
        r.done.notify_all();
    }).detach();
}

}  // namespace

void returnFreedHeapMemorySoon() {
    Returning& r = returning();
    std::lock_guard hold(r.lock);
    if (r.running || r.pauses > 0) {
        r.again = true;
        return;
    }
    startReturning(r);
}

HeapReturnPause::HeapReturnPause() {
    Returning& r = returning();
    std::unique_lock hold(r.lock);
    ++r.pauses;
    r.done.wait(hold, [&r] { return !r.running; });
}

HeapReturnPause::~HeapReturnPause() {
    Returning& r = returning();
    std::lock_guard hold(r.lock);
    if (--r.pauses == 0 && r.again && !r.running) startReturning(r);
}

void waitUntilFreedHeapMemoryReturned() {
    Returning& r = returning();
    std::unique_lock hold(r.lock);
    r.done.wait(hold, [&r] { return !r.running; });
}

}  // namespace kavri
