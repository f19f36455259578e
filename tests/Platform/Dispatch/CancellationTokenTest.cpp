/*
 * Exercises a cancellation source, the tokens taken from it and the callbacks hung on those
 * tokens. One cancel() on the source shows in its tokens and runs the registered callbacks. A
 * callback lasts as long as the registration that onCancel() returns, so the tests hold that
 * registration in a local variable even where they do not read it again.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri::dispatch {
namespace {

TEST(CancellationToken, CancelReachesEveryTokenAndRunsEachCallbackOnce) {
    CancellationSource source;
    CancellationToken first = source.token();
    CancellationToken second = source.token();
    int a = 0, b = 0;
    auto registrationA = first.onCancel([&] { ++a; });
    auto registrationB = second.onCancel([&] { ++b; });
    EXPECT_FALSE(first.isCancelled());
    EXPECT_NO_THROW(first.throwIfCancelled());
    EXPECT_EQ(a + b, 0);

    source.cancel();
    // Repeating the cancel must not run the callbacks again: a and b stay at 1 instead of reaching
    // 2.
    source.cancel();
    EXPECT_TRUE(source.isCancelled());
    EXPECT_TRUE(first.isCancelled());
    EXPECT_TRUE(second.isCancelled());
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_THROW(second.throwIfCancelled(), Cancelled);
}

TEST(CancellationToken, CallbackRegisteredAfterCancelRunsAtOnce) {
    CancellationSource source;
    source.cancel();
    int calls = 0;
    auto registration = source.token().onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(CancellationToken, ResetOrDestroyedRegistrationsNeverRun) {
    CancellationSource source;
    int calls = 0;
    auto reset = source.token().onCancel([&] { ++calls; });
    reset.reset();
    { auto destroyed = source.token().onCancel([&] { ++calls; }); }
    source.cancel();
    EXPECT_EQ(calls, 0);
}

TEST(CancellationToken, CallbacksRunOnTheCancellingThread) {
    CancellationSource source;
    std::thread::id ranOn;
    auto registration = source.token().onCancel([&] { ranOn = std::this_thread::get_id(); });
    std::thread canceller([&] { source.cancel(); });
    auto cancellerId = canceller.get_id();
    // The join orders the canceller's write to ranOn before the read below, so a plain variable is
    // enough.
    canceller.join();
    EXPECT_EQ(ranOn, cancellerId);
}

TEST(CancellationToken, DefaultTokenIsNeverCancelled) {
    CancellationToken token;
    int calls = 0;
    auto registration = token.onCancel([&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kavri::dispatch
