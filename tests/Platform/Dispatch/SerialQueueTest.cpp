/*
 * Covers a queue that runs jobs one at a time on its own thread, and a pool that runs them side by
 * side. async() hands a job over, asyncAfter() lets it join the line later, and sync() waits
 * behind the jobs posted before it and brings back their caller's value or exception. Because
 * sync() is a barrier, the tests read plain variables written by earlier jobs without locking.
 * Destroying the queue finishes posted work but drops delayed work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Gate.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/ThreadPool.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::dispatch {
namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInPostingOrderOnItsOwnThread) {
    SerialQueue queue("app.kavri.test");
    EXPECT_EQ(queue.label(), "app.kavri.test");
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> offThread{0};
    auto caller = std::this_thread::get_id();
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            // fetch_add returns the count before the increment, so a non-zero value means another
            // job was inside at the same time.
            if (inside.fetch_add(1) != 0) ++overlaps;
            if (std::this_thread::get_id() == caller || !queue.isCurrent()) ++offThread;
            order.push_back(i);
            inside.fetch_sub(1);
        });
    EXPECT_FALSE(queue.isCurrent());
    // Returns after all 200 jobs are done and makes their writes visible here, which is why order
    // needs no mutex.
    queue.sync([] {});
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(offThread.load(), 0);
}

TEST(SerialQueue, SyncIsABarrierThatReturnsTheValueAndRethrows) {
    // The gate and the log come before the queue, so they are destroyed after it has joined its
    // thread and no job can outlive them.
    test::Gate gate;
    std::vector<std::string> log;
    SerialQueue queue("app.kavri.test");
    queue.async([&] {
        gate.pass();
        log.push_back("first");
    });
    queue.async([&] { log.push_back("second"); });
    gate.allow();
    EXPECT_EQ(queue.sync([&] { return log.size(); }), 2u) << "sync waits for everything posted before it";
    EXPECT_EQ(queue.sync([] { return std::string("값"); }), "값");

    try {
        queue.sync([]() -> int { throw StudioError("렌더링에 실패했습니다."); });
        FAIL() << "the exception must reach the caller";
    } catch (const StudioError& error) {
        EXPECT_STREQ(error.what(), "렌더링에 실패했습니다.");
    }

    // The inner sync throws on the queue's thread, and the outer one carries that exception back
    // to this thread.
    EXPECT_THROW(queue.sync([&] { queue.sync([] {}); }), std::logic_error)
        << "a sync from the queue's own thread would wait for itself";
    queue.async([] {});
    EXPECT_EQ(queue.sync([] { return 7; }), 7) << "the queue keeps working after errors";
}

TEST(SerialQueue, DelayedJobsJoinTheLineInDueOrder) {
    SerialQueue queue("app.kavri.test");
    std::mutex mutex;
    // A sync would not wait for jobs whose delay is still running, so the test counts arrivals
    // under a condition variable instead.
    std::condition_variable done;
    std::vector<std::string> order;
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            order.push_back(name);
            done.notify_all();
        };
    };
    queue.async(record("now"));
    queue.asyncAfter(0.04, record("late"));
    queue.asyncAfter(0.01, record("early"));
    // Due at once, so it lines up behind "now" and ahead of the 10 ms job.
    queue.asyncAfter(-5.0, record("negative delay is no delay"));

    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::duration<double>(ManualMainQueue::kHandOffLimit), [&] { return order.size() == 4; }));
    EXPECT_EQ(order, (std::vector<std::string>{"now", "negative delay is no delay", "early", "late"}));
}

TEST(SerialQueue, DestructionRunsPostedJobsDropsDelayedOnesAndJoins) {
    int ran = 0;
    auto neverRun = std::make_shared<int>(0);
    // Watches the delayed job's capture without keeping it alive. After the reset below, the job
    // holds the last strong reference, so expiry proves the job was destroyed.
    std::weak_ptr<int> delayedCapture = neverRun;
    {
        test::Gate gate;
        SerialQueue queue("app.kavri.test");
        // Holds the queue's thread until the rest is posted, so the jobs are still waiting when
        // the gate is released just before destruction.
        queue.async([&] { gate.pass(); });
        for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
        // Adds one more run from inside a job: 10 direct increments and this nested one make 11.
        queue.async([&] { queue.async([&] { ++ran; }); });
        queue.asyncAfter(3600.0, [&, neverRun] { ++*neverRun; });
        neverRun.reset();
        gate.allow();
    }
    EXPECT_EQ(ran, 11) << "posted jobs, and jobs they post, run before the thread is joined";
    EXPECT_TRUE(delayedCapture.expired()) << "the delayed job was dropped, not run and not leaked";
}

TEST(ThreadPool, RunsJobsSideBySide) {
    ThreadPool pool(2, "kavri.test.pool");
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool bothSeen[2] = {false, false};
    for (int i = 0; i < 2; ++i)
        pool.async([&, i] {
            // Waiting on the condition releases the mutex, which lets the second job in to raise
            // arrived to 2. With a single thread, the first job would time out and record false.
            std::unique_lock lock(mutex);
            ++arrived;
            changed.notify_all();
            // Each job waits for the other: only two threads at once let both through.
            bothSeen[i] = changed.wait_for(lock, std::chrono::duration<double>(ManualMainQueue::kHandOffLimit), [&] { return arrived == 2; });
            // The earlier notify wakes the other job; this one wakes the test thread, whose
            // condition depends on bothSeen.
            changed.notify_all();
            EXPECT_TRUE(pool.isWorkerThread());
        });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return bothSeen[0] && bothSeen[1]; });
    EXPECT_TRUE(bothSeen[0]);
    EXPECT_TRUE(bothSeen[1]);
    EXPECT_FALSE(pool.isWorkerThread());
}

}  // namespace
}  // namespace kavri::dispatch
