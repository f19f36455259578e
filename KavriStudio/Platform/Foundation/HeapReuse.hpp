#pragma once

namespace kavri {

// Keeps the memory of large blocks freed on the C library's heaps for the next ones instead of
// handing it back to the system. Each frame's analysis and composition takes and lets go of
// dozens of frame-sized buffers (a 1080p plane of floats is 8 MB); given back, every one of them
// is faulted in again a page at a time the next time, which costs more than the work done in it.
// Blocks up to kLargestHeapBlock come from the heap, and a heap keeps up to kKeptFreeBytes free
// before it shrinks. Called once, at the start of the program, before any thread is started.
void reuseFreedHeapMemory();

inline constexpr long kLargestHeapBlock = 64L << 20;
inline constexpr long kKeptFreeBytes = 128L << 20;
inline constexpr long kHeapGrowthPadding = 16L << 20;

}  // namespace kavri
