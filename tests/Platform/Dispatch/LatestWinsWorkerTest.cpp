/*
 * Drives a worker that has one request running and at most one waiting, where a newer request
 * replaces the waiting one. A submitted request is started from the main queue, runs on a serial
 * queue, and its outcome comes back to the callbacks through the main queue. The tests fix the
 * interleaving by hand: the gate holds a run in progress, and the manual main queue starts runs
 * and moves the clock when told to. The usual order is submit, drain the main queue, wait for the
 * gate to be entered, act, then open the gate and settle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Gate.hpp"
#include "Platform/Dispatch/LatestWinsWorker.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::dispatch {
namespace {

// A successful result as the delivery callback saw it; failed outcomes go to the errors list
// instead.
struct Delivered {
    int request;
    int result;
    double seconds;
};

class LatestWinsWorkerTest : public ::testing::Test {
protected:
    using Worker = LatestWinsWorker<int, int>;

    // Renders request r as r * 10 after passing the gate; a negative request fails.
    Worker::Work work() {
        return [this](const int& request) {
            {
                // The lock is scoped to end before the gate. If it were held there,
                // startedRequests() would block the very thread that has to open the gate.
                // Recording first also means that a held request already counts as started.
                std::lock_guard lock(mutex);
                started.push_back(request);
            }
            gate.pass();
            if (request < 0) throw StudioError("미리보기를 만들지 못했습니다.");
            return request * 10;
        };
    }
    std::unique_ptr<Worker> makeWorker(Worker::Options options = {}) {
        return std::make_unique<Worker>(
            queue, work(),
            [this](const int& request, Outcome<int> outcome, double seconds) {
                // The callbacks run while the test thread drains the main queue, so these lists
                // and idleCalls need no lock, unlike started.
                if (outcome.hasError()) errors.push_back(outcome.errorMessage());
                else delivered.push_back({request, outcome.value(), seconds});
            },
            [this] { ++idleCalls; }, options);
    }
    std::vector<int> startedRequests() {
        std::lock_guard lock(mutex);
        return started;
    }
    std::vector<int> deliveredRequests() const {
        std::vector<int> result;
        for (const Delivered& d : delivered) result.push_back(d.request);
        return result;
    }
    // Runs queue and main queue until neither has work due now.
    void settle() {
        // The sync waits for the current run and its posted completion; draining the main queue
        // may then start another run, hence the loop. With 1, 2 and 3 submitted, a drain starts 3,
        // the next sync waits for it, and the loop ends at the first drain that runs nothing. Open
        // the gate beforehand, or the sync waits on a held run.
        do queue->sync([] {});
        while (main->runUntilIdle() > 0);
    }

    test::Gate gate;
    kavri::test::ScopedMainQueue main;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("app.kavri.image");
    std::mutex mutex;
    std::vector<int> started;
    std::vector<Delivered> delivered;
    std::vector<std::string> errors;
    int idleCalls = 0;
};

TEST_F(LatestWinsWorkerTest, RequestsOfOneTurnCollapseIntoTheLast) {
    auto worker = makeWorker();
    gate.openWide();
    // All three arrive before the main queue gets a turn, so the waiting request is overwritten
    // twice and 3 is left.
    for (int request : {1, 2, 3}) worker->submit(request);
    EXPECT_TRUE(worker->isRunning());
    EXPECT_TRUE(startedRequests().empty()) << "the first run starts from the main queue, not inside submit";

    settle();
    EXPECT_EQ(startedRequests(), std::vector<int>{3});
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].result, 30);
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(worker->isRunning());
    EXPECT_FALSE(worker->hasPending());
}

TEST_F(LatestWinsWorkerTest, SubmissionsDuringARunCollapseIntoTheNewest) {
    auto worker = makeWorker();
    worker->submit(1);
    main->runUntilIdle();
    // Once the gate is entered, request 1 is running and no longer waiting, so the next
    // submissions cannot replace it.
    ASSERT_TRUE(gate.waitEntered(1));
    for (int request : {2, 3, 4}) worker->submit(request);
    EXPECT_TRUE(worker->hasPending());

    gate.openWide();
    settle();
    EXPECT_EQ(startedRequests(), (std::vector<int>{1, 4})) << "2 and 3 were overwritten before they started";
    EXPECT_EQ(deliveredRequests(), (std::vector<int>{1, 4}));
    EXPECT_EQ(idleCalls, 1) << "idle only once nothing is pending";
}

TEST_F(LatestWinsWorkerTest, CancelDropsTheRunningResultAndThePendingRequest) {
    auto worker = makeWorker();
    worker->submit(1);
    main->runUntilIdle();
    ASSERT_TRUE(gate.waitEntered(1));
    worker->submit(2);
    worker->cancel();
    // Two submits and one cancel leave the generation at 1: it counts cancels, not requests.
    EXPECT_EQ(worker->generation(), 1u);
    EXPECT_FALSE(worker->hasPending());

    gate.openWide();
    settle();
    EXPECT_EQ(startedRequests(), std::vector<int>{1}) << "a run in progress is not interrupted";
    EXPECT_TRUE(delivered.empty()) << "its result is stale";
    // The worker still reports idle after a dropped result, because the run itself has ended.
    EXPECT_EQ(idleCalls, 1);
    EXPECT_FALSE(worker->isRunning());
}

TEST_F(LatestWinsWorkerTest, RequestAfterCancelIsDeliveredWhileTheStaleOneIsNot) {
    auto worker = makeWorker();
    worker->submit(1);
    main->runUntilIdle();
    ASSERT_TRUE(gate.waitEntered(1));
    worker->cancel();
    // This request would fail if it ran. Since 2 overwrites it first, the error list checked below
    // holds one entry, from -1.
    worker->submit(-2);
    worker->submit(2);

    gate.openWide();
    settle();
    EXPECT_EQ(startedRequests(), (std::vector<int>{1, 2}));
    EXPECT_EQ(deliveredRequests(), std::vector<int>{2});

    worker->submit(-1);
    settle();
    EXPECT_EQ(errors, std::vector<std::string>{"미리보기를 만들지 못했습니다."}) << "errors arrive as outcomes";
    // One idle call follows request 2 and one follows the failed request, so a failure ends a run
    // like a success does.
    EXPECT_EQ(idleCalls, 2);
}

TEST_F(LatestWinsWorkerTest, ReportsTheSecondsBetweenStartAndDelivery) {
    auto worker = makeWorker();
    worker->submit(1);
    main->runUntilIdle();
    ASSERT_TRUE(gate.waitEntered(1));
    // The clock moves while the run is held in the gate, so the reported time is exactly 0.5 and
    // does not depend on the machine.
    main->advance(0.5);
    gate.openWide();
    settle();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_DOUBLE_EQ(delivered[0].seconds, 0.5);
}

TEST_F(LatestWinsWorkerTest, MinimumIntervalSpacesStartsAndCollapsesRequestsMeanwhile) {
    // The interval is counted from start to start on the manual clock. Request 1 starts at 0, so
    // nothing may start before 0.25: request 2 arrives at 0.1 and waits, 3 replaces it, 0.2 is
    // still too early, and 3 starts at 0.25.
    auto worker = makeWorker({.minimumInterval = 0.25});
    gate.openWide();
    worker->submit(1);
    settle();
    EXPECT_EQ(startedRequests(), std::vector<int>{1});

    main->advance(0.1);
    worker->submit(2);
    settle();
    EXPECT_EQ(startedRequests(), std::vector<int>{1}) << "too soon after the previous start";
    worker->submit(3);
    main->advance(0.1);
    settle();
    EXPECT_EQ(startedRequests(), std::vector<int>{1});

    main->advance(0.05);
    settle();
    EXPECT_EQ(startedRequests(), (std::vector<int>{1, 3}));
    EXPECT_EQ(deliveredRequests(), (std::vector<int>{1, 3}));

    main->advance(0.1);
    // It is now 0.35 and the last start was at 0.25, so 4 has to wait until 0.5. The cancel comes
    // first, and the long advance then passes that time with nothing to start.
    worker->submit(4);
    worker->cancel();
    main->advance(1.0);
    settle();
    EXPECT_EQ(startedRequests(), (std::vector<int>{1, 3})) << "a cancel while waiting leaves nothing to start";
    EXPECT_FALSE(worker->isRunning());
    // Idle is reported after 1, after 3, and after the cancelled wait for 4.
    EXPECT_EQ(idleCalls, 3);
}

TEST_F(LatestWinsWorkerTest, DestructionWaitsForTheRunAndCallsNothingAfterwards) {
    bool finished = false;
    std::thread releaser;
    {
        Worker worker(
            "app.kavri.scopes",
            [&](const int& request) {
                gate.pass();
                finished = true;
                return request;
            },
            [&](const int&, Outcome<int>, double) { delivered.push_back({}); }, [&] { ++idleCalls; });
        worker.submit(1);
        main->runUntilIdle();
        ASSERT_TRUE(gate.waitEntered(1));
        worker.submit(2);
        // The closing brace blocks this thread in the worker's destructor, so another thread has
        // to release the run. A single permit is enough for request 1; a start of request 2 would
        // show as a second entry in the gate.
        releaser = std::thread([&] { gate.allow(); });
    }
    releaser.join();
    EXPECT_TRUE(finished) << "the run in progress finished before the worker was gone";
    // Draining now would expose a completion left behind by the finished run that still reached
    // the callbacks of the destroyed worker.
    main->runUntilIdle();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(idleCalls, 0);
    EXPECT_EQ(gate.entered(), 1) << "the pending request never started";
}

}  // namespace
}  // namespace kavri::dispatch
