#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavri {

// Memory for large pictures (decoded and composed frames), mapped from the system block by block.
// A block let go is kept for the next one of the same size while the kept blocks add up to at most
// keptLimit bytes, and otherwise goes straight back to the system. Frames of a few to 33 MB taken on
// one thread and let go on another otherwise stay with the C library's per-thread heaps once freed,
// and fresh memory costs a page fault per 4 KiB the first time it is written. Thread-safe; blocks
// may outlive the pool.
class LargeBlockPool {
public:
    // Smaller blocks come from the ordinary heap.
    static constexpr std::size_t kMinimumBytes = std::size_t(1) << 20;
    // Up to three UHD frames of 8-bit pixels, a dozen HD ones.
    static constexpr std::size_t kSharedKeptLimit = std::size_t(100) << 20;

    // reclaimable: kept blocks stay mapped, but the system may take their pages back when it runs
    // short of memory (they then read as zero); a kept block costs no memory the system needs.
    explicit LargeBlockPool(std::size_t keptLimit, bool reclaimable = false);
    ~LargeBlockPool();
    LargeBlockPool(const LargeBlockPool&) = delete;
    LargeBlockPool& operator=(const LargeBlockPool&) = delete;

    // The pool pictures of the whole process take their pixels from.
    static LargeBlockPool& shared();

    // bytes of memory, all zero when `zeroed`, otherwise holding whatever an earlier block left.
    std::shared_ptr<std::uint8_t[]> take(std::size_t bytes, bool zeroed);

    std::size_t keptBytes() const;    // let go and kept for reuse
    std::size_t mappedBytes() const;  // handed out and kept, in whole pages

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kavri
