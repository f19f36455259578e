/*
 * Drives the update controller through whole check cycles on virtual time. A test starts a check,
 * plays the server by calling the stored request callback, and then looks at the notices that
 * reached the fake alert and at the values kept in the defaults. The user's choice travels back
 * through the stored answer callback. A request therefore has to be sent before it can be answered
 * or failed, and a notice has to be shown before a choice can be made. The last test needs no
 * controller and pins the texts and the button order.
 */
#include "Updates/StudioUpdateController.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/ScopedMainQueue.hpp"

using namespace kavri;

namespace {

constexpr const char* kHost = "download.example.test";
// The controller sees kStart plus the queue's seconds as its clock, so advancing the queue moves
// its timers and its idea of the current date together.
constexpr double kStart = 1'800'000'000.0;  // unix seconds at virtual time zero

// With the defaults this is newer than the harness's 1.3.0(40) and runs on its system. The file
// name in the link stays app-1.4.0.zip whatever version is passed, so tests that vary the version
// or build still compare equal on the link.
StudioUpdateRelease release(std::string version = "1.4.0", std::int64_t build = 57, std::string minimumOS = "5.10") {
    return {std::move(version), build, std::move(minimumOS), std::string("https://") + kHost + "/downloads/app-1.4.0.zip",
            std::string(64, 'c'), {}, "2025-03-01T09:00:00Z"};
}

// A controller on virtual time whose requests, window state and alerts the test plays.
struct Harness {
    test::ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    // Callbacks stay here after they are called, so the size counts the requests sent since the
    // harness was built, not the ones still open.
    std::vector<std::function<void(StudioUpdateFetchResult)>> requests;
    std::vector<StudioUpdateNotice> shown;
    std::vector<std::function<void(StudioUpdateChoice)>> answers;
    std::vector<std::string> opened;
    bool windowAllows = true;
    bool typing = false;
    bool openSucceeds = true;
    // Declared last and so destroyed first, while the queue, the defaults and the vectors its
    // links write to still exist.
    std::unique_ptr<StudioUpdateController> controller;

    explicit Harness(std::string version = "1.3.0", std::int64_t build = 40, std::string host = "updates.example.test") {
        StudioUpdateLinks links;
        // The links capture this harness by pointer, so it has to stay at the address where it was
        // built for as long as the controller lives.
        links.fetch = [this](std::function<void(StudioUpdateFetchResult)> done) { requests.push_back(std::move(done)); };
        links.now = [this] { return Date::fromUnixSeconds(kStart + queue->now()); };
        // Typing holds back automatic notices only, while a window that does not allow a notice
        // holds back manual ones as well.
        links.canPresent = [this](bool manual) { return windowAllows && (manual || !typing); };
        links.present = [this](const StudioUpdateNotice& n, std::function<void(StudioUpdateChoice)> answer) {
            shown.push_back(n);
            answers.push_back(std::move(answer));
        };
        // The address is recorded before the result is returned, so an attempt that fails also
        // counts in opened.
        links.open = [this](const std::string& url) {
            opened.push_back(url);
            return openSucceeds;
        };
        // The system is fixed at 6.1.0: a minimum of 5.10 is met, while 6.2 and 7.0 are not.
        controller = std::make_unique<StudioUpdateController>(defaults, std::move(version), build, OperatingSystemVersion{6, 1, 0},
                                                              StudioUpdateEndpoints{std::move(host), kHost, {}}, std::move(links));
    }

    void answer(std::optional<StudioUpdateRelease> r) {
        // A fatal assertion in a helper leaves the helper only, and the calling test carries on
        // with its next line.
        ASSERT_FALSE(requests.empty());
        // Called through a copy, so the function object stays alive even if the vector grows
        // during the call.
        auto done = requests.back();
        done(StudioUpdateFetchResult::success(std::move(r)));
    }
    void fail() {
        ASSERT_FALSE(requests.empty());
        requests.back()(StudioUpdateFetchResult::failure(std::make_exception_ptr(std::runtime_error("offline"))));
    }
    void choose(StudioUpdateChoice choice) {
        ASSERT_FALSE(answers.empty());
        answers.back()(choice);
    }
    void passHours(double hours) { queue->advance(hours * 3600.0); }
};

}  // namespace

