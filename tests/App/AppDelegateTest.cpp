/*
 * Checks how the application answers a request to quit: at once, with a cancel, or later through a
 * single reply. A deferred quit moves on only when the test runs the virtual-time queue, so the
 * state before and after the reply can be looked at separately. TerminationLog records replies and
 * saving notices, and scripted alert answers stand in for the user. Some tests use the delegate of
 * the whole harness, others build their own with just a store.
 */
#include <gtest/gtest.h>

#include "AppHarness.hpp"

namespace kavri::test {
namespace {

using Reply = AppDelegate::TerminateReply;

TEST(AppDelegate, AnswersAtOnceWithoutDocumentsAndAsksOnlyAboutUnsavedChanges) {
    AppHarness h;
    AppDelegate delegate(h.termination);
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::now);  // nothing is open at all

    // This delegate has a store but no documents, so it decides on the spot: now for a clean
    // store, otherwise whatever the alert's answer says.
    delegate.store = h.documents().entries().front().store;
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::now);
    EXPECT_TRUE(h.alertsAsked->empty());

    AppHarness::rename(h.store(0), "변경");
    *h.alertAnswers = {1};  // "취소"
    // The scripted answer is an index into the alert's buttons and is used up by one alert, so
    // another is supplied before the next request.
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::cancel);
    ASSERT_EQ(h.alertsAsked->size(), 1u);
    EXPECT_NE(h.alertsAsked->front().find("현재 프로젝트를 저장할까요?"), std::string::npos);
    *h.alertAnswers = {2};  // "저장하지 않음"
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::now);
}

TEST(AppDelegate, DefersWhileDocumentsExistAndRepliesOnceForTwoQuickRequests) {
    AppHarness h;
    h.documents().openNewWindow(Workspace::video);
    // Removed so that finding it again below proves that the quit itself wrote the window list.
    std::filesystem::remove(h.base / "OpenWindows.json");
    AppDelegate& delegate = h.kavri->delegate();

    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    // The second request arrives while the first is still waiting. It gets the same answer but
    // must not add a second reply, hence the single `true` after settling.
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    EXPECT_TRUE(h.termination.replies.empty());
    h.settle();
    EXPECT_EQ(h.termination.replies, std::vector<bool>{true});
    EXPECT_TRUE(std::filesystem::exists(h.base / "OpenWindows.json"));
    EXPECT_FALSE(delegate.isWaitingForSave());
    EXPECT_EQ(h.termination.notices, 0);
}

TEST(AppDelegate, QuittingWithUnsavedChangesAsksAndACancelLetsALaterQuitAskAgain) {
    AppHarness h;
    AppHarness::rename(h.store(0), "변경");
    h.settle(1.0);  // the recovery copy is written; the document itself stays unsaved
    AppDelegate& delegate = h.kavri->delegate();

    *h.alertAnswers = {1};  // "취소"
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    h.settle();
    // A cancelled quit still has to be answered, with false. The log is not cleared in this test,
    // so the later quit adds its `true` behind it.
    EXPECT_EQ(h.termination.replies, std::vector<bool>{false});
    EXPECT_EQ(h.alertsAsked->size(), 1u);
    EXPECT_EQ(h.store(0).project->name, "변경");

    *h.alertAnswers = {2};  // "저장하지 않음"
    EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
    h.settle();
    EXPECT_EQ(h.termination.replies, (std::vector<bool>{false, true}));
    EXPECT_EQ(h.alertsAsked->size(), 2u);
}

// A managed project's save that does not finish: the quit waits for it, shows after a few
// seconds that it is saving, and can be answered at once from there.
struct StalledSave : StoreDocumentServices {
    // Holds the completion of each started save. Nothing is written, and a save counts as running
    // until the test calls its function.
    std::vector<std::function<void()>> unfinished;
    void runAutosave(StudioStore&, std::function<void()> finished) override { unfinished.push_back(std::move(finished)); }
};

TEST(AppDelegate, ShowsASaveInFlightAfterAFewSecondsAndOffersToQuitAnyway) {
    AppHarness h;
    auto stalled = std::make_shared<StalledSave>();
    StudioStore::Options options;
    options.services.documents = stalled;
    options.recoveryDirectory = h.app.folders().home / "Stalled";
    options.projectRoot = h.projects;
    options.restoresLastSession = false;
    auto store = std::make_shared<StudioStore>(std::move(options));
    AppDelegate delegate(h.termination);
    delegate.store = store;
    AppHarness::rename(*store, "저장 중");
    h.queue->runUntilIdle();

    // The round that ends in a stopped quit comes first, so the second also shows that the same
    // delegate can be asked again.
    for (bool quitAnyway : {false, true}) {
        SCOPED_TRACE(quitAnyway ? "the user quits at once" : "the save finishes after the notice");
        // Assigned in place: the delegate was built on this very object, so it goes on logging
        // here.
        h.termination = TerminationLog{};
        // Drops completions from before this round, so that front() is the save this quit started.
        stalled->unfinished.clear();
        EXPECT_EQ(delegate.applicationShouldTerminate(), Reply::later);
        // Stops 0.1 s short of the delay, where nothing may show yet. The next 0.1 s reaches it
        // exactly and brings up one notice.
        h.queue->advance(AppDelegate::kSavingNoticeDelay - 0.1);
        EXPECT_EQ(h.termination.notices, 0);
        EXPECT_TRUE(h.termination.replies.empty());
        ASSERT_EQ(stalled->unfinished.size(), 1u);
        h.queue->advance(0.1);
        ASSERT_EQ(h.termination.notices, 1);
        EXPECT_TRUE(h.termination.replies.empty());

        if (quitAnyway) {
            // Calls the function that was handed over with the notice, as its quit button would.
            h.termination.quitNow();
            EXPECT_EQ(h.termination.replies, std::vector<bool>{true});
            stalled->unfinished.front()();  // the save's late end changes nothing
            h.queue->runUntilIdle();
            EXPECT_EQ(h.termination.replies, std::vector<bool>{true});
        } else {
            // Ends the save without having stored anything, so the store still has unsaved
            // changes.
            stalled->unfinished.front()();
            h.queue->runUntilIdle();
            EXPECT_EQ(h.termination.replies, std::vector<bool>{false});  // still unsaved: the quit stops
            EXPECT_EQ(h.termination.hides, 1);
        }
        EXPECT_FALSE(delegate.isWaitingForSave());
    }
}

TEST(AppDelegate, ShowsNothingWhenTheSaveEndsWithinTheDelay) {
    // With a managed main window the changes can be saved without asking, so the quit ends in
    // `true`, a clean store and no alert.
    AppHarness h(true);
    AppHarness::rename(h.store(0), "관리 프로젝트");
    EXPECT_EQ(h.kavri->delegate().applicationShouldTerminate(), Reply::later);
    h.settle();
    std::cerr << "status " << *h.store(0).status << " error " << h.store(0).error->value_or("-") << " dirty " << *h.store(0).isDirty << " sched " << h.store(0).isAutosaveScheduled() << " pending " << h.queue->pendingCount() << "\n";
    // Goes well past the delay after the reply, to show that a notice timer left over from the
    // quit does not fire late.
    h.queue->advance(AppDelegate::kSavingNoticeDelay * 2);
    EXPECT_EQ(h.termination.replies, std::vector<bool>{true});
    EXPECT_EQ(h.termination.notices, 0);
    EXPECT_FALSE(*h.store(0).isDirty);
    EXPECT_TRUE(h.alertsAsked->empty());
}

}  // namespace
}  // namespace kavri::test
