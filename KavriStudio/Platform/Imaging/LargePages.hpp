#pragma once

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
template <class T>
void reserveInLargePages(std::vector<T>& v, std::size_t count) {
    v.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + count * sizeof(T)) & ~(kLargePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace kavri::imaging
