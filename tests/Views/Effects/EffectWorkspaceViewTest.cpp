/*
 * Tests the effect workspace of a motion project: its pages, the shot header, the shot's transport
 * and the way selection follows the playhead. WorkspaceHarness opens the view over three shots
 * that lie end to end, and the tests change either the store or the widgets and check that the
 * other side follows. Layout results are read after processEvents(), while store results are
 * mostly read at once. Several tests depend on the page shown, since the timeline page leaves an
 * empty selection alone and the other pages pick the shot under the playhead.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <limits>

#include "Platform/Interface/ContinuousSlider.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioButtons.hpp"
#include "Store/EditorTransport.hpp"
#include "Views/Effects/EffectClipStripView.hpp"
#include "Views/Effects/EffectWorkspaceView.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Views/Motion/MotionQuickPanel.hpp"
#include "Views/Timeline/TimelinePanel.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"

namespace kavri::test {
namespace {

// Three shots A (0–4), B (4–9) and C (9–12) on V1 of a motion project at 25 fps.
StudioProject threeShots() {
    StudioProject p;
    p.workspace = Workspace::motion;
    p.frameRate = 25;
    MediaAsset movie = assetOf(MediaKind::video, "a.mov");
    p.assets = {movie};
    // Sums the lengths so that each shot starts where the one before it ends: 0, 4 and 9, with the
    // last ending at 12.
    double start = 0;
    for (auto [name, length] : {std::pair{"A", 4.0}, std::pair{"B", 5.0}, std::pair{"C", 3.0}}) {
        TimelineClip clip;
        clip.assetID = movie.id;
        clip.name = Text(name);
        clip.start = start;
        clip.duration = length;
        p.clips.push_back(clip);
        start += length;
    }
    return p;
}

struct WorkspaceHarness : PanelHarness {
    QWidget* content = nullptr;
    explicit WorkspaceHarness(StudioProject project = threeShots()) {
        open(std::move(project), "색상", [this](std::shared_ptr<StudioStore> s) {
            // The content widget is created inside the factory, just before the view that receives
            // it, and kept in a member so that tests can reach it.
            content = new QWidget;
            return new EffectWorkspaceView(s, content);
        });
        panel->resize(1100, 900);
        QApplication::processEvents();
    }
    EffectWorkspaceView& view() const { return *static_cast<EffectWorkspaceView*>(panel.get()); }
    const Uuid& clip(std::size_t i) const { return store->project->clips[i].id; }
};

TEST(EffectWorkspaceView, EditorHeightKeepsRoomForTheMonitorAndAtLeast180WhereItCan) {
    struct Case { double offered, requested, largest, smallest, shown; };
    // The request is held between smallest and largest. Offered 1000, a request of 320 fits into
    // 180 to 752 and stays, while -180 is raised to 180. Offered 300, the largest is 142, below
    // the usual 180, so smallest drops to 142 too and requests of 320 and 10 both give 142.
    // Offered 5, nothing is left and all three are 0.
    for (const Case& c : {Case{600, 320, 352, 180, 320}, Case{300, 320, 142, 142, 142}, Case{300, 10, 142, 142, 142},
                          Case{1000, 320, 752, 180, 320}, Case{1000, -180, 752, 180, 180}, Case{5, 320, 0, 0, 0}}) {
        SCOPED_TRACE(c.offered);
        const EffectWorkspaceView::EditorHeights h = EffectWorkspaceView::editorHeights(c.offered, c.requested);
        EXPECT_DOUBLE_EQ(h.largest, c.largest);
        EXPECT_DOUBLE_EQ(h.smallest, c.smallest);
        EXPECT_DOUBLE_EQ(h.shown, c.shown);
    }
}

TEST(EffectWorkspaceView, PagesSwapTheEditorAreaForTheDockedTimelineAndKeepItsHeight) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    ASSERT_TRUE(v.showsEffectPage());
    EXPECT_EQ(v.page(), EffectWorkspaceView::kStartEndPage);
    // The pages differ in the type of their editor widget, so a dynamic_cast tells which one was
    // built: MotionQuickPanel here, a QScrollArea on the keyframe page.
    EXPECT_NE(dynamic_cast<MotionQuickPanel*>(v.pageEditor()), nullptr);
    EXPECT_TRUE(v.editorArea()->isVisible());
    EXPECT_FALSE(v.timelineWorkspace()->panel()->isVisible());
    EXPECT_EQ(v.editorArea()->height(), 320);
    ASSERT_NE(v.clipStrip(), nullptr);
    EXPECT_TRUE(v.clipStrip()->isVisible());

    // Sets the height through the divider's own entry point, without a mouse drag. 250 differs
    // from the initial 320, so the check after the page changes can tell a kept height from a
    // reset one.
    v.editorDivider()->applyValue(250);
    QApplication::processEvents();
    EXPECT_EQ(v.editorArea()->height(), 250);

    v.pagePicker()->setCurrentText(EffectWorkspaceView::kTimelinePage);
    QApplication::processEvents();
    EXPECT_EQ(v.page(), EffectWorkspaceView::kTimelinePage);
    EXPECT_FALSE(v.editorArea()->isVisible());
    EXPECT_FALSE(v.editorDivider()->isVisible());
    EXPECT_TRUE(v.timelineWorkspace()->panel()->isVisible());

    v.setPage(EffectWorkspaceView::kKeyframePage);
    QApplication::processEvents();
    EXPECT_TRUE(v.editorArea()->isVisible());
    EXPECT_EQ(v.editorArea()->height(), 250) << "the requested height stays";
    EXPECT_NE(dynamic_cast<QScrollArea*>(v.pageEditor()), nullptr);
    EXPECT_NE(v.keyframeEditorSlot(), nullptr);
    // A page name that matches none of the known ones must still give a usable editor.
    v.setPage(QStringLiteral("기타"));
    EXPECT_NE(v.keyframeEditorSlot(), nullptr) << "an unknown page is the keyframe page";
    EXPECT_FALSE(v.timelineWorkspace()->panel()->isVisible());
}

TEST(EffectWorkspaceView, HeaderPutsThePagePickerUnderTheNavigatorWhenTheRowDoesNotFit) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    EXPECT_FALSE(v.isHeaderNarrow());
    v.resize(260, 900);
    QApplication::processEvents();
    EXPECT_TRUE(v.isHeaderNarrow());
    // mapTo() brings the shot button into the header's coordinates, so that its top can be
    // compared with that of the picker.
    EXPECT_GT(v.pagePicker()->geometry().top(), v.shotMenuButton()->mapTo(v.header(), QPoint(0, 0)).y());
    // Widening again shows that the narrow layout is left as well as entered.
    v.resize(1100, 900);
    QApplication::processEvents();
    EXPECT_FALSE(v.isHeaderNarrow());
}

TEST(EffectWorkspaceView, HeaderStepsThroughTheShotsInOrder) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    // The test has selected nothing itself; the view picked shot A for the playhead's position.
    EXPECT_EQ(*h.store->selectedClip, h.clip(0)) << "the page selects the shot under the playhead";
    EXPECT_EQ(v.shotMenuButton()->text(), QStringLiteral("A"));
    EXPECT_FALSE(v.previousButton()->isEnabled());
    EXPECT_TRUE(v.nextButton()->isEnabled());
    QTest::mouseClick(v.nextButton(), Qt::LeftButton);
    EXPECT_EQ(*h.store->selectedClip, h.clip(1));
    // Stepping to a shot also moves the playhead to its start, here 4 s for B.
    EXPECT_EQ(*h.store->playheadTime, 4.0);
    QTest::mouseClick(v.nextButton(), Qt::LeftButton);
    EXPECT_EQ(v.shotMenuButton()->text(), QStringLiteral("C"));
    EXPECT_TRUE(v.previousButton()->isEnabled());
    EXPECT_FALSE(v.nextButton()->isEnabled());

    // The menu lists the shots as "V1 · name".
    v.shotMenuButton()->menu()->aboutToShow();
    // The menu is not popped up in this test, so aboutToShow was emitted by hand before its
    // actions are read.
    QStringList items;
    for (QAction* a : v.shotMenuButton()->menu()->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("V1 · A"), QStringLiteral("V1 · B"), QStringLiteral("V1 · C")}));
    // Entry 1 is B. The current shot is C, so this also covers jumping backwards.
    v.shotMenuButton()->menu()->actions()[1]->trigger();
    EXPECT_EQ(*h.store->selectedClip, h.clip(1));

    // 10 s lies in C (9 to 12) while B is selected, so the button has something to change.
    h.store->playheadTime = 10.0;
    QTest::mouseClick(v.playheadShotButton(), Qt::LeftButton);
    EXPECT_EQ(*h.store->selectedClip, h.clip(2));

    h.store->isBusy = true;
    EXPECT_FALSE(v.header()->isEnabled());
    EXPECT_FALSE(v.canStepShot(-1));
    h.store->isBusy = false;

    // With a single shot there is neither a previous nor a next one, so both step buttons are off.
    StudioProject one = threeShots();
    one.clips = {one.clips[0]};
    WorkspaceHarness single(one);
    EXPECT_FALSE(single.view().previousButton()->isEnabled());
    EXPECT_FALSE(single.view().nextButton()->isEnabled());
}

TEST(EffectWorkspaceView, TransportShowsTheShotsLocalTimeAndSeeksOnlyForItsShot) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    h.store->selectEffectShot(h.clip(1));
    h.store->playheadTime = 6.5;
    QApplication::processEvents();
    ASSERT_NE(v.shotTransport(), nullptr);
    // B starts at 4 s, so the playhead at 6.5 s is 2.50 s into its 5 s.
    EXPECT_EQ(v.timeLabel()->text(), QStringLiteral("2.50 / 5.00 s"));
    // The slider ends one frame before the shot does: 5 - 1/25 = 4.96. Position 5 would already be
    // the end of B, at timeline second 9.
    EXPECT_DOUBLE_EQ(v.shotSlider()->upper(), 5.0 - 0.04);
    // A playhead that is not a number must show as 0.00 and not reach the label.
    h.store->playheadTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(v.timeLabel()->text(), QStringLiteral("0.00 / 5.00 s"));
    h.store->playheadTime = 6.5;

    // Slider values are local to the shot: 4 + 1.25 = 5.25 on the timeline.
    v.shotSlider()->onValue(1.25);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 5.25);
    v.shotSlider()->onValue(99);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 9.0 - 0.04) << "the shot's last frame at most";
    // A slider of a stale session writes nothing.
    ContinuousSlider* slider = v.shotSlider();
    h.store->session = Uuid::random();
    // In the old session this would have moved the playhead to 4.5; it has to stay at 8.96.
    slider->onValue(0.5);
    EXPECT_DOUBLE_EQ(*h.store->playheadTime, 9.0 - 0.04);

    QTest::mouseClick(v.loopToggle(), Qt::LeftButton);
    EXPECT_TRUE(*h.store->effectLoopEnabled);
    EXPECT_TRUE(v.loopToggle()->isChecked());
    // The optional is asserted before the next line reads the clip id from it.
    ASSERT_TRUE(h.store->editorTransport().effectBoundaryRange());
    EXPECT_EQ(h.store->editorTransport().effectBoundaryRange()->clipID, h.clip(1));

    // Without a shot (nothing selected on the timeline's page, the playhead past every shot)
    // the transport goes away.
    v.setPage(EffectWorkspaceView::kTimelinePage);
    // 50 s is past the end of C at 12 s. The timeline page was chosen first because another page
    // could select a shot again.
    h.store->playheadTime = 50.0;
    h.store->selectedClip = std::nullopt;
    QApplication::processEvents();
    EXPECT_EQ(v.shotTransport(), nullptr);
    EXPECT_EQ(v.shotMenuButton()->text(), QStringLiteral("샷 선택"));
    EXPECT_FALSE(v.nextButton()->isEnabled());
}

TEST(EffectWorkspaceView, SelectionFollowsTheShotExceptOnTheWholeTimelinePage) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    v.setPage(EffectWorkspaceView::kKeyframePage);
    // The playhead moves before the selection is cleared, because clearing it makes the view
    // select the shot at the playhead at once, here C.
    h.store->playheadTime = 10.0;
    h.store->selectedClip = std::nullopt;
    EXPECT_EQ(*h.store->selectedClip, h.clip(2)) << "the shot under the playhead";
    v.setPage(EffectWorkspaceView::kTimelinePage);
    h.store->selectedClip = std::nullopt;
    // On the timeline page an empty selection is a valid state and must not be filled in.
    EXPECT_EQ(*h.store->selectedClip, std::nullopt);
    v.setPage(EffectWorkspaceView::kStartEndPage);
    EXPECT_EQ(*h.store->selectedClip, h.clip(2)) << "leaving the page of the timeline joins the shot again";
}

TEST(EffectWorkspaceView, LeavingTheMotionWorkspaceStopsTheLoopAndShowsThePlainTimeline) {
    WorkspaceHarness h;
    EffectWorkspaceView& v = h.view();
    h.store->setEffectLoopEnabled(true);
    ASSERT_TRUE(*h.store->effectLoopEnabled);
    h.store->switchWorkspace(Workspace::video);
    QApplication::processEvents();
    EXPECT_FALSE(v.showsEffectPage());
    EXPECT_FALSE(*h.store->effectLoopEnabled);
    // Outside the motion workspace the header and the clip strip do not exist at all, so code that
    // uses these accessors has to expect null.
    EXPECT_EQ(v.header(), nullptr);
    EXPECT_EQ(v.clipStrip(), nullptr);
    EXPECT_TRUE(v.timelineWorkspace()->panel()->isVisible());
    // Without the header and the strip, the content covers its whole parent, from the origin to
    // the full size.
    EXPECT_EQ(v.content()->geometry(), QRect(QPoint(0, 0), v.content()->parentWidget()->size()));

    h.store->switchWorkspace(Workspace::motion);
    QApplication::processEvents();
    ASSERT_TRUE(v.showsEffectPage());
    EXPECT_EQ(v.page(), EffectWorkspaceView::kStartEndPage) << "built again on return";
    // The loop was switched off on leaving, and coming back must not switch it on again.
    EXPECT_FALSE(*h.store->effectLoopEnabled);
}

}  // namespace
}  // namespace kavri::test