TEST(StudioUpdateController, AutomaticChecksRequestAtMostOncePerDay) {
    Harness h;
    h.controller->check(false);
    ASSERT_EQ(h.requests.size(), 1u);
    EXPECT_TRUE(*h.controller->isChecking);
    // The attempt is stored when the request goes out, before any answer, so the daily interval
    // counts from the sending.
    EXPECT_EQ(h.defaults.get<double>(StudioUpdateController::kLastAttemptKey), kStart);
    h.answer(std::nullopt);
    EXPECT_FALSE(*h.controller->isChecking);
    EXPECT_TRUE(h.shown.empty()) << "an automatic check that finds nothing stays silent";

    h.passHours(23.9);
    h.controller->check(false);
    EXPECT_EQ(h.requests.size(), 1u);
    // 23.9 and 0.1 hours make exactly 24, which shows that the interval counts as over at the full
    // day and not only after it.
    h.passHours(0.1);
    h.controller->check(false);
    EXPECT_EQ(h.requests.size(), 2u);
    h.fail();
    EXPECT_TRUE(h.shown.empty()) << "an automatic failure stays silent";

    // The clock stands at kStart + 86,400 here, so the stored attempt lies more than ten days
    // ahead. Without this rule a clock that was once set wrong would block automatic checks until
    // that date came round.
    h.defaults.set(StudioUpdateController::kLastAttemptKey, kStart + 1e6);
    h.controller->check(false);
    EXPECT_EQ(h.requests.size(), 3u) << "a last attempt in the future counts as elapsed";
}

TEST(StudioUpdateController, ManualChecksAlwaysAnswerUnlessANoticeIsOnScreen) {
    struct Case {
        std::function<void(Harness&)> answer;
        StudioUpdateNotice expected;
        const char* why;
    };
    StudioUpdateRelease broken = release();
    // Only the digest is damaged. The release would otherwise be offered, so the expected notice
    // shows that validity is checked before the release is compared or shown.
    broken.sha256 = "nope";
    const std::vector<Case> cases = {
        {[](Harness& h) { h.answer(std::nullopt); }, StudioUpdateNotice::current(), "no release"},
        {[](Harness& h) { h.answer(release("1.3.0", 40)); }, StudioUpdateNotice::current(), "the running release"},
        {[](Harness& h) { h.fail(); }, StudioUpdateNotice::unavailable(), "a failed request"},
        {[broken](Harness& h) { h.answer(broken); }, StudioUpdateNotice::unavailable(), "an invalid release"},
        {[](Harness& h) { h.answer(release()); }, StudioUpdateNotice::available(release()), "a newer release"},
        {[](Harness& h) { h.answer(release("1.4.0", 57, "6.2")); }, StudioUpdateNotice::requiresOS("6.2"), "needs a newer system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Harness h;
        // An automatic check goes first so that an attempt is already stored for this very moment,
        // and the manual request that follows can only go out by passing over the daily interval.
        h.controller->check(false);
        h.answer(std::nullopt);
        h.controller->check(true);
        ASSERT_EQ(h.requests.size(), 2u) << "manual checks ignore the daily interval";
        c.answer(h);
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0], c.expected);
        EXPECT_TRUE(h.controller->isPresenting());
        h.controller->check(true);
        EXPECT_EQ(h.requests.size(), 2u) << "nothing happens while a notice is on screen";
    }
}

// One manual call is enough to make the running check manual, and the automatic call after it does
// not turn it back. That is why the empty answer shows a notice, which a purely automatic check
// would not do.
TEST(StudioUpdateController, ACheckRequestedWhileRunningJoinsItAsManual) {
    Harness h;
    h.controller->check(false);
    h.controller->check(true);
    h.controller->check(false);
    EXPECT_EQ(h.requests.size(), 1u);
    h.answer(std::nullopt);
    ASSERT_EQ(h.shown.size(), 1u);
    EXPECT_EQ(h.shown[0], StudioUpdateNotice::current());
}

