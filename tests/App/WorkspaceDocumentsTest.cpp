/*
 * Drives WorkspaceDocuments through AppHarness and checks the window entries and their stores, the
 * calls recorded by the fake windows in h.windows, and the window list that SavedWindowSet keeps
 * under h.base. A harness starts with the main window as entry 0, extra windows follow in opening
 * order, and the saved list names only the extra ones. Deferred work such as autosave and
 * reopening runs when a test calls settle, so the place of that call matters. The last two tests
 * cover the list itself: which contents are accepted at start, and a full quit and restart.
 */
#include <gtest/gtest.h>

#include "AIEditing/AIAssistantRegistry.hpp"
#include "App/SavedWindowSet.hpp"
#include "AppHarness.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::test {
namespace {

namespace fs = std::filesystem;

// A list that cannot be read looks the same as an empty one here, so tests that care whether the
// file exists check its path as well.
std::vector<SavedWindow> savedRows(const AppHarness& h) {
    return SavedWindowSet::read(h.base).value_or(std::vector<SavedWindow>{});
}

TEST(WorkspaceDocuments, OpensANewWindowWithANewProjectInItsWorkspace) {
    AppHarness h;
    // A copy taken before the new window opens, so the later comparison shows that the main
    // window's project was left alone.
    StudioProject first = *h.store(0).project;
    h.documents().openNewWindow(Workspace::image);

    ASSERT_EQ(h.documents().entries().size(), 2u);
    const auto& made = h.documents().entries()[1];
    EXPECT_EQ(made.store->project->workspace, Workspace::image);
    EXPECT_EQ(made.store->project->name, "새 이미지 편집");
    EXPECT_FALSE(*made.store->showingHome);
    EXPECT_EQ(made.home, Workspace::image);
    // The recovery folder is named after the window's id. The same id must therefore come back at
    // the next start for the window to find its work.
    EXPECT_EQ(made.recovery, h.base / made.id.toString());
    EXPECT_TRUE(made.store->managedStorage.has_value());
    EXPECT_EQ(*h.store(0).project, first);
    EXPECT_EQ(h.windows.opened, std::vector<Uuid>{made.id});
    EXPECT_EQ(h.documents().activeID(), made.id);
    // The list is already on disk without a settle, and the main window is not in it.
    EXPECT_EQ(savedRows(h), (std::vector<SavedWindow>{{made.id, Workspace::image}}));
}

// The main window counts toward the limit, so eleven extra windows fill it and the next request is
// refused.
TEST(WorkspaceDocuments, OpensAtMostTwelveWindowsAndTellsTheActiveWindow) {
    AppHarness h;
    for (int i = 0; i < 11; ++i) h.documents().openNewWindow(Workspace::raw);
    ASSERT_EQ(h.documents().entries().size(), 12u);
    EXPECT_EQ(h.documents().entries()[11].store->project->name, "새 색보정");
    const Uuid active = h.documents().activeID();

    h.documents().openNewWindow(Workspace::video);
    EXPECT_EQ(h.documents().entries().size(), 12u);
    EXPECT_EQ(h.windows.opened.size(), 11u);
    // The refusal is reported on the store of the active window, here the last one opened, and the
    // main window's store stays free of errors.
    EXPECT_EQ(h.documents().activeStore().error.value(), std::optional<std::string>("창은 12개까지 열 수 있습니다."));
    EXPECT_EQ(h.documents().activeID(), active);
    EXPECT_EQ(h.store(0).error.value(), std::nullopt);
}

// Each change of active window should pause exactly the store being left, so the pause log doubles
// as a history of the switches.
TEST(WorkspaceDocuments, ActiveStoreFollowsTheKeyWindowAndPausesTheOneLeft) {
    AppHarness h;
    h.documents().attachPrimaryWindow();
    h.documents().openNewWindow(Workspace::video);
    EXPECT_EQ(*h.pauses, std::vector<std::string>{h.name(0)});  // the new window took over
    h.documents().windowBecameKey(h.id(0));
    EXPECT_EQ(&h.documents().activeStore(), &h.store(0));
    EXPECT_EQ(*h.pauses, (std::vector<std::string>{h.name(0), h.name(1)}));
    h.documents().windowBecameKey(h.id(0));  // already active: nothing is paused
    EXPECT_EQ(h.pauses->size(), 2u);

    h.documents().windowBecameKey(Uuid::random());  // a window the documents do not know
    EXPECT_EQ(&h.documents().activeStore(), &h.store(0));
    // This overload takes the store itself and needs no registration, unlike the address lookups
    // below.
    h.documents().auxiliaryWindowBecameKey(h.store(1));
    EXPECT_EQ(&h.documents().activeStore(), &h.store(1));

    // A registered source or panel window makes its own store's window the active one.
    int sourceWindow = 0, unknownWindow = 0;
    // The addresses of two local ints serve as window keys. Both ints hold 0, so the different
    // results below come from the address and not from the value.
    h.documents().registerAuxiliaryWindow(&sourceWindow, h.documents().entries()[0].store);
    EXPECT_EQ(h.documents().auxiliaryStore(&sourceWindow).get(), &h.store(0));
    EXPECT_EQ(h.documents().auxiliaryStore(&unknownWindow), nullptr);
    // An address that was not registered leaves the active window as it was.
    h.documents().auxiliaryWindowBecameKey(&unknownWindow);
    EXPECT_EQ(&h.documents().activeStore(), &h.store(1));
    h.documents().auxiliaryWindowBecameKey(&sourceWindow);
    EXPECT_EQ(&h.documents().activeStore(), &h.store(0));
    h.documents().unregisterAuxiliaryWindow(&sourceWindow);
    EXPECT_EQ(h.documents().auxiliaryStore(&sourceWindow), nullptr);
}

TEST(WorkspaceDocuments, TitlesEachWindowAfterItsProjectOncePerNameAndTheHomeScreenAfterTheApplication) {
    AppHarness h;
    h.documents().attachPrimaryWindow();
    const Uuid main = h.id(0);
    EXPECT_EQ(h.windows.titles[main], std::vector<std::string>{"KAVRI Studio"}) << "the home screen";
    // Drops the title set while attaching, so that only the changes below are counted.
    h.windows.titles.clear();
    AppHarness::rename(h.store(0), "여행");  // still on the home screen
    h.store(0).showingHome = false;
    StudioProject same = *h.store(0).project;
    h.store(0).project = same;  // the same name again
    h.store(0).showingHome = true;
    // Four changes give two titles: the rename is hidden by the home screen, leaving the home
    // screen shows the new name, assigning an equal project adds nothing, and going back home
    // restores the application's title.
    EXPECT_EQ(h.windows.titles[main], (std::vector<std::string>{"여행", "KAVRI Studio"}));
}

TEST(WorkspaceDocuments, ClosingAnExtraWindowForgetsItAndClosingTheLastEndsTheApplication) {
    AppHarness h;
    h.documents().attachPrimaryWindow();
    h.documents().openNewWindow(Workspace::audio);
    const Uuid extra = h.id(1);
    StudioStore* extraStore = &h.store(1);
    // Keeps the store alive once its entry is erased. Otherwise extraStore could dangle, and the
    // assistant could expire merely because its store had died.
    auto keep = h.documents().entries()[1].store;  // the window still holds its store
    // Held weakly so that the test does not itself keep the assistant alive; the main window's
    // assistant is held strongly because it is compared by identity at the end.
    const std::weak_ptr<AIEditingStore> extraAssistant = aiAssistantFor(keep);
    const std::shared_ptr<AIEditingStore> mainAssistant = aiAssistantFor(h.documents().entries()[0].store);

    h.documents().windowClosed(extra);
    EXPECT_TRUE(extraAssistant.expired()) << "the closed window's assistant is released";
    EXPECT_EQ(h.documents().entries().size(), 1u);
    // The closed window's store goes back to its home screen even though someone still holds it.
    EXPECT_TRUE(*extraStore->showingHome);
    EXPECT_TRUE(savedRows(h).empty());
    // Closing the last extra window writes an empty list instead of removing the file. At the next
    // start that reads as a valid list with nothing to reopen.
    EXPECT_TRUE(fs::exists(h.base / SavedWindowSet::kFileName));
    EXPECT_EQ(h.windows.raised.back(), h.id(0));
    // The main window is still open, so closing an extra one must not signal the end of the
    // application.
    EXPECT_EQ(h.windows.lastClosed, 0);

    h.store(0).showingHome = false;
    h.documents().windowClosed(h.id(0));
    EXPECT_EQ(h.documents().entries().size(), 1u);  // the main entry and its store stay
    EXPECT_TRUE(*h.store(0).showingHome);
    EXPECT_EQ(h.windows.lastClosed, 1);
    EXPECT_EQ(aiAssistantFor(h.documents().entries()[0].store), mainAssistant) << "the kept main window keeps its assistant";
}

// hideInsteadOfClosing returns true when it has hidden the window itself, and false when the
// caller should go on and close it.
TEST(WorkspaceDocuments, HidesTheMainWindowWhileAnotherIsOpenAndBringsItBackAfterwards) {
    AppHarness h;
    h.documents().attachPrimaryWindow();
    EXPECT_FALSE(h.documents().hideInsteadOfClosing(h.id(0)));  // the only window closes

    h.documents().openNewWindow(Workspace::video);
    const Uuid extra = h.id(1);
    // An extra window is not hidden even while others are open; only the main window is.
    EXPECT_FALSE(h.documents().hideInsteadOfClosing(extra));
    EXPECT_TRUE(h.documents().hideInsteadOfClosing(h.id(0)));
    EXPECT_EQ(h.windows.hidden, std::vector<Uuid>{h.id(0)});
    EXPECT_EQ(h.windows.raised.back(), extra);

    // With the last extra window gone, the hidden main window has to be raised, or the user would
    // have no window left. This does not count as the last window closing.
    h.documents().windowClosed(extra);
    EXPECT_EQ(h.windows.raised.back(), h.id(0));
    EXPECT_EQ(h.windows.lastClosed, 0);
}

TEST(WorkspaceDocuments, CloseCheckRefusesBusyWorkAndAsksAboutUnsavedChanges) {
    AppHarness h;
    StudioStore& main = h.store(0);
    std::vector<bool> answers;
    // The answer arrives through a callback, so the results are collected in order and compared
    // once at the end.
    auto record = [&answers](bool ok) { answers.push_back(ok); };

    main.isBusy = true;
    h.documents().canCloseWindow(h.id(0), record);
    EXPECT_EQ(main.error.value(), std::optional<std::string>("진행 중인 작업을 완료하거나 취소하세요."));
    main.isBusy = false;

    // Changes the project so that it has unsaved work and the close check has something to ask
    // about.
    AppHarness::rename(main, "변경");
    *h.alertAnswers = {1};  // "취소"
    h.documents().canCloseWindow(h.id(0), record);
    *h.alertAnswers = {2};  // "저장하지 않음"
    h.documents().canCloseWindow(h.id(0), record);
    // An id without an entry has nothing to protect, so it may close without a question.
    h.documents().canCloseWindow(Uuid::random(), record);
    // In order: busy gives false, cancelling gives false, declining to save gives true, and the
    // unknown window gives true. Only the middle two raised an alert, hence the two alerts counted
    // below.
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(h.alertsAsked->size(), 2u);
}

TEST(WorkspaceDocuments, TerminationStopsAtTheFirstRefusalWithoutRewritingTheWindowSet) {
    AppHarness h;
    h.documents().openNewWindow(Workspace::video);
    h.documents().openNewWindow(Workspace::audio);
    // All three projects are changed, so a window that agrees without a question does so because
    // its work is saved, not because it had none.
    for (std::size_t i = 0; i < 3; ++i) AppHarness::rename(h.store(i), "변경 " + std::to_string(i));
    // Gives the autosave of the two managed projects time to run before quitting is tried.
    h.settle(1.0);
    // Opening the windows already wrote the list. It is removed so that finding it later proves
    // that the termination wrote it.
    fs::remove(h.base / SavedWindowSet::kFileName);

    // The main window's project is a plain document: it asks and is told not to save. The other
    // two keep managed projects that their autosave has saved, so they agree without a question.
    *h.alertAnswers = {2};
    std::optional<bool> result;
    h.documents().prepareForTermination([&](bool ok) { result = ok; });
    h.settle();
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(h.alertsAsked->size(), 1u);
    EXPECT_EQ(savedRows(h).size(), 2u);

    // Now the main window refuses: nobody else is asked and the list is not written.
    fs::remove(h.base / SavedWindowSet::kFileName);
    h.alertsAsked->clear();
    *h.alertAnswers = {1};
    // Clears the earlier true, so a callback that does not run cannot pass for an answer.
    result.reset();
    h.documents().prepareForTermination([&](bool ok) { result = ok; });
    h.settle();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(h.alertsAsked->size(), 1u);
    // The main window is asked first, and its refusal ends the round before the list is written.
    EXPECT_FALSE(fs::exists(h.base / SavedWindowSet::kFileName));
}

// A document counts as taken when another window's store has it as saveURL, with links resolved
// before the paths are compared.
TEST(WorkspaceDocuments, KnowsWhichWindowHasADocumentThroughLinks) {
    AppHarness h;
    h.documents().openNewWindow(Workspace::video);
    fs::path document = h.writeProject("여행.kavri", "여행");
    fs::path link = h.app.folders().home / "link.kavri";
    fs::create_symlink(document, link);
    h.store(1).saveURL = document;

    EXPECT_TRUE(h.documents().isProjectFree(document, h.store(1)));  // its own location
    // The link and the document are different paths to one file, so the main window is refused
    // although the text of the paths differs.
    EXPECT_FALSE(h.documents().isProjectFree(link, h.store(0)));
    // The new window became active when it opened. Activating the main window first makes the
    // switch below visible.
    h.documents().windowBecameKey(h.id(0));
    EXPECT_TRUE(h.documents().focusWindowShowing(link, h.store(0)));
    EXPECT_EQ(h.documents().activeID(), h.id(1));
    // No window shows this path, so nothing is focused and the result is false.
    EXPECT_FALSE(h.documents().focusWindowShowing(h.app.folders().home / "other.kavri", h.store(0)));

    // Opening the document in the main window brings the other window forward instead.
    EXPECT_FALSE(h.store(0).openProject(document, false));
    // The refused open leaves the main window's own project in place.
    EXPECT_EQ(h.store(0).project->name, "새 프로젝트");
}

TEST(WorkspaceDocuments, ListsTheWindowsOfAWorkspaceAsTabs) {
    AppHarness h;
    h.documents().openNewWindow(Workspace::image);
    h.documents().openNewWindow(Workspace::image);
    h.documents().openNewWindow(Workspace::video);
    auto ids = [](const std::vector<const WorkspaceDocuments::Entry*>& entries) {
        std::vector<Uuid> out;
        for (const auto* e : entries) out.push_back(e->id);
        return out;
    };
    // The main window's new project starts in the image workspace as well.
    EXPECT_EQ(ids(h.documents().tabEntries(Workspace::image, h.store(1))), (std::vector<Uuid>{h.id(0), h.id(1), h.id(2)}));
    // The main window belongs to the image workspace, so it is absent when the video window asks
    // for the video tabs.
    EXPECT_EQ(ids(h.documents().tabEntries(Workspace::video, h.store(3))), std::vector<Uuid>{h.id(3)});

    h.store(3).switchWorkspace(Workspace::image);  // opened for video, working in image
    // The switched window stays among the video tabs because the workspace it was opened for still
    // counts. The main window is listed this time because it is the one asking.
    EXPECT_EQ(ids(h.documents().tabEntries(Workspace::video, h.store(0))), (std::vector<Uuid>{h.id(0), h.id(3)}));
}

TEST(SavedWindowSet, ReopensTheListedWindowsOnlyWhenTheListCanBeTrusted) {
    // One content of the list file and what the next start makes of it. A null file means that no
    // list is written.
    struct Case {
        std::function<std::string(const Uuid& main)> file;
        std::size_t reopened;
        bool read;  // the list was read: the main window is brought to the front afterwards
        const char* why;
    };
    auto rows = [](std::size_t n) {
        // Each row gets a fresh id, so none is dropped as a repeat. The keys stand in the opposite
        // order to the row below, which shows that their order does not matter.
        std::string text = "[";
        for (std::size_t i = 0; i < n; ++i)
            text += (i ? "," : "") + std::string("{\"workspace\":\"audio\",\"id\":\"") + Uuid::random().toString() + "\"}";
        return text + "]";
    };
    // Built once, outside the case functions, so the case that uses it twice really repeats the
    // same id.
    const std::string one = "{\"id\":\"" + Uuid::random().toString() + "\",\"workspace\":\"raw\"}";
    for (const Case& c : std::vector<Case>{
             {nullptr, 0, false, "no list yet"},
             {[](const Uuid&) { return std::string("[]"); }, 0, true, "an empty list"},
             {[&](const Uuid&) { return rows(11); }, 11, true, "eleven windows reopen"},
             {[&](const Uuid&) { return rows(12); }, 0, false, "twelve would pass the limit"},
             {[&](const Uuid&) { return "[" + one + "," + one + "]"; }, 1, true, "a repeated window opens once"},
             {[&](const Uuid& main) { return "[{\"id\":\"" + main.toString() + "\",\"workspace\":\"raw\"}]"; }, 0, true,
              "the main window is never reopened"},
             {[](const Uuid&) { return std::string("[{\"id\":\"") + Uuid::random().toString() + "\",\"workspace\":\"photo\"}]"; },
              0, false, "an unknown workspace"},
             {[](const Uuid&) { return std::string("[{\"id\":\"nope\",\"workspace\":\"raw\"}]"); }, 0, false, "a broken id"},
             {[&](const Uuid&) { return rows(1) + std::string(SavedWindowSet::kMaxBytes, ' '); }, 0, false, "one byte over the limit"},
             {[&](const Uuid&) {
                  // Spaces after a JSON value are valid, so padding up to kMaxBytes changes only
                  // the size and tests the limit alone.
                  std::string text = "[" + one + "]";
                  return text + std::string(SavedWindowSet::kMaxBytes - text.size(), ' ');
              },
              1, true, "exactly at the limit"},
         }) {
        SCOPED_TRACE(c.why);
        // Each case needs its own harness: the list must be written before the primary window
        // attaches, and one case needs that harness's main id.
        AppHarness h;
        if (c.file) {
            fs::create_directories(h.base);
            std::FILE* f = std::fopen((h.base / SavedWindowSet::kFileName).c_str(), "wb");
            std::string text = c.file(h.id(0));
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        h.documents().attachPrimaryWindow();
        EXPECT_EQ(h.windows.opened.size(), 0u);  // after the main window's first turn
        // Reopening is deferred, so the windows appear only once the queue has run.
        h.settle();
        // A rejected list opens nothing at all. Eleven rows and the main window make twelve and
        // all open; twelve rows would make thirteen, and none of them opens.
        EXPECT_EQ(h.windows.opened.size(), c.reopened);
        EXPECT_EQ(h.documents().entries().size(), c.reopened + 1);
        EXPECT_EQ(h.windows.raised, c.read ? std::vector<Uuid>{h.id(0)} : std::vector<Uuid>{});
        // Reopened windows do not take over: the main window is still the active one.
        EXPECT_EQ(h.documents().activeID(), h.id(0));
    }
}

TEST(SavedWindowSet, WindowsOpenAtQuitComeBackWithTheirWorkAtTheNextStart) {
    AppHarness h;
    h.documents().attachPrimaryWindow();
    h.settle();
    h.documents().openNewWindow(Workspace::video);
    h.documents().openNewWindow(Workspace::image);
    const Uuid film = h.id(1);
    const Uuid photo = h.id(2);
    AppHarness::rename(h.store(1), "예고편");
    // Opened for image but left in raw, so the saved row shows which of the two is recorded.
    h.store(2).switchWorkspace(Workspace::raw);
    h.settle(1.0);  // the managed autosave keeps the windows' work in their own folders

    std::optional<bool> quit;
    h.documents().prepareForTermination([&](bool ok) { quit = ok; });
    h.settle();
    ASSERT_EQ(quit, std::optional<bool>(true));
    // The list holds the workspace in use at quit, so the second row says raw, and that becomes
    // the window's home after the restart.
    EXPECT_EQ(savedRows(h), (std::vector<SavedWindow>{{film, Workspace::video}, {photo, Workspace::raw}}));

    h.start();  // the next run of the application
    // Clears the first run's records, so that opened and raised below describe the restart alone.
    h.windows = FakeWindows{};
    h.documents().attachPrimaryWindow();
    h.settle();
    h.settle();
    ASSERT_EQ(h.documents().entries().size(), 3u);
    // The ids are read from the new run's entries, so equal values in the same places show that
    // both identity and order survive.
    EXPECT_EQ(h.id(1), film);
    EXPECT_EQ(h.id(2), photo);
    EXPECT_EQ(h.documents().entries()[2].home, Workspace::raw);
    // The name is not part of the list; it comes back from the project saved in the window's own
    // recovery folder.
    EXPECT_EQ(h.store(1).project->name, "예고편");
    EXPECT_EQ(h.windows.opened, (std::vector<Uuid>{film, photo}));
    EXPECT_EQ(h.windows.raised.back(), h.id(0));
}

}  // namespace
}  // namespace kavri::test
