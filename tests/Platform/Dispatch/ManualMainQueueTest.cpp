/*
 * Pins down a main queue whose clock stands still until the test moves it. Posts, delayed posts
 * and timers share one timeline: advance() runs what falls due on the way to the new time, while
 * runUntilIdle() runs what is due now and leaves the clock alone. Other threads may post, but
 * draining is reserved for the owning thread. The fixture records a name and the clock reading for
 * a job as it runs, so order and time can be checked together. The last test covers which queue is
 * installed as the shared one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::dispatch {
namespace {

struct Fired {
    std::string name;
    double at;
};

class ManualMainQueueTest : public ::testing::Test {
protected:
    // The clock is read when the job runs, not when it is created, and the name is copied because
    // the job outlives this call.
    Job record(std::string name) {
        return [this, name] { fired.push_back({name, queue.now()}); };
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const Fired& f : fired) result.push_back(f.name);
        return result;
    }

    ManualMainQueue queue;
    std::vector<Fired> fired;
};

TEST_F(ManualMainQueueTest, RunsDueWorkInTimeOrderWithTiesInPostingOrder) {
    // The posting order is scrambled on purpose. By due time the jobs are a and the negative delay
    // at 0, b1 and b2 at 0.1, the timer at 0.2 and c at 0.3.
    queue.postAfter(0.3, record("c"));
    queue.post(record("a"));
    queue.postAfter(0.1, record("b1"));
    // The handle must stay in a variable, since destroying it would cancel the timer.
    Timer timer = queue.startTimer(0.2, record("timer"));
    queue.postAfter(0.1, record("b2"));
    queue.postAfter(-1.0, record("negative delay runs now"));
    EXPECT_TRUE(fired.empty()) << "nothing runs before the queue is drained";

    // Stops between the jobs at 0.1 and the timer at 0.2. Afterwards the clock reads the full
    // 0.15, not the time of the last job.
    queue.advance(0.15);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "negative delay runs now", "b1", "b2"}));
    EXPECT_DOUBLE_EQ(queue.now(), 0.15);

    queue.advance(1.0);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "negative delay runs now", "b1", "b2", "timer", "c"}));
    // Indexes 2, 4 and 5 are b1, the timer and c.
    for (auto [index, due] : {std::pair{2, 0.1}, std::pair{4, 0.2}, std::pair{5, 0.3}})
        EXPECT_DOUBLE_EQ(fired[index].at, due) << "the clock stands at a job's due time while it runs";
    EXPECT_DOUBLE_EQ(queue.now(), 1.15);
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(ManualMainQueueTest, WorkPostedWhileDrainingJoinsAtItsDueTime) {
    // This job runs at 0.1 and posts for 0.15, 0.1 and 0.6. The one for 0.1 overtakes the job
    // already waiting at 0.12, and the one for 0.6 lies beyond the advance to 0.2 and stays
    // pending.
    queue.postAfter(0.1, [this] {
        fired.push_back({"first", queue.now()});
        queue.postAfter(0.05, record("posted for 0.15"));
        queue.post(record("posted for now"));
        queue.postAfter(0.5, record("posted beyond the advance"));
    });
    queue.postAfter(0.12, record("already waiting at 0.12"));

    queue.advance(0.2);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"first", "posted for now", "already waiting at 0.12", "posted for 0.15"}));
    EXPECT_DOUBLE_EQ(fired[3].at, 0.15);
    EXPECT_EQ(queue.pendingCount(), 1u);

    queue.post([this] { queue.post(record("chained")); });
    // The two jobs are the outer one and the one it posts. The clock stays at 0.2, so the job due
    // at 0.6 remains.
    EXPECT_EQ(queue.runUntilIdle(), 2u) << "runUntilIdle runs what is due now, including work posted meanwhile";
    EXPECT_EQ(fired.back().name, "chained");
    EXPECT_EQ(queue.pendingCount(), 1u) << "later work waits for the clock";
}

TEST_F(ManualMainQueueTest, CancelledTimersNeverFire) {
    Timer kept = queue.startTimer(2.0, record("kept"));
    Timer cancelled = queue.startTimer(1.0, record("cancelled"));
    { Timer dropped = queue.startTimer(0.5, record("handle destroyed")); }
    // Declared empty first so that the canceller can capture it, and filled after the canceller is
    // started. Ties run in posting order, so at 1.2 the canceller goes first and removes the
    // victim before its turn.
    Timer victim;
    Timer canceller = queue.startTimer(1.2, [&] {
        fired.push_back({"canceller", queue.now()});
        victim.cancel();
    });
    victim = queue.startTimer(1.2, record("cancelled by a job due at the same time"));
    EXPECT_EQ(queue.pendingCount(), 4u) << "a destroyed handle cancels its timer";

    cancelled.cancel();
    EXPECT_EQ(queue.pendingCount(), 3u) << "a cancelled timer is no longer pending";

    queue.advance(5.0);
    EXPECT_EQ(names(), (std::vector<std::string>{"canceller", "kept"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(ManualMainQueueTest, RepeatingTimerFiresEveryIntervalUntilCancelled) {
    Timer repeating;
    int count = 0;
    repeating = queue.startRepeatingTimer(0.25, [&] {
        fired.push_back({"tick", queue.now()});
        // The sixth tick falls at 1.5, during the second advance. Without this cancel, the advance
        // to 11.0 would bring the count to 44.
        if (++count == 6) repeating.cancel();
    });

    queue.advance(1.0);
    ASSERT_EQ(fired.size(), 4u);
    // The ticks come at 0.25, 0.5, 0.75 and 1.0; the last shows that work due exactly at the end
    // of an advance still runs.
    for (std::size_t i = 0; i < fired.size(); ++i) EXPECT_DOUBLE_EQ(fired[i].at, 0.25 * double(i + 1));

    queue.advance(10.0);
    EXPECT_EQ(count, 6) << "cancelled from inside its own callback";
    EXPECT_EQ(queue.pendingCount(), 0u);

    // A zero interval would make the timer due again at the same instant, so an advance could not
    // get past it.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW((void)queue.startRepeatingTimer(bad, [] {}), std::invalid_argument) << bad;
}

TEST_F(ManualMainQueueTest, AcceptsPostsFromOtherThreadsAndRunsThemOnTheOwningThread) {
    std::vector<int> order;
    std::vector<bool> onMainThread;
    bool posterSawMainThread = true;
    std::thread poster([&] {
        posterSawMainThread = queue.isMainThread();
        for (int i = 0; i < 100; ++i)
            queue.post([&, i] {
                order.push_back(i);
                onMainThread.push_back(queue.isMainThread());
            });
    });
    // After the join all 100 posts are in, so the count is exact and the poster's flag can be read
    // without a lock. The jobs themselves run on this thread.
    poster.join();
    EXPECT_FALSE(posterSawMainThread);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(queue.pendingCount(), 100u);

    EXPECT_EQ(queue.runUntilIdle(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(std::count(onMainThread.begin(), onMainThread.end(), true), 100);

    std::thread late([&] { queue.post(record("from a worker")); });
    // The worker may not have posted yet, so the test waits for the job to arrive before it joins
    // and drains.
    EXPECT_TRUE(queue.waitForWork());
    late.join();
    EXPECT_EQ(queue.runUntilIdle(), 1u);
    EXPECT_EQ(fired.back().name, "from a worker");
}

TEST_F(ManualMainQueueTest, OnlyTheOwningThreadDrains) {
    bool threwAdvance = false, threwRun = false;
    std::thread other([&] {
        // The exceptions are caught inside the thread, because one that escapes a thread function
        // ends the process through std::terminate.
        try {
            queue.advance(1.0);
        } catch (const std::logic_error&) {
            threwAdvance = true;
        }
        try {
            queue.runUntilIdle();
        } catch (const std::logic_error&) {
            threwRun = true;
        }
    });
    other.join();
    EXPECT_TRUE(threwAdvance);
    EXPECT_TRUE(threwRun);
    // std::invalid_argument derives from std::logic_error, so the negative step is checked on the
    // owning thread, apart from the wrong-thread error.
    EXPECT_THROW(queue.advance(-1.0), std::invalid_argument);
}

TEST(MainQueueInstall, SharedIsTheInstalledQueueAndInstallReturnsThePreviousOne) {
    // Empties the slot so that shared() has nothing to return, and keeps the earlier queue to put
    // back at the end for whatever runs later in this process.
    auto before = MainQueue::install(nullptr);
    EXPECT_THROW(MainQueue::shared(), std::logic_error);
    auto first = std::make_shared<ManualMainQueue>();
    EXPECT_EQ(MainQueue::install(first), nullptr);
    EXPECT_EQ(MainQueue::shared(), first);
    auto second = std::make_shared<ManualMainQueue>();
    EXPECT_EQ(MainQueue::install(second), first);
    EXPECT_EQ(MainQueue::shared(), second);
    MainQueue::install(before);
}

}  // namespace
}  // namespace kavri::dispatch