TEST(StudioUpdateController, AutomaticNoticesRespectSkippedAndRecentlyShownReleases) {
    Harness h;
    // The stored key joins version and build, so skipping 1.4.0(57) says nothing about 1.4.0(58),
    // which is offered further down.
    h.defaults.set(StudioUpdateController::kSkippedKey, "1.4.0(57)");
    h.controller->check(false);
    h.answer(release());
    EXPECT_TRUE(h.shown.empty()) << "a skipped release is not offered automatically";

    h.controller->check(true);
    h.answer(release());
    ASSERT_EQ(h.shown.size(), 1u) << "a manual check shows it anyway";
    h.choose(StudioUpdateChoice::later);

    h.passHours(24);
    h.controller->check(false);
    h.answer(release("1.4.0", 58));
    ASSERT_EQ(h.shown.size(), 2u) << "another build of the same version is offered";
    EXPECT_EQ(h.shown[1], StudioUpdateNotice::available(release("1.4.0", 58)));
    EXPECT_EQ(h.defaults.get<std::string>(StudioUpdateController::kLastPromptKey), "1.4.0(58)");
    h.choose(StudioUpdateChoice::later);
    EXPECT_EQ(h.defaults.get<std::string>(StudioUpdateController::kSkippedKey), "1.4.0(57)") << "later stores nothing more";

    h.passHours(23);
    // Two separate daily limits are at work, one on sending requests and one on showing the same
    // release. Removing the last attempt lifts the first, so the silence that follows can only
    // come from the second.
    h.defaults.remove(StudioUpdateController::kLastAttemptKey);
    h.controller->check(false);
    h.answer(release("1.4.0", 58));
    EXPECT_EQ(h.shown.size(), 2u) << "shown less than a day ago";

    // 23 and 1 hours make the full day since 1.4.0(58) was shown. The request limit has to be
    // lifted again, because the previous check was only an hour ago.
    h.passHours(1);
    h.defaults.remove(StudioUpdateController::kLastAttemptKey);
    h.controller->check(false);
    h.answer(release("1.4.0", 58));
    EXPECT_EQ(h.shown.size(), 3u) << "offered again a day after it was shown";
    h.choose(StudioUpdateChoice::skip);
    // The new skip replaces the stored 1.4.0(57), so one skipped release is remembered at a time.
    EXPECT_EQ(h.defaults.get<std::string>(StudioUpdateController::kSkippedKey), "1.4.0(58)");
}

TEST(StudioUpdateController, AutomaticChecksStaySilentAboutReleasesThisSystemCannotRun) {
    Harness h;
    h.controller->check(false);
    h.answer(release("1.4.0", 57, "7.0"));
    EXPECT_TRUE(h.shown.empty());
    // The notice is dropped and not merely held back, so no retry can bring it up later.
    EXPECT_FALSE(h.controller->hasPendingNotice());
}

TEST(StudioUpdateController, NoticesWaitForTheUserAndAreRetriedEveryFiveSeconds) {
    Harness h;
    bool busy = true;
    // The flag is captured by reference, so a retry sees the change made further down without the
    // hook being set again.
    h.controller->workspaceIsBusy = [&] { return busy; };
    h.controller->check(false);
    h.answer(release());
    EXPECT_TRUE(h.shown.empty());
    EXPECT_TRUE(h.controller->isRetrying());

    // Retries fall at 5 and 10 seconds while the workspace is busy. The next is due at 15, which
    // 12 + 2.9 just misses and the last 0.1 reaches.
    h.queue->advance(12.0);
    EXPECT_TRUE(h.shown.empty()) << "still busy";
    busy = false;
    h.queue->advance(2.9);
    EXPECT_TRUE(h.shown.empty()) << "retries fall on five-second steps";
    h.queue->advance(0.1);
    ASSERT_EQ(h.shown.size(), 1u);
    EXPECT_FALSE(h.controller->isRetrying());
    // An empty queue shows that the repeating retry stopped once the notice was on screen.
    EXPECT_EQ(h.queue->pendingCount(), 0u);

    // An automatic notice waits while the user types; a manual one does not.
    h.choose(StudioUpdateChoice::later);
    h.typing = true;
    h.controller->queueNotice(StudioUpdateNotice::available(release()), false);
    EXPECT_EQ(h.shown.size(), 1u);
    h.controller->queueNotice(StudioUpdateNotice::current(), true);
    ASSERT_EQ(h.shown.size(), 2u) << "the manual notice replaces the waiting one and shows";
    EXPECT_EQ(h.shown[1], StudioUpdateNotice::current());
}

TEST(StudioUpdateController, ANewRequestDropsTheWaitingNotice) {
    Harness h;
    // With the window closed to notices, the answer can only leave the release waiting.
    h.windowAllows = false;
    h.controller->check(false);
    h.answer(release());
    EXPECT_TRUE(h.controller->hasPendingNotice());
    h.controller->check(true);
    EXPECT_FALSE(h.controller->hasPendingNotice());
    EXPECT_FALSE(h.controller->isRetrying());
    // This manual answer has to wait too, and it is shown by the retry at five seconds. Had the
    // earlier notice survived the new request, the release could have appeared in its place.
    h.answer(std::nullopt);
    h.windowAllows = true;
    h.queue->advance(5.0);
    ASSERT_EQ(h.shown.size(), 1u);
    EXPECT_EQ(h.shown[0], StudioUpdateNotice::current());
}

