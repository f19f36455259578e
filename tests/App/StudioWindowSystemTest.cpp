/*
 * Drives the editor's windows, menus, keys and file panels through real Qt widgets, then reads the
 * stores, documents and dialogs to see what changed. A window test starts a Shell, acts on a
 * widget and lets the work settle in two places: the manual main queue, drained by runUntilIdle,
 * and Qt's own event loop, turned by processEvents. Panels and alerts block the call that opens
 * them, so whatever answers them is armed before that call and runs inside the nested event loop.
 * Such a step has to close the dialog on the paths where a check fails too, or the blocked call
 * would not return. The file panel tests need no Shell: they build StudioWindowServices over plain
 * widgets and give it a function that names the asking window.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <QVBoxLayout>
#include <QWindow>

#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "App/EditorShortcutHostView.hpp"
#include "App/SavedWindowSet.hpp"
#include "App/StudioTitleBarView.hpp"
#include "App/StudioToolsRowView.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "App/StudioView.hpp"
#include "App/StudioWindowView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "App/WorkspaceDocumentTabsView.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Media/MediaFileTypes.hpp"
#include "Media/SubtitleFileTypes.hpp"
#include "Platform/Interface/KoreanFileList.hpp"
#include "Platform/Interface/SheetHistoryView.hpp"
#include "Store/SourceMonitorController.hpp"
#include "Store/StudioStoreOwnAIFaceMask.hpp"
#include "WidgetHarness.hpp"
#include "support/GeneratedMediaFiles.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/ModelFixtures.hpp"
#include "support/MovieAssetFixture.hpp"
#include "Store/StudioStoreMaskPanel.hpp"
#include "Store/StudioStoreSubjectMask.hpp"
#include "Views/Effects/TitleTypeOverlay.hpp"
#include "Views/Media/MediaPanel.hpp"
#include "Views/Timeline/TimelineLanesView.hpp"

namespace kavri::test {
namespace {

// The application's windows over temporary folders; quitting is counted instead of ending the
// test program.
struct Shell {
    // Declared first because `base` is computed from its folders, and because members are
    // destroyed in reverse order: the temporary folders outlast the queue, the defaults and the
    // system that use them.
    testing::ScopedAppFolders app;
    ScopedMainQueue queue;
    MemoryUserDefaults defaults;
    std::filesystem::path base = app.folders().applicationSupport / "Window Sessions";
    // Empty until start() runs. documents() and main() dereference it unchecked, so a test calls
    // one of the start functions before either of them.
    std::unique_ptr<StudioWindowSystem> system;
    // Raised by the quitApplication hook that start() installs. start() does not set it back, so a
    // test that starts twice reads the sum over both runs.
    int quits = 0;

    // Views dropped during the test (a workspace switch replaces inspector bodies) wait for the
    // event loop to delete them; they go before the settings they read do.
    ~Shell() {
        // Destroying the system may itself queue widget deletions, so it comes before the flush.
        // The null receiver below means the pending deletions of every object, not of one widget.
        system.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Can be called again to play the next run of the application: the session folder, project
    // root and defaults stay the same, so a second system finds what the first one stored.
    // `locations` are the paths or addresses handed over on the command line.
    void start(const QStringList& locations = {}) {
        // The old system goes before the new one is built. The assignment further down would
        // otherwise construct the second system while the first was still alive over the same
        // session folder.
        system.reset();
        StudioWindowSystem::Options options;
        options.settings.base = base;
        options.settings.projectRoot = app.folders().home / "Projects";
        options.settings.defaults = &defaults;
        options.playEntrance = false;
        system = std::make_unique<StudioWindowSystem>(options);
        // Installed before start(), so that a quit asked for during the start would be counted as
        // well.
        system->quitApplication = [this] { ++quits; };
        system->start(locations);
        // Runs what start() left on the main queue, so that the caller sees settled windows.
        queue->runUntilIdle();
    }
    // Starts and shows the project in the main window's editor.
    StudioWindowView& startEditing(StudioProject project) {
        // The project is assigned straight to the store instead of going through applyDocumentEdit
        // as rename() does. The home screen is put away as well, because the timeline commands are
        // disabled while it shows.
        start();
        main().store().project = std::move(project);
        main().store().showingHome = false;
        return main();
    }
    // The same, with the main window active and holding the keyboard.
    StudioWindowView& startEditingWithKeyboard(StudioProject project) {
        StudioWindowView& w = startEditing(std::move(project));
        w.activateWindow();
        // activateWindow() only asks the window system, which may answer late or not at all.
        // setActiveWindow() changes Qt's own idea of the active window at once, and the event loop
        // turn after it delivers the activation and focus events.
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
        return w;
    }
    WorkspaceDocuments& documents() { return system->app().documents(); }
    StudioWindowView& main() { return *system->mainWindow(); }
    // Writes a project that has only its name and workspace set, the rest at its defaults, into
    // the temporary home folder. Returns the path, ready to be passed to start().
    std::filesystem::path writeProject(const std::string& fileName, const std::string& name) {
        StudioProject project;
        project.name = name;
        project.workspace = Workspace::video;
        auto path = app.folders().home / fileName;
        ProjectDocument::write(project, path.string());
        return path;
    }
};

// Makes a change the way an edit does: a copy of the project is altered and handed to
// applyDocumentEdit. The tests rely on this leaving one undo step, an unsaved mark and a question
// at quit.
void rename(StudioStore& store, const std::string& name) {
    StudioProject edited = *store.project;
    edited.name = name;
    store.applyDocumentEdit(std::move(edited));
}

TEST(StudioWindowSystem, OpensADocumentHandedOnTheCommandLineInTheMainWindow) {
    Shell s;
    auto document = s.writeProject("여행.kavri", "여행");
    // The second location is a web address that ends like a project file. The expectations hold
    // only if the local file is the one that opens, so the ending alone must not decide.
    s.start({QString::fromStdString(document.string()), QStringLiteral("https://example.com/x.kavri")});
    StudioStore& store = s.main().store();
    EXPECT_EQ(store.project->name, "여행");
    EXPECT_FALSE(*store.showingHome);
    EXPECT_EQ(*store.saveURL, std::optional<std::filesystem::path>(document));
    EXPECT_EQ(s.main().windowTitle(), QStringLiteral("여행"));
    EXPECT_TRUE(s.main().isVisible());
    // The first size may be larger than the minimum, hence the lower bounds. The minimum itself is
    // compared exactly.
    EXPECT_GE(s.main().width(), 1120);
    EXPECT_GE(s.main().height(), 740);
    EXPECT_EQ(s.main().minimumSize(), QSize(1120, 740));
}

TEST(StudioWindowSystem, TheMaskPanelsRangeAndSubjectEntriesAreSuppliedAtStart) {
    Shell s;
    s.start({});
    const MaskSelectionServices& masks = MaskSelectionServices::shared();
    EXPECT_TRUE(masks.colorRange && masks.luminanceRange && masks.isColorSampling && masks.beginColorSampling &&
                masks.clearColorSampling);
    // An assertion rather than an expectation, because two of these callables are invoked right
    // below.
    ASSERT_TRUE(masks.subject && masks.subjectUnavailable && masks.facePart && masks.facePartsUnavailable);
    // These callables return the reason a feature cannot be used, so an empty optional means that
    // it can.
    EXPECT_EQ(masks.subjectUnavailable(), std::nullopt) << "the installed person models";
    EXPECT_EQ(masks.facePartsUnavailable(), std::nullopt) << "and the face mesh (or what stands in for it)";
    StudioStore& store = s.main().store();
    EXPECT_FALSE(masks.isColorSampling(store));
}

// The first request is cancelled and must leave the application running. The second is let go
// without saving and must quit, after asking again: the cancelled request neither dropped the
// unsaved change nor remembered an answer.
TEST(StudioWindowSystem, QuittingWithUnsavedChangesAsksAndQuitsOnlyWhenLetGo) {
    Shell s;
    s.start();
    rename(s.main().store(), "고친 이름");
    // Collects the text of each modal that pressInNextModal answers. It is filled later, from
    // inside the modal's event loop, and keeps growing over both requests: one entry after the
    // first, two after the second.
    auto seen = std::make_shared<std::vector<QString>>();

    // Armed before requestQuit(), since the question blocks there until a button is pressed.
    pressInNextModal(QStringLiteral("취소"), seen);
    s.system->requestQuit();
    s.queue->runUntilIdle();
    EXPECT_EQ(s.quits, 0);
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ(seen->front(), QStringLiteral("현재 프로젝트를 저장할까요?"));

    pressInNextModal(QStringLiteral("저장하지 않음"), seen);
    s.system->requestQuit();
    s.queue->runUntilIdle();
    EXPECT_EQ(s.quits, 1);
    EXPECT_EQ(seen->size(), 2u);
}

TEST(StudioWindowSystem, OpensUpToTwelveWindowsFromTheWorkspaceTabs) {
    Shell s;
    s.start();
    s.main().store().switchWorkspace(Workspace::video);
    QApplication::processEvents();
    // Opens a window as the tab's context menu does. The menu is made without a parent, so the
    // unique_ptr owns it and deletes it after the trigger. An ASSERT in here leaves only the
    // lambda, not the test.
    auto openFrom = [&s](StudioWindowView& window, Workspace workspace) {
        StudioToolsRowView* row = window.content()->toolsRow();
        std::unique_ptr<QMenu> menu(row->makeTabMenu(workspace, nullptr));
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("새 창 열기"));
        menu->actions().front()->trigger();
    };
    // Eleven more beside the main window make twelve, which is the limit. The request from the
    // last window further down would be the thirteenth.
    for (int i = 0; i < 11; ++i) openFrom(s.main(), Workspace::image);
    ASSERT_EQ(s.system->windows().size(), 12u);
    StudioWindowView* last = s.system->windows().back();
    EXPECT_TRUE(last->isVisible());
    EXPECT_EQ(last->store().project->name, "새 이미지 편집");
    // The object name is built from the entry's ID, which ties a window to its document entry.
    EXPECT_EQ(last->objectName().toStdString(), "KAVRI.Document." + last->entryID().toString());

    // The window that asks is made the active one first. The refusal has to appear in that window,
    // and the main window must stay without an alert.
    s.documents().activate(last->entryID());
    openFrom(*last, Workspace::audio);
    EXPECT_EQ(s.system->windows().size(), 12u);
    ASSERT_NE(last->content()->alert(), nullptr);
    EXPECT_EQ(last->content()->alert()->informativeText(), QStringLiteral("창은 12개까지 열 수 있습니다."));
    EXPECT_EQ(s.main().content()->alert(), nullptr);
}

// The list of open windows has to survive from one system to the next through the session folder
// alone, because start() destroys the first system before it builds the second.
TEST(StudioWindowSystem, TheWindowsOpenAtQuitAreRestoredAtTheNextStart) {
    Shell s;
    s.start();
    s.documents().openNewWindow(Workspace::audio);
    s.documents().openNewWindow(Workspace::raw);
    std::vector<Uuid> ids;
    for (StudioWindowView* w : s.system->windows()) ids.push_back(w->entryID());
    // Nothing was edited, so the request goes through with no question to answer. The hook only
    // counts the quit, which leaves the windows standing until start() replaces them.
    s.system->requestQuit();
    s.queue->runUntilIdle();
    ASSERT_EQ(s.quits, 1);

    s.start();  // the next run
    QApplication::processEvents();
    std::vector<StudioWindowView*> windows = s.system->windows();
    ASSERT_EQ(windows.size(), 3u);
    // The extra windows come back with the same IDs and in the same order. For the main window, at
    // index 0, only its being shown and active is checked.
    EXPECT_EQ(windows[1]->entryID(), ids[1]);
    EXPECT_EQ(windows[2]->entryID(), ids[2]);
    EXPECT_EQ(s.documents().entries()[1].home, Workspace::audio);
    EXPECT_EQ(s.documents().entries()[2].home, Workspace::raw);
    for (StudioWindowView* w : windows) EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(s.documents().activeID(), windows[0]->entryID());
}

// Takes one closing rule after another: a busy window refuses, the main window hides while another
// is open, closing that other brings the main window back, and closing the main window when it is
// the last one quits.
TEST(StudioWindowSystem, ClosingChecksTheWindowFirstAndTheMainWindowHidesWhileOthersStay) {
    Shell s;
    s.start();
    s.documents().openNewWindow(Workspace::video);
    StudioWindowView* extra = s.system->windows().back();
    // Copied now, because the window is destroyed before the ID is looked up again.
    const Uuid extraID = extra->entryID();

    extra->store().isBusy = true;
    extra->close();
    s.queue->runUntilIdle();
    EXPECT_TRUE(extra->isVisible());
    ASSERT_NE(extra->content()->alert(), nullptr);
    EXPECT_EQ(extra->content()->alert()->informativeText(), QStringLiteral("진행 중인 작업을 완료하거나 취소하세요."));
    // The refusal and its cause are both taken back, so that the later close of this window can
    // succeed.
    extra->store().error = std::nullopt;
    extra->store().isBusy = false;

    s.main().close();
    s.queue->runUntilIdle();
    EXPECT_FALSE(s.main().isVisible());
    EXPECT_EQ(s.documents().entries().size(), 2u);  // hidden, not closed

    // The QPointer turns null when the widget is really destroyed, which close() alone does not
    // show. Closing leaves the deletion to the event loop, so the pending deletions are delivered
    // by hand before the check.
    QPointer<StudioWindowView> closing(extra);
    extra->close();
    s.queue->runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_EQ(s.documents().entries().size(), 1u);
    EXPECT_EQ(s.documents().entry(extraID), nullptr);
    EXPECT_TRUE(s.main().isVisible());  // the hidden main window comes back
    EXPECT_EQ(s.quits, 0);

    s.main().close();
    s.queue->runUntilIdle();
    EXPECT_EQ(s.quits, 1);  // closing the last window ends the application
}

TEST(StudioWindowSystem, MenusOfferOnlyWhatTheWindowsStoreCanDoNow) {
    Shell s;
    s.start();
    StudioWindowView& w = s.main();
    StudioStore& store = w.store();
    QStringList titles;
    for (QAction* menu : w.menuBar()->actions()) titles << menu->text();
    EXPECT_EQ(titles, (QStringList{"파일", "작업 공간", "편집", "클립", "타임라인", "보기", "제작 도구", "도움말"}));
    // Finds the item by its full text on each call, so a test does not hold on to an action that a
    // menu update might have replaced. The result is null when no item has that text.
    auto action = [&w](const char* title) { return w.menuAction(QString::fromUtf8(title)); };
    ASSERT_NE(action("최근 프로젝트"), nullptr);
    // A fresh start has no recent project, no project folder and no edit to take back, so these
    // three are off, while opening a project is possible.
    EXPECT_FALSE(action("최근 프로젝트")->isEnabled());
    EXPECT_FALSE(action("프로젝트 폴더 보기")->isEnabled());
    EXPECT_FALSE(action("실행 취소")->isEnabled());
    EXPECT_TRUE(action("프로젝트 열기…")->isEnabled());
    EXPECT_EQ(action("프로젝트 열기…")->shortcut(), QKeySequence(QKeySequence::Open));
    EXPECT_EQ(action("홈")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));

    store.switchWorkspace(Workspace::image);
    // One undo must bring back the name the project had before this edit. That shows the rename is
    // the newest step in the history, ahead of anything the workspace switch did.
    rename(store, "바뀜");
    EXPECT_TRUE(action("실행 취소")->isEnabled());
    action("실행 취소")->trigger();
    EXPECT_EQ(store.project->name, "새 프로젝트");
    EXPECT_TRUE(action("다시 실행")->isEnabled());

    // While the store is busy, commands that would replace or change the project are off. Going to
    // the home screen stays available.
    store.isBusy = true;
    EXPECT_FALSE(action("새 프로젝트…")->isEnabled());
    EXPECT_FALSE(action("실행 취소")->isEnabled());
    EXPECT_TRUE(action("홈")->isEnabled());
    store.isBusy = false;
    action("홈")->trigger();
    EXPECT_TRUE(*store.showingHome);
    action("새 프로젝트…")->trigger();
    EXPECT_TRUE(*store.showingNewProject);
}

// Returns the menu with exactly this title from the menu bar, or null. The window keeps ownership.
// Titles go through fromUtf8 because the literals are Korean text in narrow strings.
QMenu* topMenu(StudioWindowView& w, const char* title) {
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text() == QString::fromUtf8(title)) return menu->menu();
    return nullptr;
}

// Looks only at items that open a menu, so a plain command with the same text is passed over.
// Returns null when there is none.
QMenu* submenu(QMenu* menu, const char* title) {
    for (QAction* item : menu->actions())
        if (item->menu() && item->text() == QString::fromUtf8(title)) return item->menu();
    return nullptr;
}

// Writes each separator as a dash, so that an expected list also fixes where the groups divide.
// Indices in this list are the same as in actions(), because separators count as actions there
// too.
QStringList itemTexts(const QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return list;
}

TEST(StudioWindowSystem, TheTimelinePlacementSubmenuDocksTheTimelineInTimelineWorkspacesOnly) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    StudioStore& store = w.store();
    QMenu* workspace = topMenu(w, "작업 공간");
    ASSERT_NE(workspace, nullptr);
    QMenu* placement = submenu(workspace, "타임라인 배치");
    ASSERT_NE(placement, nullptr);
    const QStringList entries = itemTexts(workspace);
    EXPECT_EQ(entries.indexOf(QStringLiteral("타임라인 배치")), entries.indexOf(QStringLiteral("색관리 설정…")) + 1);
    EXPECT_EQ(itemTexts(placement), (QStringList{"아래에 도킹", "왼쪽에 도킹", "오른쪽에 도킹", "별도 창으로 분리"}));

    struct Case { int item; TimelinePlacement placement; const char* status; };
    // `item` is the index into the four entries compared above: 0 docks below, 1 left, 2 right and
    // 3 floats. Each case asks for a placement other than the one before it, so every step has to
    // change the store.
    for (Case c : {Case{1, TimelinePlacement::left, "타임라인을 왼쪽에 배치했습니다"},
                   Case{3, TimelinePlacement::floating, "타임라인을 별도 창으로 분리했습니다"},
                   Case{2, TimelinePlacement::right, "타임라인을 오른쪽에 배치했습니다"},
                   Case{0, TimelinePlacement::bottom, "타임라인을 아래에 배치했습니다"}}) {
        SCOPED_TRACE(c.status);
        placement->actions().at(c.item)->trigger();
        EXPECT_EQ(*store.timelinePlacement, c.placement);
        EXPECT_EQ(*store.status, c.status);
    }

    // Enabled states are read when the menu opens.
    auto openedEnabled = [&] {
        // Emitting the signal does the work of opening the menu without a popup on screen. Without
        // it the enabled state would still be the one read before the last change to the store.
        Q_EMIT workspace->aboutToShow();
        return placement->isEnabled();
    };
    EXPECT_TRUE(openedEnabled());
    store.switchWorkspace(Workspace::image);
    EXPECT_FALSE(openedEnabled()) << "the image workspace has no timeline";
    store.switchWorkspace(Workspace::audio);
    EXPECT_TRUE(openedEnabled());
    store.showingHome = true;
    EXPECT_FALSE(openedEnabled()) << "nothing to dock on the home screen";
}

TEST(StudioWindowSystem, TheMulticamItemLeadsTheTimelineMenuInTheVideoWorkspacesWhileIdle) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    StudioStore& store = w.store();
    QMenu* timeline = topMenu(w, "타임라인");
    ASSERT_NE(timeline, nullptr);
    // Taken by position and not by title, because being the first entry is part of what is tested.
    QAction* multicam = timeline->actions().front();
    EXPECT_EQ(multicam->text(), QStringLiteral("멀티캠 편집…"));
    EXPECT_TRUE(timeline->actions().at(1)->isSeparator());
    struct Case { Workspace workspace; bool home, busy, enabled; const char* why; };
    // Only the first two cases enable the item. The others each fail for one reason: a workspace
    // that is not for pictures in time, a busy store, or the home screen.
    for (Case c : {Case{Workspace::video, false, false, true, "video, idle"},
                   Case{Workspace::motion, false, false, true, "motion, idle"},
                   Case{Workspace::audio, false, false, false, "audio edits no picture"},
                   Case{Workspace::image, false, false, false, "no timeline"},
                   Case{Workspace::video, false, true, false, "busy"},
                   Case{Workspace::video, true, false, false, "home screen"}}) {
        SCOPED_TRACE(c.why);
        store.switchWorkspace(c.workspace);
        // Both flags are set after the workspace switch, so the case has the last word whatever
        // the switch did to them. They are written on every pass, which also clears what the case
        // before left behind.
        store.showingHome = c.home;
        store.isBusy = c.busy;
        Q_EMIT timeline->aboutToShow();
        EXPECT_EQ(multicam->isEnabled(), c.enabled);
    }
}

TEST(StudioWindowSystem, EachPanelSubmenuShowsHidesAndDocksItsPanel) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    StudioStore& store = w.store();
    QMenu* workspace = topMenu(w, "작업 공간");
    Q_EMIT workspace->aboutToShow();
    QMenu* effects = submenu(workspace, "컨트롤");
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(itemTexts(effects), (QStringList{"표시", "숨기기", "—", "아래에 도킹", "왼쪽에 도킹", "오른쪽에 도킹", "별도 창으로 분리"}));
    // The separator at index 2 counts, so 4 is the entry that docks left and 1 is the one that
    // hides. Docking must also leave the panel visible.
    effects->actions().at(4)->trigger();
    EXPECT_EQ(store.creativePanelLayout->state(CreativePanelKind::effects).placement, TimelinePlacement::left);
    EXPECT_TRUE(store.creativePanelLayout->state(CreativePanelKind::effects).visible);
    effects->actions().at(1)->trigger();
    EXPECT_FALSE(store.creativePanelLayout->state(CreativePanelKind::effects).visible);
    EXPECT_EQ(store.creativePanelLayout->state(CreativePanelKind::effects).placement, TimelinePlacement::left)
        << "hiding keeps the panel's place";
}

TEST(StudioWindowSystem, TheSettingsButtonAndTheHelpMenuOpenTheirWindows) {
    Shell s;
    s.start();
    StudioWindowView& w = s.main();
    // Null until it is first asked for: the settings window is made on demand, and so is the
    // licence window further down.
    EXPECT_EQ(s.system->shortcutSettings(), nullptr);
    w.content()->titleBar()->settingsButton()->click();
    ASSERT_NE(s.system->shortcutSettings(), nullptr);
    EXPECT_TRUE(s.system->shortcutSettings()->isVisible());
    EXPECT_EQ(s.system->shortcutSettings()->windowTitle(), QStringLiteral("설정"));

    QMenu* help = topMenu(w, "도움말");
    ASSERT_NE(help, nullptr);
    // Only the last two entries are compared, so commands may be added further up the menu without
    // touching this test.
    EXPECT_EQ(itemTexts(help).mid(itemTexts(help).size() - 2), (QStringList{"—", "오픈소스 라이선스"}));
    EXPECT_EQ(s.system->openSourceLicenses(), nullptr);
    w.menuAction(QStringLiteral("오픈소스 라이선스"))->trigger();
    QDialog* licenses = s.system->openSourceLicenses();
    ASSERT_NE(licenses, nullptr);
    EXPECT_TRUE(licenses->isVisible());
    EXPECT_EQ(licenses->windowTitle(), QStringLiteral("오픈소스 라이선스"));
    w.menuAction(QStringLiteral("오픈소스 라이선스"))->trigger();
    EXPECT_EQ(s.system->openSourceLicenses(), licenses) << "one window for the application";
    // Both stay in front of the editor window they were opened from, which takes no keyboard away.
    for (QDialog* tool : {s.system->shortcutSettings(), licenses}) {
        SCOPED_TRACE(tool->windowTitle().toStdString());
        // A widget has no native window until it has been shown, and transientParent() can only be
        // read from that window.
        ASSERT_NE(tool->windowHandle(), nullptr);
        EXPECT_EQ(tool->windowHandle()->transientParent(), w.windowHandle());
    }
    // Activation reaches a window through the event loop.
    EXPECT_TRUE(QTest::qWaitForWindowActive(licenses, int(dispatch::ManualMainQueue::kHandOffLimit * 1000)))
        << "the window asked for last has the keyboard";

    QAction* import = w.menuAction(QStringLiteral("미디어 가져오기…"));
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
}

TEST(StudioWindowSystem, ShortcutActionsBecomeMenuItemsWithTheirBindings) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    StudioStore& store = w.store();
    auto action = [&w](const char* title) { return w.menuAction(QString::fromUtf8(title)); };
    // Brings the items up to date without opening a menu, which the tests above do by emitting
    // aboutToShow.
    w.refreshMenus();

    ASSERT_NE(action("내보내기"), nullptr);
    EXPECT_EQ(action("내보내기")->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
    QMenu* file = nullptr;
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text() == QStringLiteral("파일")) file = menu->menu();
    ASSERT_NE(file, nullptr);
    QStringList exports;
    // Collects everything that starts with the export title, so a second entry such as one with
    // its key written after the title would show up as a duplicate.
    for (QAction* item : file->actions())
        if (item->text().startsWith(QStringLiteral("내보내기"))) exports << item->text();
    EXPECT_EQ(exports, QStringList{QStringLiteral("내보내기")}) << "one export entry, with the export key";
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    action("내보내기")->trigger();  // as its key does in the editor window
    EXPECT_TRUE(*store.showingExportSettings);
    store.showingExportSettings = false;
    EXPECT_EQ(action("재생 헤드에서 선택 클립 분할")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    // Qt draws the part of an item's text after a tab in the shortcut column. The key is therefore
    // part of the text to look up, while the action's own shortcut stays empty.
    QAction* play = action("재생 / 일시 정지\tSpace");
    ASSERT_NE(play, nullptr) << "a key without Ctrl is shown in the shortcut column, not bound";
    EXPECT_TRUE(play->shortcut().isEmpty());
    EXPECT_TRUE(play->isEnabled());

    QMenu* timeline = nullptr;
    for (QAction* menu : w.menuBar()->actions())
        if (menu->text() == QStringLiteral("타임라인")) timeline = menu->menu();
    ASSERT_NE(timeline, nullptr);
    QStringList items;
    for (QAction* item : timeline->actions()) items << item->text();
    // Deleting and choosing a tool have keys too, but they are not listed in this menu.
    EXPECT_FALSE(items.contains(QStringLiteral("선택 레이어·클립 삭제\t⌦")));
    EXPECT_FALSE(items.contains(QStringLiteral("선택 도구\tV")));
    EXPECT_EQ(items.back(), QStringLiteral("소스 범위 지우기\tAlt+X"));
    // The plain texts are compared here, so the separator in second place reads as an empty string
    // and not as the dash that itemTexts() writes.
    EXPECT_EQ(items.mid(0, 3), (QStringList{"멀티캠 편집…", "", "재생 / 일시 정지\tSpace"}));

    // Starts from a copy of the current bindings, so that only two actions differ. Play loses its
    // key, and export moves to E with command and option, which the menu shows as Ctrl and Alt.
    EditorShortcutBindings changed = *s.system->app().shortcuts().bindings;
    changed.erase(EditorShortcutAction::playPause);
    changed[EditorShortcutAction::exportMovie] = {"e", {ShortcutModifiers::command | ShortcutModifiers::option}};
    // apply() returns a problem or nothing. After an empty result the menus must already show the
    // new keys, with no refresh from the test.
    ASSERT_EQ(s.system->app().shortcuts().apply(changed), std::nullopt);
    // An action without a key keeps its item, with the word for unassigned in the shortcut column.
    EXPECT_NE(action("재생 / 일시 정지\t미지정"), nullptr);
    EXPECT_EQ(action("내보내기")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));

    action("색보정")->trigger();
    EXPECT_EQ(store.project->workspace, Workspace::raw);
    EXPECT_EQ(action("색보정")->shortcut(), QKeySequence(QStringLiteral("Ctrl+4")));
    w.refreshMenus();
    // Zooming the timeline goes off in the raw workspace, while comparing with the original stays
    // on.
    EXPECT_FALSE(action("타임라인 확대\t=")->isEnabled()) << "timeline actions need a timeline workspace";
    EXPECT_TRUE(action("원본 비교")->isEnabled());
}

TEST(StudioWindowServices, PanelFiltersNameEachGroupThenTheAllowedTypesThenEveryFile) {
    const std::vector<FileTypeGroup> groups = {{"영상", {"mov", "mp4"}}, {"RAW", {"dng"}}};
    struct Case { std::vector<std::string> extensions; bool otherTypes; QStringList expected; const char* why; };
    // The filter for every file comes last when no extension is named (first case) or when other
    // types are allowed (third). The second case has one named type and nothing else allowed, so
    // it ends with the filter for that type.
    for (const Case& c : {
             Case{{}, false, {"영상 (*.mov *.mp4)", "RAW (*.dng)", "모든 파일 (*)"}, "groups, and every file when no type is named"},
             Case{{"cube"}, false, {"영상 (*.mov *.mp4)", "RAW (*.dng)", "지원하는 파일 (*.cube)"}, "groups before the allowed types"},
             Case{{"json"}, true, {"영상 (*.mov *.mp4)", "RAW (*.dng)", "KAVRI 프로젝트 (*.json *.kavri)", "모든 파일 (*)"},
                  "projects, other types allowed"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(StudioWindowServices::nameFilters(c.extensions, c.otherTypes, groups), c.expected);
    }
    // Without any groups the list must not be empty: the filter for every file is what remains.
    EXPECT_EQ(StudioWindowServices::nameFilters({}, false), QStringList{QStringLiteral("모든 파일 (*)")});

    const QStringList media = StudioWindowServices::nameFilters({}, false, mediaImportFileTypeGroups());
    // Six filters: the one for all supported media first, then the separate kinds, then every
    // file. The prefixes are matched only as far as the first extensions, so the lists may grow at
    // their ends.
    ASSERT_EQ(media.size(), 6);
    EXPECT_TRUE(media[0].startsWith(QStringLiteral("지원하는 모든 미디어 (*.mov ")));
    EXPECT_TRUE(media[1].startsWith(QStringLiteral("영상 (*.mov *.mp4")));
    EXPECT_TRUE(media[3].startsWith(QStringLiteral("RAW (*.dng")));
    EXPECT_EQ(media.back(), QStringLiteral("모든 파일 (*)")) << "the import reads files by their content";
}

// The subtitle import lists the types by their extensions only: the shared database also gives
// plain text the pattern "*,v" of version files, which means nothing to the user.
TEST(StudioWindowServices, SubtitleFiltersNameExtensionsOnly) {
    const QStringList filters = StudioWindowServices::contentTypeFilters(subtitleImportContentTypes());
    ASSERT_GE(filters.size(), 3);
    EXPECT_TRUE(filters.contains(QStringLiteral("SRT 자막 (*.srt)"))) << filters.join(u'|').toStdString();
    // Accepts a name without an opening bracket, then a bracketed list of patterns divided by
    // single spaces, each being an asterisk, a dot and letters or digits. "SRT 자막 (*.srt)" passes,
    // while a pattern like "*,v" fails because it has no dot.
    const QRegularExpression onlyExtensions(QStringLiteral("^[^(]+ \\((\\*\\.[A-Za-z0-9]+)( \\*\\.[A-Za-z0-9]+)*\\)$"));
    for (const QString& filter : filters) {
        SCOPED_TRACE(filter.toStdString());
        EXPECT_TRUE(onlyExtensions.match(filter).hasMatch());
        EXPECT_FALSE(filter.contains(QStringLiteral(",v")));
    }
}

// Runs an open panel as the user meets it: `look` sees the dialog once it is shown, then the panel
// chooses `choice` (or is cancelled when it is empty).
std::vector<std::filesystem::path> runOpenPanelAndChoose(StudioWindowServices& services, QWidget& window,
                                                         const OpenPanelOptions& options,
                                                         const std::function<void(QFileDialog&)>& look,
                                                         const std::filesystem::path& choice) {
    // Queued before the panel exists. runOpenPanel() below blocks in its own event loop, which
    // fires this timer. The captures by reference hold because this function cannot return before
    // the panel has closed.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A panel that is not the application's active modal widget is looked for among the
        // window's children.
        if (!dialog) dialog = window.findChild<QFileDialog*>();
        if (!dialog) return;
        look(*dialog);
        if (choice.empty()) return dialog->reject();
        // The path typed into the name field, then the open button.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QString::fromStdString(choice.string()));
        // QFileDialog makes accept() protected, while QDialog has it public. The call is virtual,
        // so the cast still runs the file dialog's own handling of the typed name.
        static_cast<QDialog*>(dialog)->accept();
    });
    return services.runOpenPanel(options);
}

// Qt's dialog would open in the process's working folder and with the keyboard in its list; the
// panels open at the user's home, then where the last choice was, ready to take a typed name,
// and with room for the Korean dates.
TEST(StudioWindowServices, OpenPanelsStartAtHomeThenWhereTheLastChoiceWasWithTheNameFieldFocusedOnTheAskingSheet) {
    testing::TemporaryFolder files;
    std::filesystem::create_directories(files / "자막");
    const std::filesystem::path subtitle = files.write("자막/인터뷰.srt", "1\n00:00:00,000 --> 00:00:01,000\n안녕\n");
    QWidget window;
    window.resize(1000, 760);
    window.show();
    StudioWindowServices services([&] { return &window; });
    OpenPanelOptions subtitles;
    subtitles.allowedContentTypes = subtitleImportContentTypes();
    OpenPanelOptions media;
    media.allowsMultipleSelection = true;
    media.message = "사진 · RAW · 영상 · 오디오를 선택하세요";
    media.typeGroups = mediaImportFileTypeGroups();

    // The subtitle import runs from the caption editor, a sheet with its own text field focused.
    QDialog sheet(&window);
    // Blocks only the window it belongs to, which is how the editor shows its own sheets.
    sheet.setWindowModality(Qt::WindowModal);
    auto* sheetField = new QLineEdit(&sheet);
    sheet.show();
    sheetField->setFocus();
    QApplication::processEvents();

    QString shownFolder, focused, focusedInApplication;
    // Holds the address of the parent's window, which outlives the panel, so it can still be
    // compared after the panel has closed.
    const QWindow* standsOn = nullptr;
    int dateColumn = 0;
    // QFontMetrics has no default constructor, so it starts from the default font. `look` replaces
    // it with the list's own metrics.
    QFontMetrics dates{QFont()};
    auto look = [&](QFileDialog& dialog) {
        shownFolder = QDir(dialog.directory()).absolutePath();
        // The parent is read first. The event loop turn after it lets the focus settle, and only
        // then are the focused widgets read.
        standsOn = dialog.windowHandle() ? dialog.windowHandle()->transientParent() : nullptr;
        QApplication::processEvents();
        // The panel's own focus and the application's focus are recorded apart. A panel can have
        // chosen its name field while the keys still go to the sheet behind it.
        focused = dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
        focusedInApplication = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // If the detail list is missing, the width stays 0 and the check of the date column fails
        // instead of passing unnoticed.
        if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
            dateColumn = tree->header()->sectionSize(KoreanFileList::kDateColumn);
            dates = tree->fontMetrics();
        }
    };
    const std::vector<std::filesystem::path> chosen = runOpenPanelAndChoose(services, window, subtitles, look, subtitle);
    EXPECT_EQ(shownFolder, QDir::homePath()) << "the first panel opens at home";
    EXPECT_EQ(focused, QStringLiteral("fileNameEdit"));
    EXPECT_EQ(focusedInApplication, QStringLiteral("fileNameEdit")) << "typing goes to the panel, not the sheet";
    // The window manager gives the keyboard back along this link: to the editor window, which the
    // panel blocks, when the panel stands on it rather than on the sheet.
    EXPECT_EQ(standsOn, sheet.windowHandle()) << "the panel stands on the sheet that asked for it";
    // With two digits in the month, the day and the hour, the text is as long as this format gets.
    const QString widestDate = QStringLiteral("2026. 12. 28. 오후 12:59");  // as the list writes dates
    EXPECT_GE(dateColumn, dates.horizontalAdvance(widestDate) + 8) << "the date column shows " << widestDate.toStdString() << " whole";
    ASSERT_EQ(chosen, std::vector<std::filesystem::path>{subtitle});

    sheet.hide();
    // The empty choice cancels this panel, which is opened only to read where it starts. The same
    // services object is used again, since it is what remembers the last folder.
    runOpenPanelAndChoose(services, window, media, look, {});
    EXPECT_EQ(shownFolder, QDir(QString::fromStdString((files / "자막").string())).absolutePath())
        << "the import opens where the last file was chosen";
    EXPECT_EQ(focused, QStringLiteral("fileNameEdit"));
    EXPECT_EQ(standsOn, window.windowHandle()) << "without a sheet, on the editor window";
}

// The media import panel over a folder, run as the editor runs it. `act` does what the user does
// in the shown panel once its list holds `rows` rows; a refusal message over the panel is read and
// closed whichever step brings it, and a panel left open after `act` is cancelled.
struct ImportPanel {
    // References into the open panel, valid only while `act` runs. `shownList` is the view to
    // click in, while `list` is the plain one, which serves to reach the model.
    struct Parts {
        QFileDialog& dialog;
        QAbstractItemView& shownList;  // the detail view or the plain list, whichever shows
        QListView& list;
        QLineEdit& name;
        QPushButton& open;
    };
    // `chosen` is empty both after a refusal and after a cancel, so `refusal` and `stayedOpen`
    // tell these apart from a panel that opened files.
    struct Outcome {
        std::vector<std::filesystem::path> chosen;
        QString refusal;  // the message's text, then its informative text after a line break
        bool stayedOpen = false;
    };

    // The shared string is the folder the panel opens in. The function that names the window
    // captures `this`, which holds because the QWidget member makes the struct neither copyable
    // nor movable. `window` is declared before `services`, so it outlives it.
    explicit ImportPanel(const std::filesystem::path& folder)
        : services([this] { return &window; }, std::make_shared<QString>(QString::fromStdString(folder.string()))) {
        window.resize(1000, 760);
        window.show();
        media.allowsMultipleSelection = true;
        media.message = "사진 · RAW · 영상 · 오디오를 선택하세요";
        media.typeGroups = mediaImportFileTypeGroups();
    }

    // Arms a timer that waits for the rows, builds the parts and calls `act`, then blocks in
    // runOpenPanel() until the panel closes. The outcome is filled from both sides: the timer sets
    // `refusal` and `stayedOpen`, and the return value becomes `chosen`.
    Outcome run(int rows, const std::function<void(Parts&)>& act) {
        Outcome outcome;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            QApplication::processEvents();
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            // On a missing part the panel is rejected as well as reported, because runOpenPanel()
            // would otherwise keep waiting.
            if (!list || !tree || !name || !buttons || !buttons->button(QDialogButtonBox::Open)) {
                ADD_FAILURE() << "the panel's list, name field or open button is missing";
                return dialog->reject();
            }
            // A refusal is a modal box with its own event loop, and it opens in the middle of
            // `act`. This repeating timer fires inside that loop, notes the words and closes the
            // box, which lets `act` go on. It belongs to the dialog, so it ends with it at the
            // latest.
            auto* refusals = new QTimer(dialog);
            QObject::connect(refusals, &QTimer::timeout, dialog, [&outcome] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    outcome.refusal = box->text() + QLatin1Char('\n') + box->informativeText();
                    box->accept();
                }
            });
            refusals->start(0);
            // The file list fills in the background, so rows arrive after the panel is shown.
            // `rows` is a lower bound, and waiting for events sleeps between arrivals instead of
            // spinning.
            while (list->model()->rowCount(list->rootIndex()) < rows)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Parts parts{*dialog, tree->isVisible() ? static_cast<QAbstractItemView&>(*tree) : *list, *list, *name,
                        *buttons->button(QDialogButtonBox::Open)};
            act(parts);
            // One more turn while the refusal timer still runs, so that a message which comes only
            // after the last key or click is read too.
            QApplication::processEvents();
            refusals->stop();
            // Read before the reject: a panel still open here has refused, or was never answered.
            // It must be closed for runOpenPanel() to return.
            outcome.stayedOpen = dialog->isVisible();
            if (outcome.stayedOpen) dialog->reject();
        });
        outcome.chosen = services.runOpenPanel(media);
        return outcome;
    }

    // Key by key, the event loop turning between keys as it does while a user types.
    static void type(QLineEdit& name, const QString& text) {
        name.setFocus();
        name.clear();
        for (const QChar key : text) {
            QTest::keyClicks(&name, QString(key));
            QApplication::processEvents();
        }
    }
    // The refusal of the named files, as the panel words it.
    static QString refusalNaming(const QStringList& named) {
        return named.isEmpty() ? QString() : QStringLiteral("이름을 적은 파일을 열 수 없습니다.\n") + named.join(QLatin1Char('\n'));
    }

    QWidget window;
    StudioWindowServices services;
    OpenPanelOptions media;
};

// Names typed into the import panel's name field are what it opens, however many and whichever
// row the list had highlighted, by Return and by the open button alike; a name that cannot be
// opened is named with its reason and the panel stays open for the user to mend the names.
TEST(StudioWindowServices, TheImportPanelOpensEveryTypedNameOrSaysWhichItCannot) {
    testing::TemporaryFolder files;
    std::vector<std::filesystem::path> clips;
    // The files hold a single byte each: the panel has to go by the names, not by playable
    // content. Their order here gives the indices used in `opened`.
    for (const char* name : {"a.mp4", "b.mp4", "c 1.mp4", "d.mov", "e.mp4"}) clips.push_back(files.write(name, "x"));
    std::filesystem::create_directories(files / "folder");
    ImportPanel panel(files.path());

    struct Case {
        const char* why;
        QString typed;
        bool openButton;
        std::vector<std::size_t> opened;   // indices into clips; empty: the panel refuses
        QStringList named;                 // the refused names, as the message gives them
    };
    // Files are expected in the order typed: "b", "e" and "a" give 1, 4, 0 and not the folder's
    // order. In the last case two good names stand beside two that cannot be opened, so nothing
    // opens and one message gives both reasons.
    const Case cases[] = {
        {"three names, Return", QStringLiteral("\"a.mp4\" \"c 1.mp4\" \"d.mov\""), false, {0, 2, 3}, {}},
        {"three names, the open button", QStringLiteral("\"b.mp4\" \"e.mp4\" \"a.mp4\""), true, {1, 4, 0}, {}},
        {"four names", QStringLiteral("\"e.mp4\" \"d.mov\" \"b.mp4\" \"a.mp4\""), false, {4, 3, 1, 0}, {}},
        {"five names", QStringLiteral("\"a.mp4\" \"b.mp4\" \"c 1.mp4\" \"d.mov\" \"e.mp4\""), false,
         {0, 1, 2, 3, 4}, {}},
        {"a missing name and a folder among them", QStringLiteral("\"b.mp4\" \"missing.mp4\" \"folder\" \"e.mp4\""),
         false, {}, {QStringLiteral("missing.mp4: 파일이 없습니다."), QStringLiteral("folder: 파일이 아닌 폴더입니다.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Waits for two rows because the step below highlights the row at index 1.
        const ImportPanel::Outcome outcome = panel.run(2, [&](ImportPanel::Parts& p) {
            // A row of the list is highlighted, as after a look through the folder.
            p.list.setCurrentIndex(p.list.model()->index(1, 0, p.list.rootIndex()));
            ImportPanel::type(p.name, c.typed);
            if (c.openButton) QTest::mouseClick(&p.open, Qt::LeftButton);
            else QTest::keyClick(&p.name, Qt::Key_Return);
        });
        std::vector<std::filesystem::path> expected;
        // Stays empty for a refusal, which is what the panel then returns.
        for (std::size_t i : c.opened) expected.push_back(clips[i]);
        EXPECT_EQ(outcome.chosen, expected);
        EXPECT_EQ(outcome.stayedOpen, c.opened.empty()) << "a refusal keeps the panel open";
        EXPECT_EQ(outcome.refusal.toStdString(), ImportPanel::refusalNaming(c.named).toStdString());
    }
}

// Rows picked in the import panel's list open as picked, whatever their names hold: a quote in a
// name is no separator there. Typed beside quoted names, a plain name opens too, or is named as
// missing.
TEST(StudioWindowServices, TheImportPanelOpensPickedRowsWithQuotesInTheirNamesAndEveryTypedName) {
    testing::TemporaryFolder files;
    const std::filesystem::path plain = files.write("a.mp4", "x");
    // The quotes are part of the file's name, which Unix-like systems allow. They are the same
    // characters the name field uses to divide several names.
    const std::filesystem::path quoted = files.write("say \"hi\".mp4", "x");
    const std::filesystem::path other = files.write("b.mp4", "x");
    ImportPanel panel(files.path());

    // `type` goes through the name field and the other three through the list. `none` belongs to
    // the double click, which opens the file by itself.
    enum class Pick { click, doubleClick, controlClick, type };
    enum class Finish { openButton, returnKey, none };
    struct Case {
        const char* why;
        Pick pick;
        QStringList rows;  // the rows clicked in turn, or the text typed
        Finish finish;
        std::vector<std::filesystem::path> opened;  // empty: the panel refuses
        QStringList named;                          // the refused names
    };
    // In the fifth case the typed text is "say "hi".mp4" "b.mp4", where the inner quotes belong to
    // the first name. It has to come out as two existing files and not be cut at each quote.
    const Case cases[] = {
        {"a quoted name clicked alone, then the open button", Pick::click, {QStringLiteral("say \"hi\".mp4")},
         Finish::openButton, {quoted}, {}},
        {"a quoted name double-clicked", Pick::doubleClick, {QStringLiteral("say \"hi\".mp4")}, Finish::none, {quoted}, {}},
        {"a quoted name Ctrl+clicked beside another", Pick::controlClick,
         {QStringLiteral("a.mp4"), QStringLiteral("say \"hi\".mp4")}, Finish::openButton, {plain, quoted}, {}},
        {"a plain name typed beside a quoted one", Pick::type, {QStringLiteral("a.mp4 \"b.mp4\"")}, Finish::returnKey,
         {plain, other}, {}},
        {"a quoted name with quotes typed beside another", Pick::type,
         {QStringLiteral("\"say \"hi\".mp4\" \"b.mp4\"")}, Finish::returnKey, {quoted, other}, {}},
        {"a missing plain name typed beside a quoted one", Pick::type, {QStringLiteral("x.mp4 \"b.mp4\"")},
         Finish::returnKey, {}, {QStringLiteral("x.mp4: 파일이 없습니다.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ImportPanel::Outcome outcome = panel.run(3, [&](ImportPanel::Parts& p) {
            QAbstractItemView& list = p.shownList;
            // Finds a row by the text it shows, so the test does not depend on how the list sorts.
            // The result is an invalid index when the file has no row.
            auto rowOf = [&](const QString& file) {
                for (int r = 0; r < list.model()->rowCount(list.rootIndex()); ++r) {
                    const QModelIndex row = list.model()->index(r, 0, list.rootIndex());
                    if (row.data().toString() == file) return row;
                }
                return QModelIndex();
            };
            if (c.pick == Pick::type) ImportPanel::type(p.name, c.rows.front());
            // Skipped for typed cases. If a row is missing the lambda returns with the panel open,
            // and run() then cancels it.
            for (qsizetype i = 0; c.pick != Pick::type && i < c.rows.size(); ++i) {
                const QModelIndex row = rowOf(c.rows[i]);
                if (!row.isValid()) {
                    ADD_FAILURE() << "no row for " << c.rows[i].toStdString();
                    return;
                }
                const QPoint at = list.visualRect(row).center();
                // The first click selects its row alone. Ctrl is held from the second row on, so
                // each later click adds to the selection instead of replacing it.
                const Qt::KeyboardModifiers keys = c.pick == Pick::controlClick && i > 0 ? Qt::ControlModifier : Qt::NoModifier;
                QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, at);
                // The second press of a double click comes to a widget as a double click.
                if (c.pick == Pick::doubleClick) QTest::mouseDClick(list.viewport(), Qt::LeftButton, keys, at);
                QApplication::processEvents();
            }
            if (c.finish == Finish::openButton) QTest::mouseClick(&p.open, Qt::LeftButton);
            else if (c.finish == Finish::returnKey) QTest::keyClick(&p.name, Qt::Key_Return);
        });
        std::vector<std::filesystem::path> expected = c.opened;
        if (c.pick == Pick::controlClick) {
            // Picked rows come in the list's order.
            std::ranges::sort(outcome.chosen);
            std::ranges::sort(expected);
        }
        EXPECT_EQ(outcome.chosen, expected);
        EXPECT_EQ(outcome.stayedOpen, c.opened.empty()) << "only a refusal keeps the panel open";
        EXPECT_EQ(outcome.refusal.toStdString(), ImportPanel::refusalNaming(c.named).toStdString());
    }
}

// At its default size the panel shows every column of its list whole: the sizes and dates of
// the folder's files, their types, and every place of the side list.
TEST(StudioWindowServices, FilePanelsShowTheirColumnsAndPlacesWholeAtTheirDefaultSize) {
    testing::TemporaryFolder files;
    // This folder and the three files below make the four rows that the wait further down counts.
    std::filesystem::create_directories(files / "촬영 원본");
    // Late on a day with two digits in month and day, which gives a long date text. The system's
    // own zone is used, so that the file carries 23:58 in local time.
    const QDateTime evening(QDate(2026, 12, 29), QTime(23, 58), QTimeZone::systemTimeZone());
    struct File { const char* name; std::uintmax_t bytes; };
    for (const File& f : {File{"인터뷰_최종본.mp4", 12'900'000}, File{"b-roll.mov", 845'000'000}, File{"음악.wav", 53'000}}) {
        const std::filesystem::path path = files.write(f.name, "");
        std::filesystem::resize_file(path, f.bytes);  // sparse: no time spent writing
        QFile file(QString::fromStdString(path.string()));
        // Setting a file time needs an open file. Opening for reading and writing leaves the
        // contents alone, so the size set above is kept.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(evening, QFileDevice::FileModificationTime));
    }
    QWidget window;
    window.resize(1000, 760);
    window.show();
    StudioWindowServices services([&] { return &window; },
                                  std::make_shared<QString>(QString::fromStdString(files.path().string())));
    OpenPanelOptions media;
    media.allowsMultipleSelection = true;
    media.message = "사진 · RAW · 영상 · 오디오를 선택하세요";
    media.typeGroups = mediaImportFileTypeGroups();
    for (bool save : {false, true}) {
        SCOPED_TRACE(save ? "the save panel" : "the open panel");
        // Gathers every text that does not fit instead of stopping at the first, so that one
        // failure names them all.
        QStringList cut;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            auto* side = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
            if (!tree || !side) {
                ADD_FAILURE() << "the panel's list or side list is missing";
                return dialog->reject();
            }
            while (tree->model()->rowCount(tree->rootIndex()) < 4)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // A few more turns after the last row has arrived, so that column widths adjusted in
            // answer to the rows are in place before they are measured.
            for (int i = 0; i < 4; ++i) QApplication::processEvents();
            const QFontMetrics metrics = tree->fontMetrics();
            for (int column : {KoreanFileList::kSizeColumn, KoreanFileList::kTypeColumn, KoreanFileList::kDateColumn}) {
                for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row) {
                    const QString text = tree->model()->index(row, column, tree->rootIndex()).data().toString();
                    // Measures the text in the list's own font against the column as it is now
                    // laid out. This is done for every row, because a column is only whole if its
                    // longest entry fits.
                    if (metrics.horizontalAdvance(text) + 8 > tree->header()->sectionSize(column)) cut << text;
                }
            }
            if (tree->header()->length() > tree->viewport()->width())
                cut << QStringLiteral("the list is wider than its view: a column runs off its right edge");
            for (int row = 0; row < side->model()->rowCount(); ++row) {
                const QModelIndex place = side->model()->index(row, 0);
                // The width a place asks for covers more than its text, its icon for one, so the
                // side list is checked by size hint and not by font metrics.
                if (side->sizeHintForIndex(place).width() > side->viewport()->width()) cut << place.data().toString();
            }
            dialog->reject();
        });
        SavePanelOptions saving;
        // The save panel is given its folder through its options, while the open panel gets the
        // same folder from the string handed to the services. Both therefore list the four rows
        // waited for.
        saving.directory = files.path();
        if (save) services.runSavePanel(saving);
        else services.runOpenPanel(media);
        EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(QStringLiteral(" | ")).toStdString();
    }
}

// Opening and saving alike: a panel stands on the sheet in front of the window that asks, never
// on another window's sheet.
TEST(StudioWindowServices, FilePanelsStandOnTheSheetInFrontOfTheAskingWindow) {
    QWidget window, other;
    window.resize(1000, 760);
    other.resize(600, 400);
    window.show();
    other.show();
    // Always names `window`, including in the case where the sheet on screen belongs to `other`.
    StudioWindowServices services([&] { return &window; });
    QDialog sheet(&window), otherSheet(&other);
    for (QDialog* s : {&sheet, &otherSheet}) {
        s->setWindowModality(Qt::WindowModal);
        s->resize(500, 400);
    }
    struct Case { QDialog* shown; bool save; QWidget* standsOn; const char* why; };
    // In the last case a sheet is showing, but on the other window. A panel that merely took
    // whichever sheet is visible would stand on it and fail here.
    for (const Case& c : {Case{&sheet, false, &sheet, "open, from the window's sheet"},
                          Case{&sheet, true, &sheet, "save, from the window's sheet"},
                          Case{nullptr, false, &window, "open, no sheet"},
                          Case{&otherSheet, true, &window, "save, while another window has a sheet"}}) {
        SCOPED_TRACE(c.why);
        if (c.shown) c.shown->show();
        QApplication::processEvents();
        const QWindow* standsOn = nullptr;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) dialog = window.findChild<QFileDialog*>();
            ASSERT_NE(dialog, nullptr);
            // Noted while the panel is open, because its window is gone once the call returns. The
            // parent's address can still be compared afterwards.
            standsOn = dialog->windowHandle() ? dialog->windowHandle()->transientParent() : nullptr;
            dialog->reject();
        });
        if (c.save) services.runSavePanel(SavePanelOptions{});
        else services.runOpenPanel(OpenPanelOptions{});
        EXPECT_EQ(standsOn, c.standsOn->windowHandle());
        // Hidden again before the next case, since the third one needs a window without any sheet.
        if (c.shown) c.shown->hide();
    }
}

// Under a window manager a click into the editor window gives that window the keyboard while an
// alert is up; the alert takes it back, so its keys still answer it: Return its first button,
// Escape its cancel. Both kinds of alert the store asks for: a question and a named prompt.
TEST(StudioWindowServices, AnAlertTakesTheKeyboardBackFromAClickIntoItsWindow) {
    Shell s;
    StudioWindowView& w = s.startEditingWithKeyboard(makeThreeClipProject());
    // The same object the store asks through, so the alerts come up as they do in the editor.
    StoreInterfaceServices& services = *w.store().services().interface;
    struct Case {
        const char* why;
        bool prompt;
        Qt::Key key;
        // The index of the chosen button: 0 for the first, 1 for the cancelling one. A prompt
        // gives a text or nothing, which is reduced below to 0 or an empty optional so that both
        // kinds fit one table.
        std::optional<std::size_t> answer;
    };
    for (const Case& c : {Case{"a question, Return", false, Qt::Key_Return, 0},
                          Case{"a question, Escape", false, Qt::Key_Escape, 1},
                          Case{"a prompt, Return", true, Qt::Key_Return, 0},
                          Case{"a prompt, Escape", true, Qt::Key_Escape, std::nullopt}}) {
        SCOPED_TRACE(c.why);
        bool answeredByKey = false;
        const QWindow* keyboardAfterClick = nullptr;
        // Set before the alert opens, because runTextPrompt() and runAlert() both block until the
        // alert is answered.
        QTimer::singleShot(0, &w, [&] {
            QWidget* alert = QApplication::activeModalWidget();
            ASSERT_NE(alert, nullptr);
            QApplication::processEvents();
            w.activateWindow();  // the click: the desktop gives the editor window the keyboard
            // The alert can only take the keyboard back through events, so it gets a few turns
            // before the focus is read.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            keyboardAfterClick = QGuiApplication::focusWindow();
            QTest::keyClick(QGuiApplication::focusWindow(), c.key);  // where the desktop sends keys
            QApplication::processEvents();
            answeredByKey = !alert->isVisible();
            // Closes an alert that the key did not reach, so that the blocked call returns and the
            // test can report it.
            if (!answeredByKey) static_cast<QDialog*>(alert)->reject();  // the only other way out
        });
        std::optional<std::size_t> answer;
        if (c.prompt) {
            answer = services.runTextPrompt("이름", "첫 이름").has_value() ? std::optional<std::size_t>(0) : std::nullopt;
        } else {
            answer = services.runAlert(AlertRequest{"바꿀까요?", "", {"바꾸기", "취소"}});
        }
        EXPECT_TRUE(answeredByKey) << "the key reached the alert";
        EXPECT_NE(keyboardAfterClick, w.windowHandle()) << "the alert took the keyboard back";
        // Without the key the answer came from the reject above and not from the alert, so
        // comparing it would only add a misleading failure.
        if (answeredByKey) {
            EXPECT_EQ(answer, c.answer);
        }
    }
}

TEST(StudioWindowSystem, TheTimelinePlacementMenuMarksTheCurrentPlacement) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    QMenu* placements = nullptr;
    for (QAction* item : w.workspaceMenu()->actions())
        if (item->menu() && item->text() == QStringLiteral("타임라인 배치")) placements = item->menu();
    ASSERT_NE(placements, nullptr);
    struct Case { TimelinePlacement placement; const char* title; };
    for (const Case& c : {Case{TimelinePlacement::right, "오른쪽에 도킹"}, Case{TimelinePlacement::floating, "별도 창으로 분리"},
                          Case{TimelinePlacement::bottom, "아래에 도킹"}}) {
        SCOPED_TRACE(c.title);
        // Placed through the store and not through the menu, so the mark has to be read from the
        // store when the submenu opens.
        w.store().placeTimeline(c.placement);
        Q_EMIT placements->aboutToShow();
        QStringList checked;
        for (QAction* item : placements->actions())
            if (item->isChecked()) checked << item->text();
        // The whole list of checked items is compared, which also fails when the former placement
        // keeps its mark.
        EXPECT_EQ(checked, QStringList{QString::fromUtf8(c.title)});
    }
}

TEST(StudioWindowSystem, KeysOfTheEditorWindowReachTheKeyboardController) {
    Shell s;
    StudioWindowView& w = s.startEditingWithKeyboard(makeThreeClipProject());
    StudioStore& store = w.store();
    QTest::keyClick(&w, Qt::Key_Right);
    // From the start of the timeline, one step at 30 frames a second is a thirtieth of a second.
    EXPECT_DOUBLE_EQ(*store.playheadTime, 1.0 / 30.0);
    QTest::keyClick(&w, Qt::Key_L);
    // L sets the shuttle to normal speed and K sets it to zero. The rate is what the transport
    // shows of the keys, so no playback has to be awaited.
    EXPECT_EQ(*store.shuttleRate, 1.0);
    QTest::keyClick(&w, Qt::Key_K);
    EXPECT_EQ(*store.shuttleRate, 0.0);
}

// Stepping frame by frame is what the video mask panel is used with: beside it, and after a click
// on the ruler, a lane or the picture, the transport keys move the playhead and play.
TEST(StudioWindowSystem, TheTransportKeysWorkBesideTheVideoMaskPanel) {
    Shell s;
    // Clips of a movie that is there, so that no alert about the file takes the keyboard.
    testing::TempFolder media;
    const MediaAsset movie = testing::writeMovieAsset(media, "index.mp4", 320, 180, 90, false);
    StudioProject project = makeThreeClipProject();
    project.assets = {movie};
    project.clips = {testing::timelineClip(movie.id, 0, 0, 3), testing::timelineClip(movie.id, 0, 3, 3),
                     testing::timelineClip(movie.id, 0, 6, 3)};
    StudioWindowView& w = s.startEditingWithKeyboard(project);
    StudioStore& store = w.store();
    store.selectedClip = store.project->clips[1].id;
    s.queue->runUntilIdle();
    QApplication::processEvents();
    // The views declare no meta-object of their own, so findChild cannot tell them from any widget.
    VideoProgramMonitorView* monitor = nullptr;
    TimelineLanesView* lanes = nullptr;
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (!monitor) monitor = dynamic_cast<VideoProgramMonitorView*>(child);
        if (!lanes) lanes = dynamic_cast<TimelineLanesView*>(child);
    }
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(lanes, nullptr);
    ASSERT_TRUE(monitor->maskEditingButton()->isVisible());
    QTest::mouseClick(monitor->maskEditingButton(), Qt::LeftButton);
    s.queue->runUntilIdle();
    QApplication::processEvents();
    ASSERT_TRUE(*store.maskEditingEnabled) << "the mask panel is open with its tool on";

    // Keys go where the application sends them: to the widget that has the keyboard.
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Read afresh for every key, because the clicks and the commands move the keyboard. With
        // no focused widget the window itself gets the key.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&w), k, m);
        s.queue->runUntilIdle();
        QApplication::processEvents();
    };
    // Turns seconds into whole frames at 30 a second. Rounding absorbs the error of adding
    // thirtieths, where a sum can land just under the frame it means.
    auto frames = [&] { return std::lround(*store.playheadTime * 30); };
    // A click lands on the widget that is on top at that point of the window.
    auto clickAt = [&](QWidget* under, QPoint at) {
        // Goes from the widget to the screen, to the window, and then to the topmost child there,
        // so an overlay that covers the widget receives the click, as it would from a real
        // pointer.
        const QPoint inWindow = w.mapFromGlobal(under->mapToGlobal(at));
        QWidget* top = w.childAt(inWindow);
        ASSERT_NE(top, nullptr);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&w, inWindow));
    };
    struct Place {
        const char* why;
        std::function<void()> click;
    };
    // The two timeline points are in the lanes' own coordinates, which viewportPoint() turns into
    // a place in the visible part. The panel state carries over from one place to the next within
    // the same window.
    const Place places[] = {
        {"the panel just opened", [] {}},
        {"a click on the ruler", [&] { clickAt(lanes->viewport(), lanes->viewportPoint(QPointF(200, 20)).toPoint()); }},
        {"a click on an empty lane", [&] { clickAt(lanes->viewport(), lanes->viewportPoint(QPointF(400, 66)).toPoint()); }},
        {"a click on the picture", [&] { clickAt(monitor->canvas(), monitor->canvas()->rect().center()); }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.why);
        place.click();
        s.queue->runUntilIdle();
        QApplication::processEvents();
        ASSERT_TRUE(*store.maskEditingEnabled);
        // Read after the click, since a click may move the playhead. Starting from frame 60 the
        // steps give 61, then 59, then 64. Starting from 0 the second step left stops at 0, so the
        // expected values are 1, 0 and 5.
        const long at = frames();
        key(Qt::Key_Right);
        EXPECT_EQ(frames(), at + 1) << "→ steps a frame";
        key(Qt::Key_Left);
        key(Qt::Key_Left);
        EXPECT_EQ(frames(), std::max(at - 1, 0L)) << "← steps back";
        key(Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(frames(), std::max(at - 1, 0L) + 5) << "Shift+→ steps five frames";
        key(Qt::Key_Space);
        EXPECT_NE(*store.shuttleRate, 0.0) << "Space plays";
        key(Qt::Key_Space);
        EXPECT_EQ(*store.shuttleRate, 0.0) << "and pauses";
        EXPECT_TRUE(*store.maskEditingEnabled) << "the mask tool stays on";
    }
}

// The export command opens the export settings from every state the editor reaches it in: chosen
// from the 파일 menu with the pointer or fired by its key, right after typing a title, while a
// text field has the keyboard and while the video mask tool is on. Typing and the tool end first.
TEST(StudioWindowSystem, ExportOpensFromEveryStateByItsMenuItemOrItsKey) {
    // `reach` brings a fresh editor window into the state to test. Its own assertions leave only
    // the lambda, so the loop checks for a fatal failure afterwards.
    struct State {
        const char* why;
        std::function<void(Shell&, StudioWindowView&)> reach;
        bool realMovie = false;  // a clip whose file exists, so that the preview raises no error
    };
    const State states[] = {
        {"editing", [](Shell&, StudioWindowView&) {}},
        {"a title just typed",
         [](Shell& s, StudioWindowView& w) {
             StudioStore& store = w.store();
             // The T key chooses the type tool, and the click on its overlay then starts a title.
             QTest::keyClick(&w, Qt::Key_T);
             ASSERT_EQ(*store.timelineTool, TimelineTool::type);
             // The overlay declares no meta-object of its own, so findChild cannot tell it from any widget.
             TitleTypeOverlay* overlay = nullptr;
             for (QWidget* child : w.findChildren<QWidget*>())
                 if (!overlay) overlay = dynamic_cast<TitleTypeOverlay*>(child);
             ASSERT_NE(overlay, nullptr);
             QApplication::processEvents();
             ASSERT_TRUE(overlay->isVisible());
             QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->rect().center());
             // The title opens only after work that comes back through the main queue, so the two
             // queues are run in turn. An error ends the wait too, and its text is reported right
             // after the loop. A queue that stays silent fails the assertion.
             while (!store.editingTitleID->has_value() && !store.error->has_value()) {
                 ASSERT_TRUE(s.queue->waitForWork(30));
                 s.queue->runUntilIdle();
                 QApplication::processEvents();
             }
             ASSERT_FALSE(store.error->has_value()) << store.error->value_or("");
             // While a title is being edited the keyboard is in its field, so the focused widget
             // is the place to type. Return ends the editing, which clears editingTitleID.
             QWidget* field = QApplication::focusWidget();
             ASSERT_NE(field, nullptr);
             QTest::keyClicks(field, QStringLiteral("Opening"));
             QTest::keyClick(field, Qt::Key_Return);
             s.queue->runUntilIdle();
             QApplication::processEvents();
             ASSERT_FALSE(store.editingTitleID->has_value());
             ASSERT_TRUE(std::ranges::any_of(store.project->clips, [](const TimelineClip& clip) {
                 // Both the title flag and the caption are optional, so each is checked before the
                 // text is read.
                 return clip.isTitle.value_or(false) && clip.caption && clip.caption->text.str() == "Opening";
             })) << "the title holds what was typed";
         },
         true},
        {"a text field has the keyboard",
         [](Shell&, StudioWindowView& w) {
             QLineEdit* search = nullptr;
             // The first field that could really be typed into: shown, enabled and not read-only.
             for (QLineEdit* field : w.findChildren<QLineEdit*>())
                 if (!search && field->isVisible() && field->isEnabled() && !field->isReadOnly()) search = field;
             ASSERT_NE(search, nullptr);
             search->setFocus();
             QTest::keyClicks(search, QStringLiteral("clip"));
             // Makes sure the state is the intended one. If the keyboard were elsewhere, the case
             // would repeat the plain editing case.
             ASSERT_TRUE(EditorShortcutHostView::isTextInputWidget(QApplication::focusWidget()));
         }},
        {"the video mask tool is on", [](Shell&, StudioWindowView& w) { w.store().setMaskEditingEnabled(true); }},
    };
    for (bool byKey : {false, true}) {
        for (const State& state : states) {
            SCOPED_TRACE(std::string(byKey ? "its key, " : "the menu, ") + state.why);
            // A new shell for each pairing of state and way, so that a title, a focus or a tool
            // from one pairing cannot help or hinder the next.
            Shell s;
            testing::TempFolder media;
            StudioProject project = makeThreeClipProject();
            if (state.realMovie) {
                const MediaAsset movie = testing::writeMovieAsset(media, "index.mp4", 320, 180, 90, false);
                project.assets = {movie};
                project.clips = {testing::timelineClip(movie.id, 0, 0, 3)};
            }
            StudioWindowView& w = s.startEditingWithKeyboard(project);
            StudioStore& store = w.store();
            state.reach(s, w);
            // An ASSERT inside `reach` does not stop this function, so going on would test a state
            // that was not reached.
            if (::testing::Test::HasFatalFailure()) return;
            if (byKey) {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : &w, Qt::Key_M, Qt::ControlModifier);
            } else {
                QMenu* file = nullptr;
                for (QAction* menu : w.menuBar()->actions())
                    if (menu->text() == QStringLiteral("파일")) file = menu->menu();
                ASSERT_NE(file, nullptr);
                QAction* item = w.menuAction(QStringLiteral("내보내기"));
                // popup() returns at once, where exec() would block. The menu has to be on screen
                // and laid out before actionGeometry() gives the rectangle to click.
                file->popup(w.mapToGlobal(QPoint(20, 20)));
                QApplication::processEvents();
                QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
            }
            s.queue->runUntilIdle();
            QApplication::processEvents();
            EXPECT_TRUE(*store.showingExportSettings);
            if (byKey) {
                EXPECT_FALSE(EditorShortcutHostView::isTextInputWidget(QApplication::focusWidget())) << "the typing ended";
                EXPECT_FALSE(*store.maskEditingEnabled) << "the mask tool ended";
            }
            store.showingExportSettings = false;
            QApplication::processEvents();
        }
    }
}

TEST(StudioWindowSystem, UndoKeysInASheetStepItsOwnHistoryOrTheFieldBeingEdited) {
    Shell s;
    StudioWindowView& w = s.startEditing(makeThreeClipProject());
    StudioStore& store = w.store();
    // Gives the project a step that could be undone. If a key meant for the sheet leaked through
    // to the editor, the name would change back and show it.
    rename(store, "바뀜");
    // A sheet keeping the values its field committed; one step back is possible.
    auto* sheet = new QDialog(&w);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(sheet);
    auto* field = new QLineEdit(sheet);
    auto* button = new QPushButton(QStringLiteral("적용"), sheet);
    column->addWidget(field);
    column->addWidget(button);
    auto* history = new SheetHistoryView(sheet);
    // A history of two values, 0 and 1, standing at the newer one. Undo is possible above 0 and
    // redo below 1, so exactly one step each way can be taken.
    int at = 1;
    history->enabled = true;
    history->canUndo = [&at] { return at > 0; };
    history->canRedo = [&at] { return at < 1; };
    history->undoAction = [&at] { --at; };
    history->redoAction = [&at] { ++at; };
    sheet->open();
    QApplication::setActiveWindow(sheet);
    button->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(SheetHistoryView::registered(sheet), history);

    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at, 0);
    // Now canUndo is false. The key must stop at the sheet all the same, and not go on to undo the
    // rename in the project.
    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at, 0) << "nothing left to undo in the sheet";
    EXPECT_EQ(store.project->name, "바뀜") << "the project history is left alone";
    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(at, 1);

    field->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(field, QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // Only a change is asked for, because how much typing one undo takes back is up to the line
    // edit.
    EXPECT_NE(field->text(), QStringLiteral("12")) << "the field undoes its own typing first";
    EXPECT_EQ(at, 1);

    // With its history switched off the sheet steps nothing, yet the key must still not reach the
    // project behind it.
    history->enabled = false;
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(store.project->name, "바뀜");
    sheet->close();
    QApplication::processEvents();
}

TEST(StudioWindowSystem, TheSourceWindowBelongsToItsStoreAndTakesTheTransportKeys) {
    Shell s;
    GeneratedMediaFiles files;
    const MediaAsset tone = makeMediaAsset(files.tone("tone.wav"));
    StudioProject project = makeThreeClipProject();
    project.assets.push_back(tone);
    StudioWindowView& w = s.startEditing(project);
    StudioStore& store = w.store();
    // A second window becomes the active one, so the source window opened next cannot pass by
    // attaching itself to the active store. It has to belong to the store that opened it.
    s.documents().openNewWindow(Workspace::video);
    s.queue->runUntilIdle();
    ASSERT_NE(&s.documents().activeStore(), &store) << "the new window is the active one";

    store.openSourceMonitor(tone.id);
    // The first star reads the store's value and the second reaches the controller held in it.
    SourceMonitorController& source = **store.sourceMonitor;
    s.queue->runUntilIdle();
    // Readiness arrives as work on the main queue. waitForWork() returns false when none comes,
    // which ends the test instead of looping on.
    while (!source.isReady()) {
        ASSERT_TRUE(s.queue->waitForWork());
        s.queue->runUntilIdle();
    }
    QWidget* window = nullptr;
    // Found among the top-level widgets by object name, since the source monitor is a window of
    // its own. Hidden ones are passed over.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("KAVRI.SourceMonitor") && top->isVisible()) window = top;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(s.documents().auxiliaryStore(window).get(), &store);

    QApplication::setActiveWindow(window);
    QApplication::processEvents();
    ASSERT_TRUE(*source.windowKey);
    EXPECT_EQ(&s.documents().activeStore(), &store) << "the source window's editor window became the active one";
    // The same keys now move the source's rate and must leave the program's at zero. Once the
    // editor window is active again it is the other way round.
    QTest::keyClick(window, Qt::Key_L);
    EXPECT_EQ(*source.rate, 1.0);
    EXPECT_EQ(*store.shuttleRate, 0.0);
    QTest::keyClick(window, Qt::Key_K);
    EXPECT_EQ(*source.rate, 0.0);

    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
    EXPECT_FALSE(*source.windowKey);
    QTest::keyClick(&w, Qt::Key_L);
    EXPECT_EQ(*store.shuttleRate, 1.0) << "the editor window's keys drive the program again";
    EXPECT_EQ(*source.rate, 0.0);
}

TEST(StudioWindowSystem, DocumentTabsListTheWindowsOfTheWorkspaceWithTheirUnsavedMarks) {
    Shell s;
    s.start();
    s.documents().openNewWindow(Workspace::image);
    s.documents().openNewWindow(Workspace::video);
    StudioWindowView* photo = s.system->windows()[1];
    StudioWindowView* film = s.system->windows()[2];
    // Now the main window and the second one share the image workspace, while the third is alone
    // in video. Two windows give a row of tabs, and a single one gives an empty, hidden row.
    s.main().store().switchWorkspace(Workspace::image);
    QApplication::processEvents();

    WorkspaceDocumentTabsView* tabs = photo->content()->documentTabs();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->shownEntries(), (std::vector<Uuid>{s.main().entryID(), photo->entryID()}));
    // Asks whether the row would show if its window did, so the answer does not depend on the
    // window being on screen.
    EXPECT_TRUE(tabs->isVisibleTo(photo));
    EXPECT_EQ(tabs->tab(photo->entryID())->toolTip(), QStringLiteral("새 이미지 편집 창으로 이동"));
    EXPECT_TRUE(film->content()->documentTabs()->shownEntries().empty());
    EXPECT_FALSE(film->content()->documentTabs()->isVisibleTo(film));

    // The unsaved mark is read from the tab's accessible description, which is empty for a
    // document without changes.
    auto mark = [&](const Uuid& id) { return tabs->tab(id)->accessibleDescription(); };
    EXPECT_EQ(mark(s.main().entryID()), QString());
    // The change is made in the main window but read in the other window's tabs, so the row has to
    // follow the stores of all the documents it lists. Only the changed document may get the mark.
    rename(s.main().store(), "사진들");
    EXPECT_EQ(static_cast<QAbstractButton*>(tabs->tab(s.main().entryID()))->text(), QStringLiteral("사진들"));
    EXPECT_EQ(mark(s.main().entryID()), QStringLiteral("저장되지 않은 변경"));
    EXPECT_EQ(mark(photo->entryID()), QString());
    // Clicking a tab in one window activates the window whose entry it shows.
    static_cast<QAbstractButton*>(tabs->tab(s.main().entryID()))->click();
    EXPECT_EQ(s.documents().activeID(), s.main().entryID());
}

TEST(StudioWindowSystem, ShowsASlowSaveWithAChoiceToQuitAtOnce) {
    Shell s;
    s.start();
    int quitNow = 0;
    // Shown directly, without a slow save behind it. The function passed in is what the button for
    // quitting at once must run.
    s.system->showSavingNotice([&quitNow] { ++quitNow; });
    QMessageBox* notice = s.system->savingNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("프로젝트를 저장하는 중입니다…"));
    QPushButton* now = nullptr;
    for (QAbstractButton* b : notice->buttons())
        if (b->text() == QStringLiteral("지금 끝내기")) now = static_cast<QPushButton*>(b);
    ASSERT_NE(now, nullptr);
    now->click();
    EXPECT_EQ(quitNow, 1);
    s.system->hideSavingNotice();
    // The notice is deleted through the event loop, so the pending deletions are delivered before
    // savingNotice() is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.system->savingNotice(), nullptr);
}

}  // namespace
}  // namespace kavri::test
