#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "Platform/Foundation/LruCache.hpp"

namespace kavri {
namespace {

using Cache = LruCache<std::string, int>;

std::string keysOf(Cache& cache, std::initializer_list<const char*> candidates) {
    std::string present;
    for (const char* k : candidates)
        if (cache.get(k)) present += k;
    return present;
}

TEST(LruCache, EvictsTheLeastRecentlyUsedEntryPastTheCountLimit) {
    Cache cache(3);
    cache.insert("a", 1);
    cache.insert("b", 2);
    cache.insert("c", 3);
    EXPECT_EQ(cache.get("a"), 1);  // a is now the most recent; b the least
    cache.insert("d", 4);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_FALSE(cache.get("b"));
    cache.insert("c", 30);  // replacing refreshes too and does not grow the count: c, d, a
    cache.insert("e", 5);
    EXPECT_EQ(keysOf(cache, {"a", "b", "c", "d", "e"}), "cde");
    EXPECT_EQ(cache.get("c"), 30);
}

TEST(LruCache, KeepsTheTotalCostWithinItsLimit) {
    struct Case { std::vector<std::pair<const char*, std::size_t>> inserts; std::string kept; std::size_t cost; const char* why; };
    for (const Case& c : {
             Case{{{"a", 40}, {"b", 40}, {"c", 40}}, "bc", 80, "third entry pushes out the first"},
             Case{{{"a", 40}, {"b", 40}, {"c", 100}}, "c", 100, "an entry of exactly the limit clears the rest"},
             Case{{{"a", 40}, {"b", 40}, {"c", 101}}, "ab", 80, "an entry above the limit is not kept"},
             Case{{{"a", 40}, {"a", 90}, {"b", 20}}, "b", 20, "replacing an entry replaces its cost"},
             Case{{{"a", 0}, {"b", 0}, {"c", 0}}, "abc", 0, "free entries count only against the count limit"},
         }) {
        SCOPED_TRACE(c.why);
        Cache cache(0, 100);
        for (auto [key, cost] : c.inserts) cache.insert(key, 1, cost);
        EXPECT_EQ(keysOf(cache, {"a", "b", "c"}), c.kept);
        EXPECT_EQ(cache.totalCost(), c.cost);
    }
}

TEST(LruCache, RemoveAndClearDropEntriesAndReleaseTheirValues) {
    LruCache<int, std::shared_ptr<int>> cache(10, 1000);
    auto value = std::make_shared<int>(7);
    cache.insert(1, value, 10);
    cache.insert(2, value, 20);
    EXPECT_EQ(value.use_count(), 3);
    cache.remove(1);
    cache.remove(99);
    EXPECT_EQ(cache.totalCost(), 20u);
    EXPECT_EQ(value.use_count(), 2);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
    EXPECT_EQ(value.use_count(), 1);
    cache.insert(3, value, 5);
    EXPECT_EQ(*cache.get(3).value(), 7);
}

TEST(LruCache, StaysWithinItsLimitsUnderConcurrentUse) {
    LruCache<int, std::string> cache(16, 1000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 2000; ++i) {
                int key = (i * 7 + t) % 40;
                if (i % 5 == 0) cache.remove(key);
                else if (i % 3 == 0) cache.insert(key, std::to_string(key), static_cast<std::size_t>(key * 3));
                else if (auto v = cache.get(key)) {
                    EXPECT_EQ(*v, std::to_string(key));
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_LE(cache.count(), 16u);
    EXPECT_LE(cache.totalCost(), 1000u);
}

}  // namespace
}  // namespace kavri