TEST(StudioUpdateController, DownloadOpensTheValidatedLinkOrReportsFailure) {
    Harness h;
    h.controller->check(true);
    h.answer(release());
    h.choose(StudioUpdateChoice::download);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], std::string("https://") + kHost + "/downloads/app-1.4.0.zip");
    EXPECT_EQ(h.shown.size(), 1u);

    h.openSucceeds = false;
    h.controller->check(true);
    h.answer(release());
    h.choose(StudioUpdateChoice::download);
    // The three notices are the first offer, the second offer and the failure report that follows
    // the link that would not open.
    ASSERT_EQ(h.shown.size(), 3u);
    EXPECT_EQ(h.shown[2], StudioUpdateNotice::unavailable());
    h.choose(StudioUpdateChoice::download);
    EXPECT_EQ(h.opened.size(), 2u) << "a one-button notice ignores the choice";
}

TEST(StudioUpdateController, UnusableVersionsDisabledChecksAndReleasedControllersSendNothing) {
    // The feed tests accept 0.0.0 as a readable version, yet with build 0 it is unusable here,
    // just like text that cannot be read. A manual check then reports failure without sending
    // anything.
    for (auto [version, build] : {std::pair<std::string, std::int64_t>{"0.0.0", 0}, {"dev", 3}}) {
        SCOPED_TRACE(version);
        Harness h(version, build);
        h.controller->check(false);
        EXPECT_TRUE(h.shown.empty());
        h.controller->check(true);
        EXPECT_TRUE(h.requests.empty());
        ASSERT_EQ(h.shown.size(), 1u);
        EXPECT_EQ(h.shown[0], StudioUpdateNotice::unavailable());
    }
    {
        Harness h("1.3.0", 40, "");
        EXPECT_FALSE(h.controller->checksEnabled());
        h.controller->check(true);
        EXPECT_TRUE(h.requests.empty());
        // Disabled checks are silent even when asked for by hand, unlike an unusable version,
        // which answers with a notice.
        EXPECT_TRUE(h.shown.empty());
    }
    {
        Harness h;
        h.windowAllows = false;
        h.controller->check(true);
        h.answer(release());
        h.controller->check(true);
        // The copy keeps the callback of the open request callable after the controller is gone,
        // so the late answer below has to cope with a missing controller.
        auto late = h.requests.back();
        h.controller.reset();
        EXPECT_EQ(h.queue->pendingCount(), 0u) << "the retry timer ends with the controller";
        late(StudioUpdateFetchResult::success(release()));
        EXPECT_TRUE(h.shown.empty());
    }
}

TEST(StudioUpdateNotice, TextsAndButtons) {
    StudioUpdateRelease withNotes = release();
    // The markup is expected back unchanged in the informative text: notes are shown as plain
    // text, one to a line.
    withNotes.notes = {"<b>빠른</b> 내보내기", "Fixes"};
    const std::string digest(64, 'c');
    struct Case {
        StudioUpdateNotice notice;
        std::string message;
        std::string informative;
        std::vector<std::string> buttons;
    };
    const std::vector<std::string> one = {"확인"};
    for (const Case& c : {
             Case{StudioUpdateNotice::available(withNotes), "새로운 KAVRI Studio가 있습니다",
                  "버전 1.4.0(57)\n\n<b>빠른</b> 내보내기\nFixes\n\nSHA-256: " + digest, {"다운로드", "나중에", "이 버전 건너뛰기"}},
             Case{StudioUpdateNotice::available(release()), "새로운 KAVRI Studio가 있습니다", "버전 1.4.0(57)\n\nSHA-256: " + digest,
                  {"다운로드", "나중에", "이 버전 건너뛰기"}},
             Case{StudioUpdateNotice::requiresOS("6.2"), "새 버전은 Linux 6.2 이상이 필요합니다", "", one},
             Case{StudioUpdateNotice::current(), "최신 버전입니다", "", one},
             Case{StudioUpdateNotice::unavailable(), "업데이트를 확인하지 못했습니다", "인터넷 연결을 확인한 뒤 다시 시도하세요.", one}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.notice.messageText(), c.message);
        EXPECT_EQ(c.notice.informativeText(), c.informative);
        EXPECT_EQ(c.notice.buttons(), c.buttons);
    }
    // The index follows the order of the buttons in the offer above, so changing that order means
    // changing this mapping with it.
    EXPECT_EQ(StudioUpdateNotice::choiceForButton(0), StudioUpdateChoice::download);
    EXPECT_EQ(StudioUpdateNotice::choiceForButton(1), StudioUpdateChoice::later);
    EXPECT_EQ(StudioUpdateNotice::choiceForButton(2), StudioUpdateChoice::skip);
}
