/*
 * Checks the update notice dialog, its link to the application's windows, and the update section
 * of the settings. The dialog tests build a view straight from a StudioUpdateNotice, while the
 * application tests start a whole StudioWindowSystem through UpdateShell. There a check runs in
 * steps: the start or a click puts a callback into the list of requests, the test calls it with a
 * result, and a resulting notice is recorded as shown. Until that callback is called the check
 * counts as running, which the menu item and the settings button reflect.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "App/StudioUpdateNoticeView.hpp"
#include "App/StudioWindowView.hpp"
#include "Platform/Interface/DigestText.hpp"
#include "WidgetHarness.hpp"

namespace kavri::test {
namespace {

// Used both in the release's download address and in the endpoints given to the shell, so the two
// agree.
constexpr const char* kDownloadHost = "download.example.test";

// Version 1.4.0, build 57, is newer than the 1.3.0, build 40, that UpdateShell runs as. The digest
// has 64 characters, the length of a SHA-256 in hex, so that shortening it can be seen.
StudioUpdateRelease release(std::vector<std::string> notes = {}) {
    return {"1.4.0", 57, "5.10", std::string("https://") + kDownloadHost + "/downloads/app-1.4.0.zip", std::string(64, 'c'),
            std::move(notes), "2025-03-01T09:00:00Z"};
}

// Keeps the order of noticeButtons(), the same order by which the tests pick a button to click.
QStringList buttonTitles(const StudioUpdateNoticeView& view) {
    QStringList out;
    for (QPushButton* b : view.noticeButtons()) out << b->text();
    return out;
}

TEST(StudioUpdateNoticeView, ShowsEachNoticeWithItsTextsAndButtons) {
    struct Case { StudioUpdateNotice notice; const char* text; QStringList buttons; };
    QWidget window;
    // Only an available release offers a decision; the other three notices can just be
    // acknowledged with one button.
    for (const Case& c : {Case{StudioUpdateNotice::available(release()), "새로운 KAVRI Studio가 있습니다", {"다운로드", "나중에", "이 버전 건너뛰기"}},
                          Case{StudioUpdateNotice::requiresOS("6.8"), "새 버전은 Linux 6.8 이상이 필요합니다", {"확인"}},
                          Case{StudioUpdateNotice::current(), "최신 버전입니다", {"확인"}},
                          Case{StudioUpdateNotice::unavailable(), "업데이트를 확인하지 못했습니다", {"확인"}}}) {
        SCOPED_TRACE(c.text);
        StudioUpdateNoticeView view(c.notice, &window);
        EXPECT_EQ(view.text(), QString::fromUtf8(c.text));
        // The expected texts come from the notice itself: the dialog shows it with digests
        // shortened, and the details hold the full text only if it contains a digest.
        const QString informative = QString::fromStdString(c.notice.informativeText());
        EXPECT_EQ(view.informativeText(), withShortDigests(informative));
        // The digest in full, to be copied, in the details pane.
        EXPECT_EQ(view.detailedText(), informative.contains(QStringLiteral("SHA-256")) ? informative : QString());
        EXPECT_EQ(buttonTitles(view), c.buttons);
        EXPECT_EQ(view.windowModality(), Qt::WindowModal);
        // The default is to postpone, so a dialog that was never answered reads neither as a
        // download nor as a skip.
        EXPECT_EQ(view.choice(), StudioUpdateChoice::later) << "nothing chosen yet";
    }
}

TEST(StudioUpdateNoticeView, TheClickedButtonDecidesTheChoiceAndNotesStayPlainText) {
    QWidget window;
    struct Case { int button; StudioUpdateChoice choice; };
    for (const Case& c : {Case{0, StudioUpdateChoice::download}, Case{1, StudioUpdateChoice::later},
                          Case{2, StudioUpdateChoice::skip}}) {
        SCOPED_TRACE(c.button);
        // The choice is kept in the view, so each case needs a new one.
        StudioUpdateNoticeView view(StudioUpdateNotice::available(release({"<b>굵게</b>"})), &window);
        // open() returns at once, which lets the test click a button; exec() would block here
        // until the dialog closed.
        view.open();
        view.noticeButtons()[static_cast<std::size_t>(c.button)]->click();
        EXPECT_EQ(view.choice(), c.choice);
    }
    StudioUpdateNoticeView view(StudioUpdateNotice::available(release({"<b>굵게</b>"})), &window);
    // The tags must appear as typed characters, since the notes come from the release and are not
    // markup for the dialog.
    EXPECT_TRUE(view.informativeText().contains(QStringLiteral("<b>굵게</b>")));
    // The short form keeps the first 12 characters and an ellipsis; the next check makes sure that
    // all 64 are not shown as well.
    EXPECT_TRUE(view.informativeText().contains(QStringLiteral("SHA-256: cccccccccccc…")));
    EXPECT_FALSE(view.informativeText().contains(QString(64, QLatin1Char('c'))));
    // The box draws its texts through child labels, so their formats are checked as well as its
    // own.
    for (QLabel* label : view.findChildren<QLabel*>()) EXPECT_NE(label->textFormat(), Qt::RichText);
    EXPECT_EQ(view.textFormat(), Qt::PlainText);
}

TEST(StudioUpdateNoticeView, TheWindowSideShowsNothingWithoutAWindowInFront) {
    // The whole test depends on no window being active, so it stops here if one is.
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    StudioUpdateLinks links = studioUpdateWindowLinks();
    EXPECT_FALSE(links.canPresent(true));
    std::optional<StudioUpdateChoice> answer;
    links.present(StudioUpdateNotice::available(release()), [&answer](StudioUpdateChoice c) { answer = c; });
    // The callback is still answered, with "later", so a caller waiting for the choice is not left
    // hanging when nothing can be shown.
    EXPECT_EQ(answer, StudioUpdateChoice::later);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The application's windows with update checks whose requests and notices the test plays.
struct UpdateShell {
    // Member order matters: the system holds a pointer to the defaults and callbacks that use this
    // object, and as the last member it is destroyed first, while all of these still exist.
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    // Callbacks stay in the list after they are answered, so its size counts all the checks so far
    // and back() is the latest one.
    std::vector<std::function<void(StudioUpdateFetchResult)>> requests;
    std::vector<StudioUpdateNotice> shown;
    std::unique_ptr<StudioWindowSystem> system;

    // An empty host gives an application that does not check for updates.
    explicit UpdateShell(std::string host) {
        StudioWindowSystem::Options options;
        options.settings.base = app.folders().applicationSupport / "Window Sessions";
        options.settings.projectRoot = app.folders().home / "Projects";
        options.settings.defaults = &defaults;
        options.playEntrance = false;
        StudioUpdateLinks links;
        // The callback is stored and not called, which keeps the check running until the test
        // answers it.
        links.fetch = [this](std::function<void(StudioUpdateFetchResult)> done) { requests.push_back(std::move(done)); };
        // Lets notices through although the test has no active window, which the real links would
        // refuse.
        links.canPresent = [](bool) { return true; };
        links.present = [this](const StudioUpdateNotice& n, std::function<void(StudioUpdateChoice)> done) {
            // Answers "later" at once, so no dialog opens and the notice is finished when this
            // returns.
            shown.push_back(n);
            done(StudioUpdateChoice::later);
        };
        // The links go into the options here, so their callbacks have to be set before this line.
        options.updates = StudioWindowSystem::Updates{"1.3.0", 40, StudioUpdateEndpoints{std::move(host), kDownloadHost, {}}, links};
        system = std::make_unique<StudioWindowSystem>(options);
        // Replaced before the start, so that a request to quit does not end the test process.
        system->quitApplication = [] {};
        system->start();
        // Runs the work that starting left on the main queue, so each test begins with the launch
        // check already requested, if there is one.
        queue->runUntilIdle();
    }
    // Finds an item of the help menu by its exact title and returns null if there is none. The
    // title of the check item changes while a check runs, so tests look it up again under the
    // title they expect.
    QAction* helpItem(const QString& title) {
        for (QAction* menu : system->mainWindow()->menuBar()->actions())
            if (menu->menu() && menu->text() == QStringLiteral("도움말"))
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == title) return a;
        return nullptr;
    }
};

TEST(StudioUpdateNoticeView, TheApplicationChecksAtStartAndFromTheHelpMenu) {
    UpdateShell s("updates.example.test");
    ASSERT_NE(s.system->updates(), nullptr);
    ASSERT_EQ(s.requests.size(), 1u) << "the launch check";
    ASSERT_NE(s.helpItem(QStringLiteral("업데이트 확인 중…")), nullptr);
    EXPECT_FALSE(s.helpItem(QStringLiteral("업데이트 확인 중…"))->isEnabled());
    // Success with no value means that the check worked and found no newer release.
    s.requests.back()(StudioUpdateFetchResult::success(std::nullopt));
    EXPECT_TRUE(s.shown.empty()) << "an automatic check with nothing new stays silent";

    // With the launch check answered, the item is back under its usual title and can be used
    // again.
    QAction* check = s.helpItem(QStringLiteral("업데이트 확인…"));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());
    check->trigger();
    ASSERT_EQ(s.requests.size(), 2u);
    s.requests.back()(StudioUpdateFetchResult::success(release()));
    ASSERT_EQ(s.shown.size(), 1u);
    // Compares by value, so a second call of release() serves as the expected notice.
    EXPECT_EQ(s.shown[0], StudioUpdateNotice::available(release()));

    s.system->mainWindow()->store().isBusy = true;
    EXPECT_TRUE(s.system->updates()->workspaceIsBusy()) << "a busy window holds notices back";
}

TEST(StudioUpdateNoticeView, ABuildWithoutAnUpdateHostNeverAsksAndSaysSo) {
    UpdateShell s("");
    EXPECT_TRUE(s.requests.empty());
    QAction* check = s.helpItem(QStringLiteral("업데이트 확인…"));
    ASSERT_NE(check, nullptr);
    // The item stays in the menu but is disabled, with a tooltip to tell why.
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(check->toolTip().isEmpty());

    StudioUpdateSettingsView settings(*s.system->updates(), s.defaults, QStringLiteral("1.3.0"));
    // The values are, in order, the running version, the state of the checks, the last check and
    // the skipped release.
    EXPECT_EQ(settings.values(), (QStringList{"1.3.0", "이 빌드는 업데이트를 확인하지 않습니다", "없음", "없음"}));
    EXPECT_FALSE(settings.checkButton()->isEnabled());
}

TEST(StudioUpdateSettingsView, ShowsTheLastCheckAndClearsASkippedRelease) {
    UpdateShell s("updates.example.test");
    // Answers the launch check first; while it runs, the check button is disabled and would not
    // start another.
    s.requests.back()(StudioUpdateFetchResult::success(std::nullopt));
    // A skipped release is stored as its version with the build in brackets. It is written before
    // the view is built, so the view shows it from the start.
    s.defaults.set(StudioUpdateController::kSkippedKey, "1.4.0(57)");
    StudioUpdateSettingsView settings(*s.system->updates(), s.defaults, QStringLiteral("1.3.0"));
    QStringList values = settings.values();
    EXPECT_EQ(values[1], QStringLiteral("켜짐 · 24시간마다 확인"));
    EXPECT_NE(values[2], QStringLiteral("없음")) << "the launch check was recorded";
    EXPECT_EQ(values[3], QStringLiteral("1.4.0(57)"));
    ASSERT_TRUE(settings.clearSkipButton()->isEnabled());
    settings.clearSkipButton()->click();
    // The key is removed, not set to an empty text, so reading it gives no value.
    EXPECT_EQ(s.defaults.get<std::string>(StudioUpdateController::kSkippedKey), std::nullopt);
    EXPECT_EQ(settings.values()[3], QStringLiteral("없음"));

    settings.checkButton()->click();
    // The launch check and this click make two requests.
    EXPECT_EQ(s.requests.size(), 2u);
    EXPECT_FALSE(settings.checkButton()->isEnabled());
    EXPECT_EQ(settings.checkButton()->text(), QStringLiteral("업데이트 확인 중…"));
    // The same empty result that stayed silent at launch now produces one notice, because the user
    // asked.
    s.requests.back()(StudioUpdateFetchResult::success(std::nullopt));
    EXPECT_EQ(s.shown.size(), 1u) << "a manual check always answers";
    EXPECT_TRUE(settings.checkButton()->isEnabled());
}

}  // namespace
}  // namespace kavri::test
