/*
 * Checks the main queue that sits on a real Qt event loop. The suite shares one QCoreApplication,
 * while a test gets its own event loop and queue. Work is posted first and nothing runs until
 * runLoop() enters the loop, which blocks until a posted job calls quit(). Time is real here, so
 * the tests compare order and flags instead of exact clock readings.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Dispatch/QtMainQueue.hpp"
#include "Platform/Dispatch/ManualMainQueue.hpp"

namespace kavri::dispatch {
namespace {

class QtMainQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they must live as long as the
        // application; hence the statics.
        static int argc = 1;
        static char name[] = "dispatch-tests";
        static char* argv[] = {name, nullptr};
        application = new QCoreApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
    }

    // Runs the event loop until `quit` is called; a safety timer, far beyond what any load needs,
    // ends a broken test instead of hanging.
    bool runLoop() {
        bool timedOut = false;
        // The limit is in seconds and singleShot takes milliseconds. Passing the loop as context
        // drops a pending shot when the loop is destroyed, so it cannot write to timedOut after
        // the test has ended.
        QTimer::singleShot(static_cast<int>(ManualMainQueue::kHandOffLimit * 1000), &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        loop.exec();
        return !timedOut;
    }
    void quit() { loop.quit(); }

    static inline QCoreApplication* application = nullptr;
    QEventLoop loop;
    QtMainQueue queue;
};

TEST_F(QtMainQueueTest, RunsPostsFromAnyThreadOnTheMainThreadInPostingOrder) {
    std::vector<std::string> order;
    bool allOnMain = true;
    auto record = [&](std::string name) {
        // The name is copied because the parameter is gone when the job runs; the test's own
        // variables outlive the loop and can be captured by reference.
        return [&, name] {
            allOnMain = allOnMain && queue.isMainThread();
            order.push_back(name);
        };
    };
    EXPECT_TRUE(queue.isMainThread());
    queue.post(record("main 1"));
    bool workerSawMain = true;
    std::thread worker([&] {
        workerSawMain = queue.isMainThread();
        queue.post(record("worker"));
    });
    // Joining here puts the worker's post between the two from the main thread, which makes the
    // expected order definite.
    worker.join();
    queue.post(record("main 2"));
    // Posted last, so the three recorded jobs run before the loop ends.
    queue.post([&] { quit(); });
    EXPECT_TRUE(order.empty()) << "nothing runs before the event loop does";

    double before = queue.now();
    ASSERT_TRUE(runLoop());
    EXPECT_EQ(order, (std::vector<std::string>{"main 1", "worker", "main 2"}));
    EXPECT_TRUE(allOnMain);
    EXPECT_FALSE(workerSawMain);
    // Less-or-equal, because a real clock may show the same reading twice.
    EXPECT_LE(before, queue.now());
}

TEST_F(QtMainQueueTest, TimersFireInDueOrderRepeatAndStayQuietOnceCancelled) {
    std::vector<std::string> order;
    bool cancelledFired = false;
    bool fromWorkerRan = false;
    bool fromWorkerOnMain = false;
    int ticks = 0;
    Timer repeating;
    // The third tick and the worker's job can finish in either order, so both call this and the
    // later one ends the loop.
    auto maybeQuit = [&] {
        if (ticks == 3 && fromWorkerRan) quit();
    };
    Timer cancelled = queue.startTimer(0.001, [&] { cancelledFired = true; });
    { Timer dropped = queue.startTimer(0.001, [&] { cancelledFired = true; }); }
    queue.postAfter(0.002, [&] { order.push_back("after 2 ms"); });
    repeating = queue.startRepeatingTimer(0.005, [&] {
        order.push_back("tick");
        if (++ticks == 3) repeating.cancel();
        maybeQuit();
    });
    std::thread worker([&] {
        // This job sets flags and stays out of the order list, since its due time depends on when
        // the worker thread got going.
        queue.postAfter(0.001, [&] {
            fromWorkerRan = true;
            fromWorkerOnMain = queue.isMainThread();
            maybeQuit();
        });
    });
    worker.join();
    // The 1 ms may already have passed, but the event loop has not run, so the timer cannot have
    // fired before this cancel.
    cancelled.cancel();

    ASSERT_TRUE(runLoop());
    EXPECT_EQ(order, (std::vector<std::string>{"after 2 ms", "tick", "tick", "tick"}));
    EXPECT_FALSE(cancelledFired);
    EXPECT_TRUE(fromWorkerOnMain);
}

TEST_F(QtMainQueueTest, WorkDiesWithTheQueue) {
    bool ran = false;
    {
        QtMainQueue shortLived;
        shortLived.post([&] { ran = true; });
        shortLived.postAfter(0.001, [&] { ran = true; });
    }
    // The quit comes at 10 ms, well after the dead queue's 1 ms job would have been due, which
    // gives a surviving job time to show itself.
    queue.postAfter(0.01, [&] { quit(); });
    ASSERT_TRUE(runLoop());
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kavri::dispatch
