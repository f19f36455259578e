/*
 * Serves large blocks from anonymous mappings and keeps returned ones for reuse by exact size.
 * take rounds the request up to whole pages, asks State for a kept block of that size and maps a
 * new one otherwise; the returned pointer's deleter hands the block to giveBack. The pool and the
 * mapped blocks share one State, whose mutex guards the kept list and both byte counts.
 */
#include "Platform/Foundation/LargeBlockPool.hpp"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace kavri {

struct LargeBlockPool::State {
    State(std::size_t limit, bool mayReclaim) : keptLimit(limit), reclaimable(mayReclaim) {}
    ~State() {
        // Runs once the pool and the last mapped block handed out are gone, since their deleters
        // hold the State too, so no lock is needed.
        for (const auto& [block, bytes] : kept) munmap(block, bytes);
    }

    const std::size_t keptLimit;
    const bool reclaimable;
    mutable std::mutex mutex;
    std::deque<std::pair<void*, std::size_t>> kept;  // oldest first
    std::size_t keptBytes = 0;
    std::size_t mappedBytes = 0;

    void* reuse(std::size_t bytes) {
        std::lock_guard lock(mutex);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
            if (it->second != bytes) continue;
            void* block = it->first;
            // A reverse iterator's base() points one element past it, so the base of the next one
            // is the element itself.
            kept.erase(std::next(it).base());
            keptBytes -= bytes;
            return block;
        }
        return nullptr;
    }

    void map(std::size_t bytes) {
        std::lock_guard lock(mutex);
        mappedBytes += bytes;
    }

    // Keeps the block, then lets the oldest kept ones go until the kept bytes fit the limit again.
    void giveBack(void* block, std::size_t bytes) {
#if defined(MADV_FREE)
        // Must come before the block enters the list: afterwards another thread could already have
        // taken it, and its new writes could be discarded.
        if (reclaimable && bytes <= keptLimit) madvise(block, bytes, MADV_FREE);
#endif
        std::vector<std::pair<void*, std::size_t>> unmapped;
        {
            std::lock_guard lock(mutex);
            if (bytes <= keptLimit) {
                kept.emplace_back(block, bytes);
                keptBytes += bytes;
            } else {
                unmapped.emplace_back(block, bytes);
            }
            // Never drops the block just added, which fits the limit alone. With a limit of 100
            // MiB and three blocks of 33 kept, a fourth makes 132, so the oldest goes and 99 stay.
            while (keptBytes > keptLimit) {
                unmapped.push_back(kept.front());
                keptBytes -= kept.front().second;
                kept.pop_front();
            }
            for (const auto& u : unmapped) mappedBytes -= u.second;
        }
        for (const auto& [b, n] : unmapped) munmap(b, n);
    }
};

LargeBlockPool::LargeBlockPool(std::size_t keptLimit, bool reclaimable) : state_(std::make_shared<State>(keptLimit, reclaimable)) {}

LargeBlockPool::~LargeBlockPool() = default;

LargeBlockPool& LargeBlockPool::shared() {
    static LargeBlockPool pool(kSharedKeptLimit);
    return pool;
}

std::shared_ptr<std::uint8_t[]> LargeBlockPool::take(std::size_t bytes, bool zeroed) {
    if (bytes < kMinimumBytes) return std::shared_ptr<std::uint8_t[]>(zeroed ? new std::uint8_t[bytes]() : new std::uint8_t[bytes]);
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 1048577 bytes become 257 pages, or 1052672 bytes; reuse and giveBack
    // both count in this rounded size.
    const std::size_t mapped = (bytes + page - 1) / page * page;
    void* block = state_->reuse(mapped);
    if (block) {
        if (zeroed) std::memset(block, 0, bytes);
    } else {
        // Fresh pages read as zero.
        block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        madvise(block, mapped, MADV_HUGEPAGE);  // a hint: fewer faults where the system agrees
#endif
        state_->map(mapped);
    }
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(block),
                                           [state = state_, mapped](std::uint8_t* b) { state->giveBack(b, mapped); });
}

std::size_t LargeBlockPool::keptBytes() const {
    std::lock_guard lock(state_->mutex);
    return state_->keptBytes;
}

std::size_t LargeBlockPool::mappedBytes() const {
    std::lock_guard lock(state_->mutex);
    return state_->mappedBytes;
}

}  // namespace kavri
