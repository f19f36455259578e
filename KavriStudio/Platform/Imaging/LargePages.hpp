#pragma once

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kavri::imaging {

// Reserves room for `count` elements and asks the system to back the whole 2 MiB pages of it
// with large pages, before anything is written there. Fresh memory costs a fault per 4 KiB page,
// taken by the one thread that first writes it: for a 24-megapixel bitmap that was about a
// quarter of a second on one thread. Only a hint: nothing changes where the system declines.
//
// Room of 32 MiB or more is fresh memory from the system every time (the C library maps blocks
// that large on their own and returns them when freed), and the system clears each page as it is
// first touched: those pages are faulted in here on all cores, so that the caller's one thread
// that then fills the vector only writes. Smaller room comes from the heap, mostly mapped already.
template <class T>
void reserveInLargePages(std::vector<T>& v, std::size_t count) {
    v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + count * sizeof(T)) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    constexpr std::size_t kFreshFromTheSystem = std::size_t(32) << 20;
    if (count * sizeof(T) < kFreshFromTheSystem) return;
    constexpr std::uintptr_t kPage = 4096;
    const std::uintptr_t from = (start + kPage - 1) & ~(kPage - 1), to = (start + count * sizeof(T)) & ~(kPage - 1);
    // One large page a piece, so that no two threads fault the same one.
    const std::uintptr_t base = from & ~(kLargePage - 1);
    const std::size_t pieces = (to - base + kLargePage - 1) / kLargePage;
    // Not supported before Linux 5.14: the pages are then faulted in by the first writes, as before.
    tbb::parallel_for(std::size_t(0), pieces, [&](std::size_t i) {
        const std::uintptr_t a = std::max(from, base + i * kLargePage), b = std::min(to, base + (i + 1) * kLargePage);
        if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    });
#endif
#endif
}

}  // namespace kavri::imaging
