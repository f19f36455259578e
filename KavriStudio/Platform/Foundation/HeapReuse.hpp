#pragma once

namespace kavri {

// Keeps the memory of large blocks freed on the C library's heaps for the next ones instead of
// handing it back to the system. Each frame's analysis and composition takes and lets go of
// dozens of frame-sized buffers (a 1080p plane of floats is 8 MB); given back, every one of them
// is faulted in again a page at a time the next time, which costs more than the work done in it.
// Blocks up to kLargestHeapBlock come from the heap, and a heap keeps up to kKeptFreeBytes free
// before it shrinks. All threads share at most kHeapArenas heaps: by default every new thread
// that finds no idle heap makes one of its own, and the blocks freed there stay there, so the
// threads of each play (decoders, compositors) would leave another few heaps of kept memory
// behind. Called once, at the start of the program, before any thread is started.
void reuseFreedHeapMemory();

// Hands the free memory of every heap back to the system, on a thread of its own (it takes tens
// of milliseconds and holds each heap meanwhile); a request while one runs is folded into it.
// For the end of a burst of work, such as a play, whose blocks are not needed until the next.
void returnFreedHeapMemorySoon();
// Waits until no such return runs any more.
void waitUntilFreedHeapMemoryReturned();

// No return runs while one of these lives: a sound device's thread allocates as it feeds the
// device, and a return holds the heaps it shares meanwhile (on a busy machine its thread may be
// preempted holding one), long enough for the device to run dry. Made when a device starts to
// play, after any return under way has ended; a return asked for meanwhile runs once the last goes.
class HeapReturnPause {
public:
    HeapReturnPause();
    ~HeapReturnPause();
    HeapReturnPause(const HeapReturnPause&) = delete;
    HeapReturnPause& operator=(const HeapReturnPause&) = delete;
};

inline constexpr long kLargestHeapBlock = 64L << 20;
inline constexpr long kKeptFreeBytes = 128L << 20;
inline constexpr long kHeapGrowthPadding = 16L << 20;
inline constexpr int kHeapArenas = 2;

}  // namespace kavri
