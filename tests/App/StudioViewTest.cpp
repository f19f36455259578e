/*
 * Checks the whole content of a studio window by changing the store and reading which parts exist,
 * which are visible and where they stand. Some parts, such as the home screen, the editor area and
 * the alert, exist only in certain states, and their accessors return null otherwise. Much of the
 * rebuilding and layout is deferred, so tests process Qt's events, and where needed run the
 * harness's main queue first, before they read sizes or fetch a part again. Side effects such as
 * pauses and imports are counted by the harness's fakes.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include "App/StudioEditorAreaView.hpp"
#include "App/StudioHomeView.hpp"
#include "App/StudioStatusBarView.hpp"
#include "App/StudioTitleBarView.hpp"
#include "App/StudioToolsRowView.hpp"
#include "App/StudioView.hpp"
#include "Views/Carousel/CarouselEditorView.hpp"
#include <QToolButton>
#include "Views/Media/MediaSidebarView.hpp"
#include "Views/ImageEngine/PhotoHistogramPanel.hpp"
#include "Views/ImageEngine/PhotoWorkspacePanel.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Views/Effects/EffectClipStripView.hpp"
#include "Views/Effects/EffectWorkspaceView.hpp"
#include "Views/Timeline/TimelinePanel.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"
#include "App/VideoProgramMonitorView.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "WidgetHarness.hpp"
#include "support/ModelFixtures.hpp"

namespace kavri::test {
namespace {

TEST(StudioView, TheEffectWorkspaceWrapsTheMonitorInTheShotEditor) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    // Switching the workspace also leaves the home screen, so the editor's parts exist once the
    // events have run.
    h.store->switchWorkspace(Workspace::motion);
    QApplication::processEvents();
    ASSERT_NE(view.effectWorkspace(), nullptr);
    EXPECT_TRUE(view.effectWorkspace()->showsEffectPage());
    EXPECT_TRUE(view.effectWorkspace()->header()->isVisible());
    EXPECT_TRUE(view.effectWorkspace()->clipStrip()->isVisible());
    // The monitor area is the same one the other workspaces use, placed inside the shot editor and
    // not shown a second time.
    EXPECT_TRUE(view.effectWorkspace()->isAncestorOf(view.editorArea())) << "the monitor area is its content";
    EXPECT_FALSE(view.timelineWorkspace()->panel()->isVisible()) << "the page \"시작·끝\" hides the timeline";

    h.store->switchWorkspace(Workspace::video);
    QApplication::processEvents();
    // The effect workspace still exists here and only stops showing its page, so the pointer stays
    // usable.
    EXPECT_FALSE(view.effectWorkspace()->showsEffectPage());
    EXPECT_TRUE(view.timelineWorkspace()->panel()->isVisible());
}

TEST(StudioView, ShowsTheHomeScreenOrTheEditorBetweenTheTitleAndStatusBars) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    ASSERT_NE(view.homeView(), nullptr);
    EXPECT_EQ(view.toolsRow(), nullptr);
    EXPECT_EQ(view.editorArea(), nullptr);
    EXPECT_EQ(view.titleBar()->height(), 44);
    EXPECT_EQ(view.statusBar()->height(), 24);
    EXPECT_EQ(view.titleBar()->y(), 0);
    // QRect::bottom() is the last row inside the rectangle, so for a view 930 high it must be 929,
    // not 930.
    EXPECT_EQ(view.statusBar()->geometry().bottom(), view.height() - 1);

    h.store->switchWorkspace(Workspace::audio);
    QApplication::processEvents();
    // Home screen and editor replace each other: one accessor turns null as the other gets a
    // value.
    EXPECT_EQ(view.homeView(), nullptr);
    ASSERT_NE(view.toolsRow(), nullptr);
    ASSERT_NE(view.editorArea(), nullptr);
    EXPECT_EQ(view.documentTabs(), nullptr);  // no documents: no tabs
    EXPECT_EQ(view.toolsRow()->height(), 40);
    ASSERT_NE(view.timelineWorkspace(), nullptr);
    // Of the 930 rows, the title bar takes 44, the status bar 24 and the tools row 40, which
    // leaves at most 822 for this area.
    EXPECT_GT(view.timelineWorkspace()->height(), 600);
    // The timeline takes its stored height below the monitor, which keeps its minimum room.
    EXPECT_GE(view.editorArea()->height(), 220);
    EXPECT_TRUE(view.timelineWorkspace()->panel()->isVisible());
    EXPECT_EQ(view.editorArea()->title(), QStringLiteral("프로그램 모니터"));
    EXPECT_EQ(view.editorArea()->caption(), QStringLiteral("00:00:00:00   ·   1920 × 1080 · 30 fps"));

    // The workspace selector leads back to the home screen, and the view follows once the events
    // are processed.
    view.toolsRow()->workspaceSelector()->click();
    QApplication::processEvents();
    EXPECT_TRUE(*h.store->showingHome);
    EXPECT_EQ(h.timeline->pauses, 2);  // the switch paused, and so did going home
    EXPECT_NE(view.homeView(), nullptr);
}

// At 1440 × 930 with the scopes open, the program monitor keeps a picture of its minimum height
// above them: the timeline gives way, and both dividers still have room to move.
TEST(StudioView, WithTheScopesOpenTheMonitorKeepsItsMinimumPictureAboveABottomTimeline) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    h.store->project = makeOneClipProject();
    h.store->showingHome = false;
    h.store->timelinePlacement = TimelinePlacement::bottom;
    // The height the user asked for. It fits while the scopes are closed, but not once they open,
    // which is what the test needs.
    h.store->timelineBottomHeight = 340;
    QApplication::processEvents();
    ASSERT_NE(view.editorArea(), nullptr);
    // The editor area can hold different monitors; the cast gives null if the one shown is not the
    // video program monitor.
    auto* monitor = dynamic_cast<VideoProgramMonitorView*>(view.editorArea()->monitorView());
    ASSERT_NE(monitor, nullptr);
    // One pixel less than the minimum of 220 is accepted, so a height of 219 still passes.
    EXPECT_GE(monitor->pictureRect().height, 220 - 1) << "without the scopes";

    h.store->scopesVisible = true;
    // The store's change is worked through on the main queue first, and the layout it asks for
    // then runs from Qt's events. Sizes read before both would be the old ones.
    h.queue->runUntilIdle();
    QApplication::processEvents();
    ASSERT_NE(view.editorArea()->scopesDivider(), nullptr);
    EXPECT_GE(monitor->pictureRect().height, 220 - 1);
    EXPECT_GE(view.editorArea()->scopesArea()->height(), 220);
    // A divider's lower and upper values are the limits between which it can be dragged. If the
    // two met, the divider would be shown but could not move.
    const NativePanelDivider::Configuration& timeline = view.timelineWorkspace()->divider()->configuration();
    const NativePanelDivider::Configuration& scopes = view.editorArea()->scopesDivider()->configuration();
    EXPECT_DOUBLE_EQ(timeline.lower, 180);
    // With a lower limit of 180, a span of 60 means the timeline may reach at least 240.
    EXPECT_GE(timeline.upper - timeline.lower, 60) << "the timeline can still grow and shrink";
    EXPECT_GE(scopes.upper - scopes.lower, 60) << "the scopes can take from the monitor's room";
    // Only the height on screen shrinks. If the reduced height were stored, the timeline could not
    // return to 340 below.
    EXPECT_DOUBLE_EQ(*h.store->timelineBottomHeight, 340) << "the height asked for is kept for a taller window";

    // Closing the scopes gives the timeline its stored height back.
    h.store->scopesVisible = false;
    h.queue->runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(view.timelineWorkspace()->panel()->height(), 340);
}

TEST(StudioView, TheInspectorStandsRightOfTheMonitorWhileTheAdjustmentsPanelIsShown) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    h.store->switchWorkspace(Workspace::image);
    h.store->focusCreativePanel(CreativePanelKind::adjustments);
    QApplication::processEvents();
    ASSERT_NE(view.inspector(), nullptr);
    EXPECT_TRUE(view.inspector()->isVisible());
    // The panel keeps its fixed width of 330 in a window 1440 wide.
    EXPECT_EQ(view.inspector()->width(), 330);
    // In the right panel dock, under its header.
    EXPECT_GT(view.inspector()->mapTo(&view, QPoint()).x(),
              view.editorArea()->mapTo(&view, QPoint(view.editorArea()->width(), 0)).x());
    // Changing the category is enough to hide the inspector; its own visibility setting is not
    // touched here.
    h.store->navigationCategory = EditorNavigationCategory::media;
    QApplication::processEvents();
    EXPECT_FALSE(view.inspector()->isVisible()) << "the media category shows the library instead";
    // Brings the adjustments panel back first, so that only setInspectorVisible(false) can be the
    // reason the inspector is hidden afterwards.
    h.store->focusCreativePanel(CreativePanelKind::adjustments);
    h.store->setInspectorVisible(false);
    QApplication::processEvents();
    EXPECT_FALSE(view.inspector()->isVisible());
}

TEST(StudioView, ThePhotoPanelsStandBesideTheMonitorInThePhotoWorkspaces) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    struct Case {
        Workspace workspace;
        bool histogram, panels;
        const char* why;
    };
    // The image workspace appears with and without the histogram, so the layout decides there. The
    // video case asks for the histogram and still expects no panels, so there the workspace
    // decides.
    for (const Case& c : {Case{Workspace::image, false, false, "the liquify controls live in the inspector"},
                          Case{Workspace::raw, false, false, "nothing to show in the raw workspace"},
                          Case{Workspace::image, true, true, "the histogram where the layout shows it"},
                          Case{Workspace::video, true, false, "never in a timeline workspace"}}) {
        SCOPED_TRACE(c.why);
        h.store->switchWorkspace(c.workspace);  // applies the workspace's own panel layout
        h.store->focusedPanels = false;         // every panel of the layout shows, not only the focused one
        // The layout is copied, changed and assigned back as a whole, so the store sees one
        // change. This must follow the switch, which would replace the layout again.
        CreativePanelLayout layout = *h.store->creativePanelLayout;
        if (c.histogram) layout.show(CreativePanelKind::histogram, TimelinePlacement::right);
        else layout.panels[CreativePanelKind::histogram].visible = false;
        h.store->creativePanelLayout = layout;
        QApplication::processEvents();
        // The panels exist in all four cases and are only hidden, so the pointer is checked once
        // and visibility separately.
        ASSERT_NE(view.photoPanels(), nullptr);
        EXPECT_EQ(view.photoPanels()->isVisible(), c.panels);
        // QRect::right() is the last column inside the monitor area, so a left edge at right() + 2
        // leaves exactly one column free between them.
        if (c.panels) {
            EXPECT_EQ(view.photoPanels()->histogramPanel()->isVisible(), c.histogram);
            // The monitor ends a hairline before the panels.
            EXPECT_EQ(view.photoPanels()->geometry().left(), view.editorArea()->geometry().right() + 2);
        }
    }
}

TEST(StudioView, WorkspaceTabsFollowTheProjectAndSwitchEvenToTheCurrentOne) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    h.store->switchWorkspace(Workspace::audio);
    QApplication::processEvents();
    const auto& tabs = view.toolsRow()->tabs();
    ASSERT_EQ(tabs.size(), 5u);
    QStringList helps;
    for (WorkspaceTabButton* tab : tabs) helps << tab->toolTip();
    EXPECT_EQ(helps, (QStringList{"01 · Edit", "02 · Effect", "03 · 이미지 편집", "04 · 색보정", "05 · 오디오"}));
    // Exactly the tab of the current workspace is selected; the loop also checks that the other
    // four are not.
    for (WorkspaceTabButton* tab : tabs) EXPECT_EQ(tab->isSelected(), tab->workspace() == Workspace::audio);
    EXPECT_EQ(tabs[4]->font().weight(), QFont::DemiBold);

    // Index 3 is the fourth tab, the one for the raw workspace; index 4 is audio, selected until
    // now.
    tabs[3]->click();
    EXPECT_EQ(h.store->project->workspace, Workspace::raw);
    EXPECT_TRUE(tabs[3]->isSelected());
    EXPECT_FALSE(tabs[4]->isSelected());
    // Outside the timeline workspaces the area is titled as a canvas, not as the program monitor.
    EXPECT_EQ(view.editorArea()->title(), QStringLiteral("캔버스"));
    // The number of pauses serves as a probe: a switch pauses the timeline, so one more pause
    // shows that the click was not ignored.
    int pauses = h.timeline->pauses;
    tabs[3]->click();
    EXPECT_EQ(h.timeline->pauses, pauses + 1);  // the same workspace still goes through the switch

    // The menu has no parent, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(view.toolsRow()->makeTabMenu(Workspace::image, nullptr));
    EXPECT_TRUE(menu->isEmpty());  // no documents: no new windows
}

TEST(StudioView, OneAlertShowsTheStoresErrorAndClosingItClearsTheError) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.show();
    // The message contains tags on purpose, to show that they are displayed as characters and not
    // rendered.
    h.store->error = std::string("<b>파일</b>을 열 수 없습니다.");
    QMessageBox* alert = view.alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("작업을 확인해 주세요"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("<b>파일</b>을 열 수 없습니다."));
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);

    h.store->error = std::string("두 번째");
    // A second error while the alert is open changes its text in the same box, so alerts do not
    // pile up.
    EXPECT_EQ(view.alert(), alert);
    EXPECT_EQ(alert->informativeText(), QStringLiteral("두 번째"));
    // Closing works backwards into the store: Escape clears the error, and with no error left the
    // view has no alert.
    QTest::keyClick(alert, Qt::Key_Escape);
    // The property holds an optional, so the star reads that optional and not the message inside
    // it.
    EXPECT_EQ(*h.store->error, std::nullopt);
    EXPECT_EQ(view.alert(), nullptr);

    h.store->error = std::string("세 번째");
    ASSERT_NE(view.alert(), nullptr);
    alert = view.alert();
    h.store->error = std::nullopt;  // cleared elsewhere
    // The old pointer is still read after the error was cleared, so the box may be hidden during
    // that assignment but must not be deleted in it.
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(view.alert(), nullptr);
}

TEST(StudioView, DroppedFilesGoToTheMediaImportAfterTheDropUnlessTheStoreIsBusy) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    // The middle address is not a local file and must be left out, while the two local ones keep
    // their order.
    QList<QUrl> urls{QUrl::fromLocalFile("/media/a.mov"), QUrl(QStringLiteral("https://example.com/b.mov")),
                     QUrl::fromLocalFile("/media/c.wav")};
    h.store->isBusy = true;
    // The return value tells whether the drop was accepted. A refused one leaves a message in the
    // store's error.
    EXPECT_FALSE(view.handleFileDrop(urls));
    EXPECT_EQ(*h.store->error, std::optional<std::string>("현재 가져오기 또는 내보내기가 끝난 뒤 파일을 추가해 주세요."));
    // Runs the queue even after a refusal, to show that the import was dropped and not merely
    // postponed.
    h.queue->runUntilIdle();
    EXPECT_TRUE(h.neighbours->imports.empty());

    h.store->error = std::nullopt;
    h.store->isBusy = false;
    // The drop is answered at once and the import waits on the main queue, so the source of the
    // drag is not held up by it.
    EXPECT_TRUE(view.handleFileDrop(urls));
    EXPECT_TRUE(h.neighbours->imports.empty());  // answered before anything is imported
    h.queue->runUntilIdle();
    ASSERT_EQ(h.neighbours->imports.size(), 1u);
    EXPECT_EQ(h.neighbours->imports.front(), (std::vector<std::filesystem::path>{"/media/a.mov", "/media/c.wav"}));
}

}  // namespace
}  // namespace kavri::test

namespace kavri::test {
namespace {

TEST(StudioView, TheCardNewsButtonGivesTheProjectACarouselOnceAndOpensItsEditor) {
    ViewHarness h;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    h.store->switchWorkspace(Workspace::image);
    QApplication::processEvents();
    ASSERT_NE(view.toolsRow(), nullptr);
    // Fetches the button anew each time, so the test does not keep a pointer to a tools row that
    // may have been replaced.
    auto cardNews = [&view] { return view.toolsRow()->cardNewsButton(); };

    h.store->isBusy = true;
    EXPECT_FALSE(cardNews()->isEnabled());
    // Calls the view directly, because a disabled button would not pass a click on. This shows
    // that the opening itself checks for a busy store and creates nothing.
    view.openCarouselEditor();
    EXPECT_EQ(view.carouselEditor(), nullptr) << "a busy store opens nothing";
    EXPECT_FALSE(h.store->project->carousel.has_value());
    h.store->isBusy = false;

    // The first click does two things: it gives the project a carousel with one page, then opens
    // the editor on it.
    cardNews()->click();
    ASSERT_TRUE(h.store->project->carousel.has_value());
    EXPECT_EQ(h.store->project->carousel->pages.size(), 1u);
    ASSERT_NE(view.carouselEditor(), nullptr);
    EXPECT_TRUE(view.carouselEditor()->isVisible());
    EXPECT_TRUE(*view.showingCarousel);
    // The editor is tied to the store's session at the moment it opens.
    EXPECT_EQ(view.carouselEditor()->sessionID(), h.store->session);

    view.carouselEditor()->closeButton()->click();
    // The editor is let go from the event loop, not within the click on its own button, so its
    // accessor is read after the events ran.
    QApplication::processEvents();
    EXPECT_EQ(view.carouselEditor(), nullptr);
    EXPECT_FALSE(*view.showingCarousel);

    // A copy by value, so a later change to the project's carousel would show up in the
    // comparison.
    const CarouselDocument made = *h.store->project->carousel;
    cardNews()->click();
    EXPECT_EQ(*h.store->project->carousel, made) << "a second click only opens the editor";
    ASSERT_NE(view.carouselEditor(), nullptr);
    // Closes through the dialog's own rejection this time, the path the Escape key takes in a
    // QDialog.
    view.carouselEditor()->reject();
    QApplication::processEvents();

    // A single undo removes the carousel although the editor was opened twice, so opening an
    // existing one adds no step.
    h.store->applyUndoRedo(false);
    EXPECT_FALSE(h.store->project->carousel.has_value()) << "the creation was one undo step";
}

}  // namespace
}  // namespace kavri::test
