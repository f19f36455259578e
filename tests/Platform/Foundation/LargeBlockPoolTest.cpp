#include "Platform/Foundation/LargeBlockPool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using kavri::LargeBlockPool;

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;

bool allZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

// The process's memory that the system may take back without writing it anywhere (MADV_FREE).
long long lazyFreeBytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("LazyFree:", 0) == 0) return std::stoll(line.substr(9)) * 1024;
    return 0;
}

}  // namespace

TEST(LargeBlockPool, HandsALetGoBlockToTheNextRequestOfItsSizeClearedWhenAsked) {
    LargeBlockPool pool(64 * kMiB);
    const std::size_t bytes = 8 * kMiB + 123;
    std::uint8_t* first = nullptr;
    {
        auto block = pool.take(bytes, false);
        first = block.get();
        std::memset(first, 0xAB, bytes);
    }
    EXPECT_GE(pool.keptBytes(), bytes);
    struct Case { bool zeroed; const char* why; };
    for (const Case& c : {Case{false, "left as it was"}, Case{true, "cleared"}}) {
        SCOPED_TRACE(c.why);
        auto again = pool.take(bytes, c.zeroed);
        EXPECT_EQ(again.get(), first) << "the kept block is reused, so its pages need no new faults";
        EXPECT_EQ(pool.keptBytes(), 0u);
        if (c.zeroed) EXPECT_TRUE(allZero(again.get(), bytes));
        else EXPECT_EQ(again[bytes - 1], 0xAB);
    }
    auto other = pool.take(4 * kMiB, true);
    EXPECT_NE(other.get(), first) << "a block of another size is not cut from a kept one";
    EXPECT_TRUE(allZero(other.get(), 4 * kMiB));
}

TEST(LargeBlockPool, KeepsAtMostItsLimitAndGivesTheRestBackToTheSystem) {
    LargeBlockPool pool(20 * kMiB);
    {
        std::vector<std::shared_ptr<std::uint8_t[]>> held;
        for (int i = 0; i < 6; ++i) held.push_back(pool.take(8 * kMiB, i % 2 == 0));
        held.push_back(pool.take(32 * kMiB, false));  // larger than the whole limit
        EXPECT_EQ(pool.mappedBytes(), 6 * 8 * kMiB + 32 * kMiB);
    }
    EXPECT_EQ(pool.keptBytes(), 16 * kMiB) << "two blocks of 8 MiB fit the limit of 20";
    EXPECT_EQ(pool.mappedBytes(), pool.keptBytes());
    auto small = pool.take(LargeBlockPool::kMinimumBytes - 1, true);
    EXPECT_TRUE(allZero(small.get(), LargeBlockPool::kMinimumBytes - 1));
    small.reset();
    EXPECT_EQ(pool.keptBytes(), 16 * kMiB) << "small blocks come from the heap and are not kept";
}

TEST(LargeBlockPool, BlocksStayValidAfterThePoolIsGone) {
    std::shared_ptr<std::uint8_t[]> block;
    {
        LargeBlockPool pool(64 * kMiB);
        block = pool.take(2 * kMiB, true);
    }
    block[2 * kMiB - 1] = 7;
    EXPECT_EQ(block[2 * kMiB - 1], 7);
    block.reset();  // given back to what is left of the pool, without a fault
}

// A pool whose kept blocks the system may take back marks each block it keeps so (the system then
// counts it as lazily freed) and still hands it to the next request of its size; an ordinary
// pool's kept blocks stay plain resident memory.
TEST(LargeBlockPool, KeptBlocksOfAReclaimablePoolAreLeftForTheSystemToTakeBack) {
    struct Case { bool reclaimable; const char* why; };
    for (const Case& c : {Case{true, "reclaimable"}, Case{false, "resident"}}) {
        SCOPED_TRACE(c.why);
        LargeBlockPool pool(64 * kMiB, c.reclaimable);
        const std::size_t bytes = 16 * kMiB;
        std::uint8_t* first = nullptr;
        const long long before = lazyFreeBytes();
        {
            auto block = pool.take(bytes, false);
            first = block.get();
            std::memset(first, 0xCD, bytes);
        }
        const long long marked = lazyFreeBytes() - before;
        if (c.reclaimable) EXPECT_GE(marked, static_cast<long long>(bytes / 2));
        else EXPECT_LT(marked, static_cast<long long>(bytes / 2));
        auto again = pool.take(bytes, false);
        EXPECT_EQ(again.get(), first);
        EXPECT_EQ(pool.keptBytes(), 0u);
    }
}
