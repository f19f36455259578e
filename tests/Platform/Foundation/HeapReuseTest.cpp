#include <gtest/gtest.h>

#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/HeapReuse.hpp"
#include "support/TestChildProcess.hpp"

namespace kavri {
namespace {

// The heaps (arenas) the C library has made in this process, from its own report.
int heapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* report = open_memstream(&text, &size);
    if (!report) return -1;
    malloc_info(0, report);
    std::fclose(report);
    int heaps = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")); ++at) ++heaps;
    std::free(text);
    return heaps;
}

// The child's part of the test below, in a process of its own so that no earlier test's threads
// made heaps first: with "application" it sets the heap as the application's main() does first
// thing; then 24 threads each take and hold a block until all of them hold one, as the decoding
// and composing threads of a play do; it tells the heaps there are then.
const bool kChildRegistered = testing::registerChildEntry("heaps-of-threads", [](const std::vector<std::string>& a) {
    if (a.at(0) == "application") reuseFreedHeapMemory();
    constexpr int kThreads = 24;
    std::barrier allHold(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&allHold] {
            void* block = std::malloc(256 << 10);
            std::memset(block, 1, 256 << 10);
            allHold.arrive_and_wait();
            std::free(block);
        });
    for (std::thread& t : threads) t.join();
    testing::tellParent(std::to_string(heapCount()));
    return 0;
});

// Every thread that allocates gets a heap of its own by default, and what it frees stays there for
// whichever thread takes that heap next: many plays' threads leave many heaps of free blocks.
// The application's heap keeps them to a few, shared by all threads.
TEST(HeapReuse, KeepsTheThreadsOfTheApplicationToAFewHeaps) {
    struct Case {
        const char* heap;
        bool bounded;
    };
    for (const Case c : {Case{"application", true}, Case{"library default", false}}) {
        SCOPED_TRACE(c.heap);
        testing::TestChild child("heaps-of-threads", {c.heap});
        ASSERT_TRUE(child.started());
        const std::optional<std::string> line = child.nextLine();
        ASSERT_TRUE(line);
        const int heaps = std::stoi(*line);
        if (c.bounded) EXPECT_LE(heaps, kHeapArenas);
        else EXPECT_GT(heaps, kHeapArenas) << "without the setting the threads make heaps of their own";
    }
}

}  // namespace
}  // namespace kavri
