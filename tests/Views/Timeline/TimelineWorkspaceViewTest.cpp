/*
 * Tests how the workspace view arranges the content, the divider and the timeline panel, and how
 * the timeline moves between the bottom, the sides and its own window. The placement lives in the
 * store: drops, menu choices and closing the window write it there, and the view lays itself out
 * again from it. The drag flag in the store links the panel's handle to the dock targets, which
 * show and accept a drop while it is set. Geometry is compared in exact pixels, so the fixture
 * fixes the view's size and the docked height first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTest>
#include <QWindow>

#include "Platform/Dispatch/ManualMainQueue.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "TimelinePanelHarness.hpp"
#include "Views/Timeline/TimelineWorkspaceView.hpp"

namespace kavri::test {
namespace {

// The view is declared last and so destroyed first, while the harness and its store still exist.
struct Workspace {
    TimelineFixture f{30};
    PanelHarness h{f.project};
    QWidget* content = new QWidget;
    std::unique_ptr<TimelineWorkspaceView> view;
    Workspace() {
        // Set before the view is built, so the first layout already uses 300 and the expected
        // rectangles do not depend on a default.
        h.store->timelineBottomHeight = 300;
        view = std::make_unique<TimelineWorkspaceView>(h.store, content);
        view->resize(1400, 900);
        view->show();
        QApplication::processEvents();
    }
    TimelineDockTargetView* target(TimelinePlacement placement) const {
        for (TimelineDockTargetView* t : view->dockTargets())
            if (t->placement() == placement) return t;
        // Null means that the view has no target for this placement; the tests dereference the
        // result directly.
        return nullptr;
    }
};

// The caller owns the returned object. The MIME type is what marks it as the timeline, and the
// tests rely on a drop of another type being refused.
QMimeData* dockData() {
    auto* data = new QMimeData;
    data->setData(QString::fromUtf8(TimelinePanel::kDockMimeType), "timeline");
    return data;
}

TEST(TimelineWorkspaceView, DocksTheTimelineBelowTheContentAtItsStoredHeight) {
    Workspace w;
    // The height splits without a gap: 592 for content, 8 for the divider and 300 for the panel
    // make 900.
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 1400, 592));
    EXPECT_EQ(w.view->divider()->geometry(), QRect(0, 592, 1400, 8));
    EXPECT_EQ(w.view->panel()->geometry(), QRect(0, 600, 1400, 300));
    w.h.store->timelinePlacement = TimelinePlacement::right;
    // Docked at the side, the width is split the same way: 1032 + 8 + 360 = 1400, and the panel
    // takes the full height.
    EXPECT_EQ(w.view->panel()->geometry(), QRect(1040, 0, 360, 900));
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 1032, 900));
    w.h.store->timelinePlacement = TimelinePlacement::floating;
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 1400, 900));
    ASSERT_NE(w.view->floatingWindow(), nullptr);
    EXPECT_EQ(w.view->panel()->window(), w.view->floatingWindow());
    // Leaving the floating window has to bring the same panel back as a child of the view.
    w.h.store->timelinePlacement = TimelinePlacement::bottom;
    EXPECT_EQ(w.view->panel()->parentWidget(), w.view.get());
    // The qualified name is needed because the fixture struct above hides the workspace enum
    // inside this namespace.
    w.h.store->switchWorkspace(kavri::Workspace::image);
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 1400, 900)) << "no timeline in the photo workspaces";
    EXPECT_FALSE(w.view->panel()->isVisible());
}

TEST(TimelineWorkspaceView, DroppingTheTimelineOnAnEdgeDocksItThereAndSaysSo) {
    struct Case {
        TimelinePlacement placement;
        const char* status;
    };
    for (const Case& c : {Case{TimelinePlacement::right, "타임라인을 오른쪽에 배치했습니다"},
                          Case{TimelinePlacement::left, "타임라인을 왼쪽에 배치했습니다"},
                          Case{TimelinePlacement::bottom, "타임라인을 아래에 배치했습니다"}}) {
        SCOPED_TRACE(c.status);
        Workspace w;
        // The fixture starts docked at the bottom, so that case first moves away; otherwise the
        // drop would leave the placement as it was and prove nothing.
        if (c.placement == TimelinePlacement::bottom) w.h.store->timelinePlacement = TimelinePlacement::left;
        EXPECT_FALSE(w.target(c.placement)->isVisible()) << "no targets until the timeline is dragged";
        w.h.store->timelineDragging = true;
        ASSERT_TRUE(w.target(c.placement)->isVisible());
        // Drag events keep a bare pointer to the data, so it has to outlive both events sent
        // below.
        std::unique_ptr<QMimeData> data(dockData());
        QPoint centre = w.target(c.placement)->rect().center();
        QDragEnterEvent enter(centre, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.target(c.placement), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(w.target(c.placement)->isTargeted());
        QDropEvent drop(centre, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.target(c.placement), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(*w.h.store->timelinePlacement, c.placement);
        EXPECT_EQ(*w.h.store->status, c.status);
        // The drop itself ends the drag state, and that hides the targets again.
        EXPECT_FALSE(*w.h.store->timelineDragging);
        EXPECT_FALSE(w.target(c.placement)->isVisible());
    }
}

TEST(TimelineWorkspaceView, RefusesOtherDropsAndDropsWhileNotDragging) {
    Workspace w;
    TimelineDockTargetView* right = w.target(TimelinePlacement::right);
    QMimeData other;
    other.setText("a clip name");
    // Each refusal is tried with the other condition met: first a foreign payload during a drag,
    // then the right payload with no drag under way.
    w.h.store->timelineDragging = true;
    EXPECT_FALSE(right->performDrop(other));
    std::unique_ptr<QMimeData> data(dockData());
    w.h.store->timelineDragging = false;
    EXPECT_FALSE(right->performDrop(*data));
    EXPECT_EQ(*w.h.store->timelinePlacement, TimelinePlacement::bottom);
}

TEST(TimelineWorkspaceView, TheHandleStartsTheDockDragOnceMovedFourPoints) {
    Workspace w;
    std::vector<bool> draggingDuringDrag;
    // Replaces the step that would run the drag and records the flag at that moment, which shows
    // that the flag is set before the drag begins.
    w.view->panel()->runDockDrag = [&] { draggingDuringDrag.push_back(*w.h.store->timelineDragging); };
    QWidget* handle = w.view->panel()->dockHandle();
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, p, handle->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    // From (5, 5) to (7, 6) is 2 across and 1 down, below 4 whether the steps are added or
    // measured straight.
    send(QEvent::MouseMove, {7, 6}, Qt::LeftButton);
    EXPECT_TRUE(draggingDuringDrag.empty()) << "under 4 points";
    // Now exactly 4 from the press point, so the limit itself counts as a drag.
    send(QEvent::MouseMove, {9, 5}, Qt::LeftButton);
    EXPECT_EQ(draggingDuringDrag, std::vector<bool>{true});
    EXPECT_FALSE(*w.h.store->timelineDragging) << "cleared when the drag ends";
    send(QEvent::MouseButtonRelease, {9, 5}, Qt::NoButton);
}

TEST(TimelineWorkspaceView, ThePlacementMenuMovesTheTimelineAndSavesTheArrangement) {
    Workspace w;
    QMenu* menu = w.view->panel()->dockMenuButton()->menu();
    // The menu is not opened here, so the signal that precedes opening is sent by hand before its
    // actions and check marks are read.
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
    EXPECT_EQ(texts, (QStringList{"아래에 도킹", "왼쪽에 도킹", "오른쪽에 도킹", "별도 창으로 분리", "—", "작업 공간 배치 저장"}));
    EXPECT_TRUE(menu->actions()[0]->isChecked()) << "the current place is checked";
    EXPECT_FALSE(menu->actions()[2]->isChecked());

    menu->actions()[2]->trigger();
    EXPECT_EQ(*w.h.store->timelinePlacement, TimelinePlacement::right);
    EXPECT_EQ(*w.h.store->status, "타임라인을 오른쪽에 배치했습니다");
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    // Index 5 is the save entry because the separator takes up index 4.
    menu->actions()[5]->trigger();
    EXPECT_EQ(w.h.defaults.get<std::string>(TimelineWorkspacePreferences::kDefaultsKey).has_value(), true);
}

TEST(TimelineWorkspaceView, TheFloatingWindowKeepsItsFrameAndItsCloseButtonDocksTheTimeline) {
    Workspace w;
    StudioProject named = *w.h.store->project;
    named.name = "예고편";
    w.h.store->project = named;
    // The frame is stored before the timeline floats, so the window opens with it. It ends at 700
    // × 380 and so fits the screen.
    w.h.store->timelineFloatingFrame = TimelineWindowFrame{100, 80, 600, 300};  // on the 800 × 600 offscreen screen
    w.h.store->placeTimeline(TimelinePlacement::floating);
    QWidget* window = w.view->floatingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("KAVRI.Timeline"));
    EXPECT_EQ(window->parentWidget(), w.view->window()) << "keys pressed in it find the editor's store";
    // A widget has no window handle until its native window exists, so this guards the dereference
    // on the next check.
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), w.view->window()->windowHandle()) << "kept in front of the editor";
    EXPECT_EQ(window->windowType(), Qt::Dialog) << "X11 gives a plain window no transient-for hint";
    // Activation reaches a window through the event loop.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window, int(dispatch::ManualMainQueue::kHandOffLimit * 1000)))
        << "it comes up with the keyboard, in front";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("타임라인 · 예고편"));
    EXPECT_EQ(window->geometry(), QRect(100, 80, 600, 300));
    EXPECT_EQ(window->minimumSize(), QSize(560, 220));

    named.name = "본편";
    w.h.store->project = named;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("타임라인 · 본편"));
    // Moving the window by hand has to write back to the store. The new frame ends at 770 × 420
    // and exceeds the minimum size, so it should be kept unchanged.
    window->setGeometry(150, 100, 620, 320);
    EXPECT_EQ(w.h.store->timelineFloatingFrame, (TimelineWindowFrame{150, 100, 620, 320}));

    // The window is still read afterwards, so closing may hide it but must not delete it on the
    // spot.
    window->close();
    EXPECT_EQ(*w.h.store->timelinePlacement, TimelinePlacement::bottom);
    EXPECT_EQ(*w.h.store->status, "타임라인을 아래에 배치했습니다");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(w.h.store->timelineFloatingFrame, (TimelineWindowFrame{150, 100, 620, 320})) << "kept for the next time";
}

}  // namespace
}  // namespace kavri::test
