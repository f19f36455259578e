/*
 * Follows background work from its start to its completion on the main queue. An Outcome holds a
 * value, an error or a cancellation, and a Task runs work on the pool or a given queue and hands
 * the resulting Outcome to its completion. The handle stays in charge until delivery: cancel()
 * turns the outcome into a cancellation, while destroying or overwriting the handle drops the
 * completion. Most tests let the work finish with finishQueue() and then drain the main queue,
 * which leaves a gap between the two in which to act.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "Gate.hpp"
#include "Platform/Dispatch/SerialQueue.hpp"
#include "Platform/Dispatch/Task.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "support/ScopedMainQueue.hpp"

namespace kavri::dispatch {
namespace {

TEST(Outcome, CapturesValuesErrorsAndCancellation) {
    auto value = Outcome<int>::capture([] { return 5; });
    EXPECT_TRUE(value.hasValue());
    EXPECT_EQ(value.value(), 5);
    EXPECT_EQ(value.error(), nullptr);

    auto failed = Outcome<int>::capture([]() -> int { throw StudioError("파일을 열 수 없습니다."); });
    EXPECT_TRUE(failed.hasError());
    EXPECT_EQ(failed.errorMessage(), "파일을 열 수 없습니다.");
    // capture() keeps the thrown exception itself, so value() can rethrow it as the original type.
    EXPECT_THROW(failed.value(), StudioError) << "the error keeps its type";

    auto cancelled = Outcome<int>::capture([]() -> int { throw Cancelled(); });
    EXPECT_TRUE(cancelled.isCancelled());
    // Cancellation is a state of its own, so code that handles errors does not mistake it for a
    // failure.
    EXPECT_FALSE(cancelled.hasError());
    EXPECT_THROW(cancelled.value(), Cancelled);

    // An int has no what() to take a message from, so the test asks for some non-empty text and
    // not a particular one.
    auto unknown = Outcome<void>::capture([] { throw 42; });
    EXPECT_TRUE(unknown.hasError());
    EXPECT_FALSE(unknown.errorMessage().empty());
    EXPECT_TRUE(Outcome<void>::capture([] {}).hasValue());
}

class TaskTest : public ::testing::Test {
protected:
    // Declared before the queue and so destroyed after it: the queue joins its thread before the
    // gate that its jobs may be using goes away.
    test::Gate gate;
    SerialQueue queue{"app.kavri.test"};
    kavri::test::ScopedMainQueue main;

    // Everything posted to the queue so far has run and posted its completion.
    void finishQueue() { queue.sync([] {}); }
};

TEST_F(TaskTest, ValueFromThePoolReachesTheCompletionOnTheMainThread) {
    std::thread::id workThread;
    std::optional<Outcome<std::string>> received;
    bool completionOnMain = false;
    auto task = Task<std::string>::run(
        [&](const CancellationToken&) {
            workThread = std::this_thread::get_id();
            return std::string("완료");
        },
        [&](Outcome<std::string> outcome) {
            completionOnMain = main->isMainThread();
            received = std::move(outcome);
        });

    // This task was started without a queue, so finishQueue() says nothing about its progress. The
    // test waits for the completion to arrive on the main queue instead.
    ASSERT_TRUE(main->waitForWork());
    EXPECT_FALSE(received) << "the completion waits for the main queue";
    // The completion is the single job posted, so exactly one runs.
    EXPECT_EQ(main->runUntilIdle(), 1u);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->value(), "완료");
    EXPECT_TRUE(completionOnMain);
    EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST_F(TaskTest, ErrorsAndCancellationReachTheCompletionAsValues) {
    struct Case {
        std::function<int(const CancellationToken&)> work;
        bool error;
        bool cancelled;
        const char* why;
    };
    // A StudioError and any other standard exception both count as errors, while a thrown
    // Cancelled sets the cancelled flag and leaves the error flag false.
    for (const Case& c : {
             Case{[](const CancellationToken&) -> int { throw StudioError("저장하지 못했습니다."); }, true, false,
                  "a thrown error"},
             Case{[](const CancellationToken&) -> int { throw std::runtime_error("disk"); }, true, false,
                  "a standard exception"},
             Case{[](const CancellationToken&) -> int { throw Cancelled(); }, false, true, "work that gave up"},
         }) {
        SCOPED_TRACE(c.why);
        std::optional<Outcome<int>> received;
        // The handle has to live until the main queue is drained, because destroying it would drop
        // the completion.
        auto task = Task<int>::run(queue, c.work, [&](Outcome<int> outcome) { received = std::move(outcome); });
        finishQueue();
        main->runUntilIdle();
        ASSERT_TRUE(received);
        EXPECT_EQ(received->hasError(), c.error);
        EXPECT_EQ(received->isCancelled(), c.cancelled);
    }
}

TEST_F(TaskTest, CancelAfterTheWorkFinishedStillDeliversCancelled) {
    std::optional<Outcome<int>> received;
    auto task = Task<int>::run(queue, [](const CancellationToken&) { return 1; },
                               [&](Outcome<int> outcome) { received = std::move(outcome); });
    finishQueue();
    // The value 1 has been produced and its completion is already waiting on the main queue. The
    // cancel must therefore still count at the moment of delivery, not just when the work ends.
    task.cancel();
    main->runUntilIdle();
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isCancelled()) << "after cancel() the owner never sees a value";
}

TEST_F(TaskTest, CancelReachesRunningWorkThroughItsToken) {
    std::optional<Outcome<void>> received;
    bool callbackRan = false;
    auto task = Task<void>::run(
        queue,
        [&](const CancellationToken& token) {
            // The registration lives inside the work, which is held at the gate when cancel() is
            // called, so the callback is still in place.
            auto registration = token.onCancel([&] { callbackRan = true; });
            gate.pass();
            token.throwIfCancelled();
        },
        [&](Outcome<void> outcome) { received = std::move(outcome); });
    // Cancelling before the work has begun would skip it altogether, and the callback would not be
    // registered at all.
    ASSERT_TRUE(gate.waitEntered(1));
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    EXPECT_TRUE(task.token().isCancelled());
    gate.allow();
    finishQueue();
    main->runUntilIdle();
    EXPECT_TRUE(callbackRan);
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isCancelled());
}

TEST_F(TaskTest, WorkCancelledBeforeItStartsNeverRuns) {
    // This job occupies the queue's thread, so the task waits behind it and cannot begin before
    // the cancel.
    queue.async([this] { gate.pass(); });
    bool ran = false;
    std::optional<Outcome<int>> received;
    auto task = Task<int>::run(
        queue,
        [&](const CancellationToken&) {
            ran = true;
            return 1;
        },
        [&](Outcome<int> outcome) { received = std::move(outcome); });
    task.cancel();
    gate.allow();
    finishQueue();
    main->runUntilIdle();
    EXPECT_FALSE(ran);
    // Even though the work was skipped, the completion still arrives, so an owner waiting for an
    // answer gets one.
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->isCancelled());
}

TEST_F(TaskTest, DestroyingTheHandleCancelsAndDropsTheCompletion) {
    bool sawCancel = false;
    bool completed = false;
    {
        auto task = Task<int>::run(
            queue,
            [&](const CancellationToken& token) {
                gate.pass();
                // Runs after the handle is gone, so the token has to stay usable without its Task.
                sawCancel = token.isCancelled();
                return 1;
            },
            [&](Outcome<int>) { completed = true; });
        // The work must be under way before the handle is destroyed; otherwise it would be skipped
        // and sawCancel would stay false.
        ASSERT_TRUE(gate.waitEntered(1));
    }
    gate.allow();
    finishQueue();
    main->runUntilIdle();
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(completed);

    Task<int> replaced = Task<int>::run(queue, [](const CancellationToken&) { return 1; },
                                        [&](Outcome<int>) { completed = true; });
    // The work may or may not have run by now. Either way the completion needs the main queue,
    // which is drained further down, so the assignment comes in time.
    replaced = Task<int>();
    finishQueue();
    main->runUntilIdle();
    EXPECT_FALSE(completed) << "assigning over a handle abandons the task it held";
}

}  // namespace
}  // namespace kavri::dispatch
