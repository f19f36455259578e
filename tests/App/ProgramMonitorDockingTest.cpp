/*
 * Exercises the program monitor wherever it can stand, in the editor area's slot or in a window of
 * its own, together with the tool columns and scopes around it and the views that other workspaces
 * put in its place. The tests go both ways: they change the StudioStore and read widgets, or act
 * on widgets and read the store. Several store changes reach the widgets only through queued work,
 * so runUntilIdle() or processEvents() comes between such a change and its check. Resizing an area
 * is checked directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "App/ProgramMonitorWindowView.hpp"
#include "App/StudioEditorAreaView.hpp"
#include "Views/Audio/AudioWorkspaceOverview.hpp"
#include "Views/Color/VideoScopesPanel.hpp"
#include "Views/Photo/CanvasImageView.hpp"
#include "Views/Photo/PhotoPreviewCanvasView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Views/Timeline/TimelinePanel.hpp"
#include "Views/Timeline/TimelineToolPaletteView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include "Store/MonitorZoomRequest.hpp"
#include "Store/StoreImageServices.hpp"
#include "WidgetHarness.hpp"

#include <QToolButton>

namespace kavri::test {
namespace {

// Lists a menu's entries in order with a dash for a separator, so one comparison covers names,
// order and grouping. As separators are counted, a position in this list is also the index into
// actions().
QStringList texts(const QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return list;
}

// Leaves the home screen for a project of the workspace.
void openEditor(StudioStore& store, Workspace workspace, const std::string& name = "여행") {
    // Edits a copy and assigns it back whole, so that watchers of the project see one change with
    // workspace and name together. The id stays the same.
    StudioProject p = *store.project;
    p.workspace = workspace;
    p.name = name;
    store.project = p;
    // Zoom requests are ignored while the home screen shows, so a project alone is not enough for
    // these tests.
    store.showingHome = false;
}

// A video project, a plain widget in the role of the editor window, and a controller attached to
// both. The controller is declared last and so destroyed first, before the editor that is the
// parent of its window and before the harness that holds the store.
struct Docking {
    ViewHarness h;
    QWidget editor;
    MonitorWindowController controller;
    Docking() {
        openEditor(*h.store, Workspace::video);
        // A fixed screen keeps the expected frames independent of the machine that runs the test.
        // It is set before attach(), so the first synchronisation already uses it.
        controller.screens = [] { return std::vector<Rect>{{0, 0, 1920, 1080}}; };
        editor.resize(800, 600);
        controller.attach(h.store, &editor);
        settle();
    }
    // The controller synchronises its window from the queue and not inside the assignment, so a
    // test that leaves this out still sees the old state.
    void settle() { h.queue->runUntilIdle(); }
    void place(MonitorPlacement placement) {
        h.store->monitorPlacement = placement;
        settle();
    }
};

TEST(MonitorWindowController, OpensTitlesReshapesAndClosesTheSeparateWindowWithTheStore) {
    Docking d;
    EXPECT_EQ(d.controller.window(), nullptr);

    // The frame is stored before the placement changes, because the window takes it when it opens.
    d.h.store->monitorFloatingFrame = Rect{400, 200, 800, 600};
    d.place(MonitorPlacement::floating);
    ProgramMonitorWindowView* window = d.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("KAVRI.Monitor"));
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &d.editor);  // keys pressed in it find the editor's store
    EXPECT_EQ(window->windowTitle(), QStringLiteral("프로그램 모니터 · 여행"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(400, 200, 800, 600));

    StudioProject renamed = *d.h.store->project;
    renamed.name = "바다";
    d.h.store->project = renamed;
    d.settle();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("프로그램 모니터 · 바다"));

    // Portrait: 420 × 760 around the old centre (800, 500), then floating with the frame kept.
    d.place(MonitorPlacement::portrait);
    // Portrait is a command, not a lasting state: once the window is reshaped the placement reads
    // floating again. The corner follows from the centre: 800 - 420 / 2 = 590 and 500 - 760 / 2 =
    // 120.
    EXPECT_EQ(*d.h.store->monitorPlacement, MonitorPlacement::floating);
    EXPECT_EQ(window->geometry(), QRect(590, 120, 420, 760));
    EXPECT_EQ(d.h.store->monitorFloatingFrame, (Rect{590, 120, 420, 760}));
    d.place(MonitorPlacement::landscape);
    // The centre is still (800, 500), so the corner is 800 - 820 / 2 = 390 and 500 - 500 / 2 =
    // 250.
    EXPECT_EQ(window->geometry(), QRect(390, 250, 820, 500));

    // Leaving the timeline closes the window; coming back opens it at its last frame.
    StudioProject photo = *d.h.store->project;
    // Only the workspace changes here. The placement stays floating, which is why the window
    // returns below without being asked for again.
    photo.workspace = Workspace::image;
    d.h.store->project = photo;
    d.settle();
    EXPECT_EQ(d.controller.window(), nullptr);
    photo.workspace = Workspace::video;
    d.h.store->project = photo;
    d.settle();
    // The window is asked of the controller again, since the pointer taken above belonged to the
    // window that has been closed.
    ASSERT_NE(d.controller.window(), nullptr);
    EXPECT_EQ(d.controller.window()->geometry(), QRect(390, 250, 820, 500));

    // The close button docks the monitor and keeps the frame for the next detach.
    d.controller.window()->close();
    // The placement is already docked when close() returns; the controller's own window is checked
    // only after the queue has run.
    EXPECT_EQ(*d.h.store->monitorPlacement, MonitorPlacement::docked);
    d.settle();
    EXPECT_EQ(d.controller.window(), nullptr);
    EXPECT_EQ(d.h.store->monitorFloatingFrame, (Rect{390, 250, 820, 500}));
}

TEST(MonitorWindowController, ABurstOfChangesSynchronisesOnceAndZoomRequestsToggle) {
    Docking d;
    // Attaching has already synchronised in the fixture, so the test counts from here and not from
    // zero.
    const int before = d.controller.synchronisations();
    d.h.store->monitorPlacement = MonitorPlacement::floating;
    d.h.store->monitorPlacement = MonitorPlacement::docked;
    // The last value differs from the one at the start, so there is real work left to do. Handling
    // each assignment by itself would raise the count by 3 and not by 1.
    d.h.store->monitorPlacement = MonitorPlacement::floating;
    d.settle();
    EXPECT_EQ(d.controller.synchronisations(), before + 1);
    d.place(MonitorPlacement::docked);

    requestMonitorZoom(*d.h.store);  // docked: detaches first
    EXPECT_EQ(*d.h.store->monitorPlacement, MonitorPlacement::floating);
    d.settle();
    ASSERT_NE(d.controller.window(), nullptr);
    // One request both detaches and maximises. The placement changes at once, but the window
    // exists, and can be maximised, only after the queue has run.
    EXPECT_TRUE(d.controller.window()->isMaximized());
    requestMonitorZoom(*d.h.store);
    d.settle();
    EXPECT_FALSE(d.controller.window()->isMaximized());

    // Ignored on the home screen and outside timeline workspaces.
    d.place(MonitorPlacement::docked);
    // The monitor was docked just before, so a request that was not ignored would show as
    // floating.
    d.h.store->showingHome = true;
    requestMonitorZoom(*d.h.store);
    EXPECT_EQ(*d.h.store->monitorPlacement, MonitorPlacement::docked);
}

TEST(MonitorWindowController, AStoredDetachedMonitorOpensAtItsFrameOnTheNextStart) {
    ViewHarness h;
    // Saved before makeStore(), so that the new store finds the preferences when it starts. The
    // harness's own store was made earlier and is not used here.
    MonitorWorkspacePreferences{true, Rect{100, 120, 640, 480}}.save(h.defaults);
    auto store = h.makeStore();
    // openEditor leaves the placement alone, so the floating value checked next can only come from
    // the saved preferences.
    openEditor(*store, Workspace::motion);
    EXPECT_EQ(*store->monitorPlacement, MonitorPlacement::floating);

    QWidget editor;
    MonitorWindowController controller;
    controller.screens = [] { return std::vector<Rect>{{0, 0, 1920, 1080}}; };
    controller.attach(store, &editor);
    h.queue->runUntilIdle();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_EQ(controller.window()->geometry(), QRect(100, 120, 640, 480));
}

TEST(MonitorTitleControl, ADoubleClickMaximisesAndASingleClickWaitsForTheChoices) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    MonitorTitleControl title(h.store);
    title.resize(200, 24);
    int zooms = 0;
    // Requests are counted directly, because no MonitorWindowController is attached in this test
    // and no window would show their effect.
    Connection counting = monitorZoomRequests().subscribe([&](StudioStore*) { ++zooms; });
    auto send = [&](QEvent::Type type) {
        // In Qt button() names the button that caused the event and buttons() those still held
        // afterwards, so a release carries the left button in the first and none in the second.
        QMouseEvent e(type, QPointF(20, 10), title.mapToGlobal(QPointF(20, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&title, &e);
    };
    // Press, release, double click, release is the order in which Qt delivers a double click.
    // After the first release the control cannot know whether a second press follows, so the click
    // stays pending. The double click has to cancel it, or the choices would open on top of the
    // zoom.
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_TRUE(title.isClickPending());
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(title.isClickPending());
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(*h.store->monitorPlacement, MonitorPlacement::floating);

    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    EXPECT_TRUE(title.isClickPending());
    EXPECT_EQ(zooms, 1);

    // Opens the choices directly, so the test need not wait for the pending click to do it.
    title.openChoices();
    ASSERT_NE(title.choices(), nullptr);
    EXPECT_EQ(texts(title.choices()),
              (QStringList{"맞춤", "채우기", "200%", "—", "별도 창으로 분리", "세로로 보기", "가로로 보기",
                           "최대화 / 복원", "작업 공간에 붙이기"}));
    // The separator at 3 counts, so 5 is "세로로 보기" and 8 below is "작업 공간에 붙이기". The placement stays
    // at portrait, as no controller is there to turn it into floating.
    title.choices()->actions()[5]->trigger();
    EXPECT_EQ(*h.store->monitorPlacement, MonitorPlacement::portrait);
    title.choices()->actions()[8]->trigger();
    EXPECT_EQ(*h.store->monitorPlacement, MonitorPlacement::docked);
}

TEST(ProgramMonitorMenus, ContextAndDockingMenusHoldTheirItemsInOrder) {
    ViewHarness h;
    // Made without a parent, the menu has no QObject to delete it, so the test owns it.
    std::unique_ptr<QMenu> context(VideoProgramMonitorView::makeContextMenu(nullptr, h.store));
    EXPECT_EQ(texts(context.get()), (QStringList{"맞춤", "채우기", "200%", "—", "최대화 / 복원"}));
    std::unique_ptr<QMenu> docking(VideoProgramMonitorView::makeDockingMenu(nullptr, h.store));
    EXPECT_EQ(texts(docking.get()), (QStringList{"맞춤", "채우기", "200%", "—", "최대화 / 복원", "별도 창으로 분리",
                                                  "세로로 보기", "가로로 보기", "—", "작업 공간에 붙이기"}));
    // Maximise stands before detach in this menu and there is a second separator, so the indexes
    // differ from those of the title's choices: 7 is "가로로 보기".
    docking->actions()[7]->trigger();
    EXPECT_EQ(*h.store->monitorPlacement, MonitorPlacement::landscape);
}

TEST(StudioEditorAreaView, ADetachedMonitorLeavesTheSlotWithItsDockingMenu) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    StudioEditorAreaView area(h.store);
    area.resize(900, 600);
    area.show();
    // The slot holds different kinds of view, so the cast tells which one is there, and it gives
    // null for an empty slot too.
    EXPECT_NE(dynamic_cast<VideoProgramMonitorView*>(area.monitorView()), nullptr);
    EXPECT_FALSE(area.dockingMenuButton()->isVisible());

    // The area brings its own controller. Its screen is fixed before the placement change that
    // opens the window.
    area.monitorWindow()->screens = [] { return std::vector<Rect>{{0, 0, 1920, 1080}}; };
    h.store->monitorPlacement = MonitorPlacement::floating;
    h.queue->runUntilIdle();
    EXPECT_EQ(area.monitorView(), nullptr);
    // With the picture gone the slot shows the button, so the monitor can be docked again from the
    // editor.
    EXPECT_TRUE(area.dockingMenuButton()->isVisible());
    EXPECT_EQ(area.dockingMenuButton()->accessibleName(), QStringLiteral("프로그램 모니터 배치"));
    ASSERT_NE(area.monitorWindow()->window(), nullptr);

    h.store->monitorPlacement = MonitorPlacement::docked;
    h.queue->runUntilIdle();
    EXPECT_NE(dynamic_cast<VideoProgramMonitorView*>(area.monitorView()), nullptr);
    EXPECT_EQ(area.monitorWindow()->window(), nullptr);
}

TEST(StudioEditorAreaView, ThePhotoToolsStandRightOfTheCanvasInTheImageWorkspaceOnly) {
    ViewHarness h;
    openEditor(*h.store, Workspace::image);
    StudioEditorAreaView area(h.store);
    area.resize(900, 600);
    area.show();
    ASSERT_NE(area.photoToolColumn(), nullptr);
    // QRect::right() is left + width - 1, so the last column of a 900 wide area is 899. Two
    // neighbours touch without a gap when right() + 1 of the one equals left() of the other.
    EXPECT_EQ(area.photoToolColumn()->geometry().right(), 899);
    EXPECT_EQ(area.monitorView()->geometry().right() + 1, area.photoToolColumn()->geometry().left());

    openEditor(*h.store, Workspace::raw);
    h.queue->runUntilIdle();
    EXPECT_EQ(area.photoToolColumn(), nullptr);
    EXPECT_EQ(area.monitorView()->width(), 900) << "the canvas takes the whole slot";
}

// A document session starts from the plain picture, fitted: opening the same document again
// (a new session of the same project) as much as opening another one or starting a new one.
TEST(StudioEditorAreaView, EachDocumentSessionLeavesTheToneOrTextureBandAndFitsThePhoto) {
    ViewHarness h;
    {
        // The application's editor service, which shows the band of the selected photo layer.
        StudioStore::Options options;
        options.services.editor = std::make_shared<StoreApplicationEditorService>();
        options.services.interface = h.interface;
        options.defaults = &h.defaults;
        options.recoveryDirectory = h.app.folders().applicationSupport;
        // Nothing is restored, so the store starts with only what this test opens.
        options.restoresLastSession = false;
        // Replaces the harness's store before any view is built, so the area and the test work on
        // the same one.
        h.store = std::make_shared<StudioStore>(std::move(options));
    }
    StudioProject photo;
    photo.name = "사진";
    photo.workspace = Workspace::image;
    photo.canvasWidth = 400;
    photo.canvasHeight = 200;
    MediaAsset asset;
    asset.kind = MediaKind::image;
    asset.name = Text("photo.jpg");
    asset.path = (h.app.folders().home / "photo.jpg").string();
    asset.width = 400;
    asset.height = 200;
    ImageLayer layer;
    layer.name = "사진";
    layer.assetID = asset.id;
    photo.assets = {asset};
    photo.layers = {layer};
    const std::filesystem::path document = h.app.folders().home / "사진.kavri";
    ProjectDocument::write(photo, document.string());
    const std::filesystem::path other = h.app.folders().home / "다른 사진.kavri";
    StudioProject another = photo;
    // With a fresh id this is another project. A copied id would make it the same project under a
    // second path, close to the first case below.
    another.id = Uuid::random();
    ProjectDocument::write(another, other.string());

    ASSERT_TRUE(h.store->openProject(document, false));
    h.queue->runUntilIdle();
    StudioEditorAreaView area(h.store);
    area.resize(900, 600);
    area.show();
    QApplication::processEvents();
    auto* canvas = dynamic_cast<PhotoPreviewCanvasView*>(area.monitorView());
    ASSERT_NE(canvas, nullptr);
    // "축소" is offered only above the fitted zoom.
    auto zoomedIn = [&] {
        // Builds a new menu for each question, because the entry's enabled state belongs to the
        // zoom at the moment the menu is made. A missing entry is reported as a failure, since a
        // bare false would read as "fitted" in the last check.
        std::unique_ptr<QMenu> menu(canvas->canvasImage()->makeContextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("축소")) return action->isEnabled();
        ADD_FAILURE() << "no 축소 entry";
        return false;
    };
    auto zoomIn = [&] {
        std::unique_ptr<QMenu> menu(canvas->canvasImage()->makeContextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("확대")) action->trigger();
    };

    // start tells whether the new session came about, so a refused opening is not taken for a zoom
    // that was kept.
    struct Case {
        const char* why;
        std::function<bool()> start;
    };
    const Case cases[] = {
        {"the same document opened again", [&] { return h.store->openProject(document, false); }},
        {"another document", [&] { return h.store->openProject(other, false); }},
        {"a new project", [&] {
             // The result arrives through a callback, yet it is read as soon as newProject
             // returns. The case therefore counts on the callback running within the call.
             bool started = false;
             h.store->newProject("새 사진", Workspace::image, [&](bool done) { started = done; });
             return started;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each round switches the band on and zooms in again, because the round before ended with
        // both reset. The two ASSERTs below make sure of it; otherwise the final checks could pass
        // with nothing to undo.
        h.store->selectFrequencyPreviewMode(FrequencyPreviewMode::texture);
        zoomIn();
        QApplication::processEvents();
        ASSERT_TRUE(zoomedIn());
        ASSERT_TRUE(canvas->frequencyBar()->isVisible()) << "the texture band is on show";
        // Kept as a copy to compare with later: even the same document opened again has to get
        // another session id.
        const Uuid session = h.store->session;

        ASSERT_TRUE(c.start());
        h.queue->runUntilIdle();
        QApplication::processEvents();
        ASSERT_NE(h.store->session, session);
        // A newly built canvas would start without the old zoom anyway. Only the same canvas shows
        // that the new session does the resetting, and canvas is used again right below.
        ASSERT_EQ(area.monitorView(), canvas) << "the same canvas goes on showing";
        EXPECT_EQ(*h.store->frequencyPreviewMode, FrequencyPreviewMode::composite);
        EXPECT_FALSE(canvas->frequencyBar()->isVisible());
        EXPECT_FALSE(zoomedIn()) << "the photo is fitted again";
    }
}

// Stores where the timeline tools stand, as the palette's menu does.
void placeTools(StudioStore& store, const char* position) {
    // The position is written before the revision goes up, so that a view reacting to the revision
    // already reads the new value.
    store.userDefaults().set(TimelineToolPaletteView::kPositionKey, std::string(position));
    store.timelineSettingsRevision = *store.timelineSettingsRevision + 1;
    QApplication::processEvents();
}

TEST(StudioEditorAreaView, TheTimelineToolsStandWhereTheUserPutThemAndComeBackFromBesideTheMonitor) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    StudioEditorAreaView area(h.store);
    area.resize(900, 600);
    area.show();
    TimelinePanel timeline(h.store);
    timeline.resize(900, 300);
    timeline.show();
    // besideMonitor and inTimeline are separate flags because both can be true: a floating
    // timeline keeps its own palette while another stands beside the monitor.
    struct Case {
        Workspace workspace;
        TimelinePlacement placement;
        const char* position;
        bool besideMonitor;
        bool inTimeline;
        const char* why;
    };
    using W = Workspace;
    using P = TimelinePlacement;
    const char* left = TimelineToolPaletteView::kTimelineLeft;
    const char* right = TimelineToolPaletteView::kMonitorRight;
    const char* row = TimelineToolPaletteView::kTimelineRow;
    for (const Case& c : {Case{W::video, P::bottom, left, false, true, "left of the tracks, the default"},
                          Case{W::video, P::bottom, right, true, false, "beside the program monitor"},
                          Case{W::motion, P::right, right, true, false, "in the motion workspace too"},
                          Case{W::video, P::floating, right, true, true, "a floating timeline keeps its own as well"},
                          Case{W::audio, P::bottom, right, false, true, "the audio workspace has no monitor to stand by"},
                          Case{W::video, P::bottom, row, false, true, "a row under the timeline's header"}}) {
        SCOPED_TRACE(c.why);
        openEditor(*h.store, c.workspace);
        h.store->timelinePlacement = c.placement;
        placeTools(*h.store, c.position);
        // ASSERT and not EXPECT, because the checks after the continue use the column without
        // testing it for null.
        ASSERT_EQ(area.timelineToolColumn() != nullptr, c.besideMonitor);
        EXPECT_EQ(timeline.toolPalette() != nullptr, c.inTimeline);
        // The remaining checks measure the column, which exists only in the rows that put the
        // tools beside the monitor.
        if (!c.besideMonitor) continue;
        EXPECT_EQ(area.photoToolColumn(), nullptr);
        // A 40 wide column in a 900 wide area covers 860 to 899, so the monitor has to end at 859.
        EXPECT_EQ(area.toolColumn()->width(), 40);
        EXPECT_EQ(area.toolColumn()->geometry().right(), 899);
        EXPECT_EQ(area.monitorView()->geometry().right() + 1, area.toolColumn()->geometry().left());
        EXPECT_TRUE(area.timelineToolColumn()->button(TimelineTool::selection)->isVisible());
        StudioEditorAreaView reopened(h.store);  // the place is kept for the next window
        EXPECT_NE(reopened.timelineToolColumn(), nullptr);
    }

    // From beside the monitor, the palette's own menu takes the tools back to the timeline.
    openEditor(*h.store, Workspace::video);
    h.store->timelinePlacement = TimelinePlacement::bottom;
    placeTools(*h.store, right);
    ASSERT_NE(area.timelineToolColumn(), nullptr);
    QMenu* menu = area.timelineToolColumn()->positionButton()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(texts(menu), (QStringList{"타임라인 왼쪽", "모니터 오른쪽", "타임라인 위"}));
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    // This removes the palette that the menu belongs to, so neither the menu nor its actions are
    // used after it.
    menu->actions()[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(area.timelineToolColumn(), nullptr);
    EXPECT_EQ(area.monitorView()->width(), 900);
    EXPECT_NE(timeline.toolPalette(), nullptr);
    EXPECT_EQ(TimelineToolPaletteView::position(h.store->userDefaults()), left);
}

TEST(StudioEditorAreaView, TheScopesShowUnderTheMonitorWithTheStoreSnapshotAndError) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    StudioEditorAreaView area(h.store);
    area.resize(900, 700);
    area.show();
    EXPECT_EQ(area.scopesPanel(), nullptr);
    // Without scopes there is no divider either, and the monitor has the full height.
    EXPECT_EQ(area.monitorView()->height(), 700);

    h.store->scopesVisible = true;
    h.queue->runUntilIdle();
    ASSERT_NE(area.scopesPanel(), nullptr);
    EXPECT_TRUE(area.scopesPanel()->isVisible());
    EXPECT_LT(area.monitorView()->geometry().bottom(), area.scopesArea()->geometry().top());
    // The bottom of a 700 high area is row 699, so the scopes reach down to the very edge.
    EXPECT_EQ(area.scopesArea()->geometry().bottom(), 699);
    EXPECT_GE(area.scopesArea()->height(), 220);

    // Four floats make up the single pixel of a 1 by 1 picture: three at 0.5 and a fourth at 1.
    std::vector<float> samples{0.5f, 0.5f, 0.5f, 1};
    h.store->scopeSnapshot = std::make_shared<const VideoScopeSnapshot>(VideoScopesEngine::analyze(samples, 1, 1, ScopeSignal::rec709));
    // Read straight after the assignment, without running the queue: the panel takes up a new
    // snapshot at once.
    EXPECT_EQ(area.scopesPanel()->snapshot(), *h.store->scopeSnapshot);
    h.store->scopeError = std::string("스코프로 분석할 프레임이 없습니다.");
    const QList<QLabel*> labels = area.scopesArea()->findChildren<QLabel*>();
    // Visibility is part of the match, since a hidden label with the right text would tell the
    // user nothing.
    EXPECT_TRUE(std::ranges::any_of(labels, [](QLabel* l) { return l->isVisible() && l->text() == QStringLiteral("스코프로 분석할 프레임이 없습니다."); }));

    // The panel's close switches the store's scopes off, and the window takes the panel away.
    area.scopesPanel()->closeButton()->click();
    EXPECT_FALSE(*h.store->scopesVisible);
    // No queue run stands in between here, so the panel must be gone when click() returns.
    EXPECT_EQ(area.scopesPanel(), nullptr);
    EXPECT_EQ(area.monitorView()->height(), 700);
}

TEST(StudioEditorAreaView, TheDividerBetweenMonitorAndScopesSetsTheScopesHeightWithinItsRange) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    // Holds the height the user asked for, shared with the area. The test reads it to tell the
    // wish from the height in use, which can be smaller.
    auto asked = std::make_shared<double>(220);
    StudioEditorAreaView area(h.store, nullptr, asked);
    area.resize(900, 1000);
    area.show();
    h.store->scopesVisible = true;
    h.queue->runUntilIdle();
    NativePanelDivider* divider = area.scopesDivider();
    ASSERT_NE(divider, nullptr);
    EXPECT_TRUE(divider->isVisible());
    EXPECT_EQ(divider->accessibleName(), QStringLiteral("스코프 높이 조절"));
    EXPECT_EQ(divider->configuration().axis, NativePanelDivider::Axis::height);
    // Checks that the three parts are stacked without gaps. With a monitor of 772 the divider
    // covers 772 to 779, and the scopes start at 780 and fill the remaining 220 of 1000. The
    // divider's value is the scopes height, not its own position.
    auto expectSplit = [&](int monitor, int scopes, const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(area.monitorView()->height(), monitor);
        EXPECT_EQ(divider->geometry(), QRect(0, monitor, 900, 8));
        EXPECT_EQ(area.scopesArea()->geometry(), QRect(0, monitor + 8, 900, scopes));
        EXPECT_DOUBLE_EQ(divider->value(), scopes);
    };
    expectSplit(772, 220, "as the window opens");
    EXPECT_DOUBLE_EQ(divider->configuration().lower, 220);
    EXPECT_DOUBLE_EQ(divider->configuration().upper, 320);

    // Up makes the scopes taller; the divider stops at its bounds, and the area asks no more.
    const QPointF origin = divider->mapToGlobal(QPointF(450, 4));
    auto pointer = [&](QEvent::Type type, double up, Qt::MouseButton button, Qt::MouseButtons held) {
        // The divider moves under the pointer during the drag, so positions count from a global
        // origin taken before it, and the local one is worked out anew for each event. Global y
        // shrinks going up, hence the minus.
        const QPointF global = origin - QPointF(0, up);
        QMouseEvent event(type, divider->mapFromGlobal(global), global, button, held, {});
        QApplication::sendEvent(divider, &event);
    };
    pointer(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    pointer(QEvent::MouseMove, 60, Qt::NoButton, Qt::LeftButton);
    expectSplit(712, 280, "dragged 60 up");
    // 220 + 500 would be 720, far over the upper bound, so the scopes stop at 320 and the monitor
    // keeps 1000 - 8 - 320 = 672. The height asked for is stored as 320 too, not as 720.
    pointer(QEvent::MouseMove, 500, Qt::NoButton, Qt::LeftButton);
    pointer(QEvent::MouseButtonRelease, 500, Qt::LeftButton, Qt::NoButton);
    expectSplit(672, 320, "dragged past the top bound");
    EXPECT_DOUBLE_EQ(*asked, 320);

    QTest::mouseDClick(divider, Qt::LeftButton, {}, QPoint(450, 4));
    expectSplit(772, 220, "a double click restores 220");
    divider->setFocus();
    QTest::keyClick(divider, Qt::Key_End);
    expectSplit(672, 320, "End jumps to the top bound");
    // Down moves the divider down and so shrinks the scopes: 320 - 5 = 315, and the monitor grows
    // to 677.
    QTest::keyClick(divider, Qt::Key_Down, Qt::ShiftModifier);
    expectSplit(677, 315, "Shift-down takes 5");

    // A smaller area narrows the range; the height asked for is clamped, not forgotten.
    area.resize(900, 600);
    // 600 - 8 leaves 592, and the monitor's minimum of 220 would allow scopes of 372, so the fixed
    // maximum of 320 still decides. At 500 it is 492 - 220 = 272, and now the monitor's minimum
    // sets the bound.
    EXPECT_DOUBLE_EQ(divider->configuration().upper, 320);
    area.resize(900, 500);
    EXPECT_DOUBLE_EQ(divider->configuration().upper, 272);
    EXPECT_DOUBLE_EQ(divider->value(), 272);
    // The clamped 272 must not be written back as the wish, or growing the area again could not
    // bring 315 back.
    EXPECT_DOUBLE_EQ(*asked, 315);
    area.resize(900, 1000);
    EXPECT_DOUBLE_EQ(divider->value(), 315);

    // Hiding the scopes takes the divider away; the height asked for stays for the next time.
    h.store->scopesVisible = false;
    h.queue->runUntilIdle();
    EXPECT_EQ(area.scopesDivider(), nullptr);
    // The divider's 8 goes back to the monitor along with the scopes' height.
    EXPECT_EQ(area.monitorView()->height(), 1000);
    h.store->scopesVisible = true;
    h.queue->runUntilIdle();
    // Asked of the area again, because the earlier divider went away with the hidden scopes.
    ASSERT_NE(area.scopesDivider(), nullptr);
    EXPECT_DOUBLE_EQ(area.scopesDivider()->value(), 315);
}

TEST(StudioEditorAreaView, ScopesBelowTheirMinimumKeepTheirHeightAndScroll) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    StudioEditorAreaView area(h.store);
    area.resize(900, 300);
    area.show();
    h.store->scopesVisible = true;
    h.queue->runUntilIdle();
    // 292 points for both: monitor and scopes shrink in proportion, 146 each.
    EXPECT_EQ(area.monitorView()->height(), 146);
    EXPECT_EQ(area.scopesArea()->height(), 146);
    EXPECT_EQ(area.scopesPanel()->height(), 220) << "the scopes keep their height inside the scroll view";
    auto* scroll = area.scopesArea()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The scroll range is the content's height less what is visible: 220 - 146 = 74.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 220 - 146);

    area.resize(900, 1000);
    // At 1000 both minimums fit again, so the scopes area is as tall as its content.
    EXPECT_EQ(area.scopesArea()->height(), 220);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll";
}

TEST(StudioEditorAreaView, TheScopesHeightAskedForOutlivesTheEditorArea) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    // Switched on before the area exists, so the scopes are there once it is built and shown, and
    // scopesDivider() can be used without running the queue.
    h.store->scopesVisible = true;
    auto asked = std::make_shared<double>(220);
    {
        // The block destroys this area before the next one is built, so the height can be handed
        // on only through asked.
        StudioEditorAreaView area(h.store, nullptr, asked);
        area.resize(900, 1000);
        area.show();
        // 300 lies between the bounds of 220 and 320 that apply at this height, so it is taken as
        // it is and not clamped.
        area.scopesDivider()->applyValue(300);
    }
    StudioEditorAreaView again(h.store, nullptr, asked);
    again.resize(900, 1000);
    again.show();
    EXPECT_EQ(again.scopesArea()->height(), 300);
}

TEST(StudioEditorAreaView, TheAudioWorkspaceShowsItsOverviewInPlaceOfThePicture) {
    ViewHarness h;
    openEditor(*h.store, Workspace::audio);
    StudioEditorAreaView area(h.store);
    area.resize(900, 600);
    area.show();
    EXPECT_NE(dynamic_cast<AudioWorkspaceOverview*>(area.monitorView()), nullptr);
    openEditor(*h.store, Workspace::video);
    // The same area swaps its view when the workspace changes, so monitorView() is asked again
    // once the queue has run.
    h.queue->runUntilIdle();
    EXPECT_NE(dynamic_cast<VideoProgramMonitorView*>(area.monitorView()), nullptr);
}

}  // namespace
}  // namespace kavri::test
