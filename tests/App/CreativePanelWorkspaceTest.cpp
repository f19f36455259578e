/*
 * Tests how the creative panels follow the store's panel layout: docked at an edge, floating in
 * windows of their own, hidden, dragged and resized. Cases change the layout through the store, a
 * header menu or simulated mouse events, settle the queue and Qt's events, then read the widgets;
 * gestures are also checked the other way, from widget to layout. The setups grow in scope: a
 * window manager over a plain widget, a dock workspace over plain content, and the whole
 * StudioView. Layout changes stay in the store until they are saved explicitly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/CreativePanelDockView.hpp"
#include "App/CreativePanelHeaderView.hpp"
#include "App/CreativePanelWindowView.hpp"
#include "App/CreativePanelWorkspaceView.hpp"
#include "App/EditorNavigationRailView.hpp"
#include "App/StudioView.hpp"
#include "Views/AIEditing/AIEditingPanel.hpp"
#include "Views/Color/VideoColorGraphPanel.hpp"
#include "Views/Effects/EffectLibraryPanel.hpp"
#include "Views/Effects/EffectsPanel.hpp"
#include "Views/ImageEngine/PhotoHistogramPanel.hpp"
#include "Views/Media/MediaSidebarView.hpp"
#include "Views/Inspector/InspectorPanel.hpp"
#include "Views/Layers/LayerPanel.hpp"
#include "Views/Masks/MaskPanel.hpp"
#include "Views/Masks/VideoMaskPanel.hpp"
#include "Photo/PhotoBackdropState.hpp"
#include "Platform/Interface/NativePanelDivider.hpp"
#include "Platform/Interface/StudioText.hpp"
#include "WidgetHarness.hpp"
#include "Platform/Interface/WidgetLookup.hpp"

namespace kavri::test {
namespace {

using K = CreativePanelKind;
using P = TimelinePlacement;

// Matches the exact text of an entry. A missing one is recorded as a non-fatal failure that names
// the text, because gtest's fatal assertions cannot be used in a function that returns a value.
QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

// Separators become a dash in the list, so that comparing it checks the grouping of the entries as
// well as their order.
QStringList texts(QMenu* menu) {
    QStringList list;
    for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return list;
}

// Leaves the home screen with a named project open, the state in which panels appear. The project
// is read after the switch, changed as a copy and assigned back whole. The default name turns up
// again in the window titles, as in "조정 · 여행".
void openEditor(StudioStore& store, Workspace workspace, const std::string& name = "여행") {
    store.switchWorkspace(workspace);
    StudioProject p = *store.project;
    p.name = name;
    store.project = p;
    store.showingHome = false;
    store.focusedPanels = false;  // every panel of the layout shows, not only the focused one
}

// The panel windows alone, without docks or a StudioView. The windows object is declared after the
// editor widget that parents its windows and after the store, so it is destroyed before both.
struct Floating {
    ViewHarness h;
    QWidget editor;
    CreativePanelWindows windows;
    explicit Floating(Workspace workspace = Workspace::video) {
        openEditor(*h.store, workspace);
        // One fixed screen, set before attach, keeps window placement independent of the machine
        // that runs the test.
        windows.screens = [] { return std::vector<CreativePanelFrame>{{0, 0, 1920, 1080}}; };
        editor.resize(800, 600);
        windows.attach(h.store, &editor);
        settle();
    }
    // Runs the store's deferred work first and Qt's pending events second, so that events caused
    // by that work are handled too. Opening, moving and closing a window are checked only after
    // this.
    void settle() {
        h.queue->runUntilIdle();
        QApplication::processEvents();
    }
};

TEST(CreativePanelHeaderView, OffersThePlacesThePanelsOfTheWorkspaceAndSaving) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    CreativePanelHeaderView header(h.store, {K::masks, K::effects}, K::effects);
    // The menu is never popped up, so emitting the signal by hand stands in for opening it.
    Q_EMIT header.menu()->aboutToShow();
    EXPECT_EQ(texts(header.menu()),
              (QStringList{"아래에 도킹", "왼쪽에 도킹", "오른쪽에 도킹", "별도 창으로 분리", "—", "조정 표시", "레이어 표시",
                           "마스크 표시", "컨트롤 표시", "AI 편집 표시", "노드 표시", "히스토그램 표시", "효과 표시", "—",
                           "작업 공간 배치 저장"}));
    EXPECT_FALSE(item(header.menu(), "레이어 표시")->isEnabled()) << "not offered for video";
    EXPECT_TRUE(item(header.menu(), "조정 표시")->isEnabled());
    EXPECT_EQ(header.closeButton()->toolTip(), QStringLiteral("컨트롤 패널 닫기"));
    // The header was given two panels with the effects active; the active one is not among the
    // tabs, which leaves the masks alone.
    ASSERT_EQ(header.tabs().size(), 1u);
    EXPECT_EQ(header.tabs()[0]->text(), QStringLiteral("마스크"));

    item(header.menu(), "왼쪽에 도킹")->trigger();
    EXPECT_EQ(h.store->creativePanelLayout->state(K::effects).placement, P::left);
    header.tabs()[0]->click();
    // A click on a tab shows that panel in the layout, although the header was built with the
    // other one active.
    EXPECT_TRUE(h.store->creativePanelLayout->state(K::masks).visible);
    header.closeButton()->click();
    EXPECT_FALSE(h.store->creativePanelLayout->state(K::effects).visible);
    EXPECT_EQ(h.store->creativePanelLayout->state(K::effects).placement, P::left) << "hidden where it was";
    item(header.menu(), "작업 공간 배치 저장")->trigger();
    EXPECT_TRUE(h.defaults.value(CreativePanelLayout::kDefaultsKey).has_value());
}

TEST(CreativePanelWindows, FloatsRecordsReopensAndClosesPanelWindowsWithTheLayout) {
    Floating f;
    StudioStore& s = *f.h.store;
    s.placeCreativePanel(K::adjustments, P::floating);
    f.settle();
    CreativePanelWindowView* window = f.windows.window(K::adjustments);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("KAVRI.Panel.adjustments"));
    EXPECT_EQ(window->parentWidget(), &f.editor) << "keys pressed in it find the editor's store";
    EXPECT_EQ(window->windowTitle(), QStringLiteral("조정 · 여행"));
    EXPECT_EQ(window->size(), QSize(380, 500)) << "a panel that never floated opens at the default size";
    EXPECT_NE(descendantOfType<InspectorPanel>(window), nullptr);
    EXPECT_EQ(CreativePanelWindowView::initialSize(K::colorNodes), QSize(820, 360));
    EXPECT_EQ(CreativePanelWindowView::minimumSize(K::colorNodes), QSize(600, 240));

    // A move is recorded; docking closes the window; floating again reopens it where it was.
    window->setGeometry(200, 150, 400, 520);
    f.settle();
    // The frame is recorded as x, y, width and height straight from the window's geometry. This is
    // what the reopened window is compared with after the panel has been docked and floated again.
    EXPECT_EQ(s.creativePanelLayout->state(K::adjustments).floatingFrame, (CreativePanelFrame{200, 150, 400, 520}));
    s.placeCreativePanel(K::adjustments, P::right);
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);
    s.placeCreativePanel(K::adjustments, P::floating);
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr);
    EXPECT_EQ(f.windows.window(K::adjustments)->geometry(), QRect(200, 150, 400, 520));

    // The project is replaced as a whole value, as in openEditor; the open window has to pick up
    // the new name without being closed and opened again.
    StudioProject renamed = *s.project;
    renamed.name = "바다";
    s.project = renamed;
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments)->windowTitle(), QStringLiteral("조정 · 바다"));

    // The home screen closes the windows; leaving it reopens them.
    s.showingHome = true;
    // Closing for the home screen must leave the panel visible and floating in the layout, or
    // nothing would bring the window back when the flag is cleared.
    f.settle();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);
    s.showingHome = false;
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr);

    // The close button hides the panel, still floating, and the window goes.
    f.windows.window(K::adjustments)->close();
    f.settle();
    EXPECT_EQ(s.creativePanelLayout->state(K::adjustments).placement, P::floating);
    EXPECT_FALSE(s.creativePanelLayout->state(K::adjustments).visible);
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr);

    s.showCreativePanel(K::adjustments);
    f.settle();
    ASSERT_NE(f.windows.window(K::adjustments), nullptr) << "shown again in its window";
    // Detaching takes the windows down at once, so there is no settle before the check.
    f.windows.detach();
    EXPECT_EQ(f.windows.window(K::adjustments), nullptr) << "the editor window's panels go with it";
}

TEST(CreativePanelWindows, ClosesAPanelTheNewWorkspaceDoesNotOffer) {
    Floating f(Workspace::image);
    // Shown explicitly, so the case does not depend on whether the histogram is open by default in
    // the image workspace.
    f.h.store->showCreativePanel(K::histogram);
    f.settle();
    ASSERT_NE(f.windows.window(K::histogram), nullptr) << "the histogram always opens floating";
    f.h.store->switchWorkspace(Workspace::video);
    f.settle();
    EXPECT_EQ(f.windows.window(K::histogram), nullptr);
}

// A creative panel workspace over a plain content, filling a window of its own.
struct Docks {
    // Declared before the window, so the store outlives the widgets that read it.
    ViewHarness h;
    QWidget window;
    QWidget* content = new QWidget;
    CreativePanelWorkspaceView* view = nullptr;
    explicit Docks(Workspace workspace, QSize size = {1400, 900}) {
        openEditor(*h.store, workspace);
        auto* column = new QVBoxLayout(&window);
        // Without margins the view has exactly the window's size, so the cases can work out
        // positions from 1400 by 900.
        column->setContentsMargins(0, 0, 0, 0);
        view = new CreativePanelWorkspaceView(h.store, content, &window);
        column->addWidget(view);
        window.resize(size);
        window.show();
        settle();
    }
    void settle() {
        h.queue->runUntilIdle();
        QApplication::processEvents();
    }
    // The layers panel shares the right dock of the photo workspaces by default; the cases about
    // the adjustments on their own take it away first.
    void hideLayers() {
        h.store->hideCreativePanel(K::layers);
        settle();
    }
    CreativePanelDockView* dock(P placement) const { return view->dock(placement); }
    // Returns null when no target has this placement.
    CreativePanelDropTargetView* target(P placement) const {
        for (CreativePanelDropTargetView* t : view->dropTargets())
            if (t->placement() == placement) return t;
        return nullptr;
    }
};

// Sends one mouse event directly to the widget. The local position is worked out from the screen
// position for each event, so it stays right when the widget has moved since the last one. The
// held buttons are those down after the event: still the left one for a press or a move, none for
// a release.
void mouse(QWidget* widget, QEvent::Type type, QPoint global, Qt::MouseButtons held = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags the widget from `from` by `by` with the left button held, then lets go; the pointer moves
// on the screen, whatever the widget does meanwhile.
void dragBy(QWidget* widget, QPoint from, QPoint by) {
    const QPoint start = widget->mapToGlobal(from);
    mouse(widget, QEvent::MouseButtonPress, start);
    mouse(widget, QEvent::MouseMove, start + by);
    mouse(widget, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

// Returns the first handle at any depth below the widget, or null. In a dock with several panels
// the order of the children decides whose handle that is, so most cases hide the layers first.
CreativePanelDragHandle* handleIn(QWidget* widget) {
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (auto* handle = dynamic_cast<CreativePanelDragHandle*>(child)) return handle;
    return nullptr;
}

// What a platform drag would deliver to a drop target: entering it, then dropping.
bool dropOn(QWidget* target, const QMimeData* data) {
    const QPointF centre = QRectF(target->rect()).center();
    QDragEnterEvent enter(centre.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A target that refuses the enter event is never sent the drop, just as Qt delivers drops only
    // to a widget that accepted the drag. False therefore means a refusal at either stage.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(centre, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Replaces the platform's drag for one test.
struct ScopedDragRunner {
    // The runner is a static member shared by all handles, and the lambdas given to it capture
    // locals by reference. Declare this after those locals, so that it is cleared before they go.
    // The destructor clears the runner rather than restoring an earlier one, so two of these must
    // not be nested.
    explicit ScopedDragRunner(std::function<CreativePanelDragHandle::DragEnd(QDrag&)> run) {
        CreativePanelDragHandle::runDrag = std::move(run);
    }
    ~ScopedDragRunner() { CreativePanelDragHandle::runDrag = nullptr; }
};

TEST(CreativePanelDockView, DocksTheAdjustmentsAtTheEdgeTheLayoutNames) {
    Docks d(Workspace::image);
    // The adjustments are docked at the right as well, but they are missing from the list because
    // the right dock keeps them in a group above its tabs.
    EXPECT_EQ(d.dock(P::right)->kinds(), std::vector<K>{K::layers});
    const QList<QWidget*> docked = d.dock(P::right)->findChildren<QWidget*>();
    EXPECT_TRUE(std::any_of(docked.begin(), docked.end(), [](QWidget* w) { return dynamic_cast<LayerPanel*>(w); }))
        << "the layers panel beneath the adjustments";
    d.hideLayers();
    CreativePanelDockView* left = d.dock(P::left);
    CreativePanelDockView* right = d.dock(P::right);
    CreativePanelDockView* bottom = d.dock(P::bottom);
    EXPECT_TRUE(left->isHidden()) << "nothing docked at the left";
    EXPECT_TRUE(bottom->isHidden());
    ASSERT_FALSE(right->isHidden());
    EXPECT_TRUE(right->adjustments()->isVisible()) << "the adjustments group of the right dock";
    EXPECT_TRUE(right->kinds().empty()) << "the adjustments are a group of their own, not a tab";
    EXPECT_TRUE(right->splitDivider()->isHidden()) << "no tabs beneath the group";
    EXPECT_EQ(right->width(), 330);
    EXPECT_GT(right->adjustments()->height(), 800) << "with no tabs beneath, the adjustments fill the dock";
    // QRect::right() is left plus width minus one, hence the last pixel column and not the width.
    EXPECT_EQ(right->geometry().right(), d.view->width() - 1);
    // The 338 are the dock's 330 plus 8 for the divider, which leaves 1062 for the content.
    EXPECT_EQ(d.content->geometry(), QRect(0, 0, 1400 - 338, 900)) << "the content fills the rest";

    d.h.store->placeCreativePanel(K::adjustments, P::left);
    d.settle();
    ASSERT_FALSE(left->isHidden());
    // At the left and the bottom the adjustments are an ordinary tab, unlike in the right dock, so
    // here they do appear in the list.
    EXPECT_EQ(left->kinds(), std::vector<K>{K::adjustments});
    EXPECT_EQ(left->active(), K::adjustments);
    EXPECT_EQ(left->width(), 300);
    EXPECT_NE(descendantOfType<InspectorPanel>(left), nullptr);
    EXPECT_TRUE(right->isHidden());
    // The dock's 300 and the divider's 8 put the content at x = 308. The right dock is empty now
    // and takes no room, not even for its divider.
    EXPECT_EQ(d.content->geometry(), QRect(308, 0, 1400 - 308, 900));

    d.h.store->placeCreativePanel(K::adjustments, P::bottom);
    d.settle();
    EXPECT_TRUE(left->isHidden());
    EXPECT_EQ(bottom->kinds(), std::vector<K>{K::adjustments});
    EXPECT_EQ(bottom->height(), 240);
    EXPECT_EQ(bottom->width(), 1400) << "under the content, across the centre";
    // The bottom dock's 240 and the divider's 8 make 248, which leaves 652.
    EXPECT_EQ(d.content->height(), 900 - 248);

    EXPECT_EQ(left->header(), nullptr) << "none while empty";
    ASSERT_NE(bottom->header(), nullptr);
    bottom->header()->closeButton()->click();
    d.settle();
    EXPECT_TRUE(bottom->isHidden()) << "closed from its own header";
    EXPECT_EQ(d.h.store->creativePanelLayout->state(K::adjustments).placement, P::bottom);
    EXPECT_EQ(d.content->geometry(), QRect(0, 0, 1400, 900));
}

// Whether a panel of type T is on screen inside `root`; bodies taken down are hidden at once but
// deleted later.
template <class T>
bool showsPanel(const QWidget* root) {
    // isVisible() is false for a widget whose parent is hidden, so a panel inside a hidden dock
    // does not count as shown.
    const std::vector<T*> panels = descendantsOfType<T>(root);
    return std::any_of(panels.begin(), panels.end(), [](T* panel) { return panel->isVisible(); });
}

TEST(CreativePanelWorkspaceView, EveryPanelWithABodyOpensDocksAndFloats) {
    struct Case {
        K kind;
        Workspace workspace;  // one that offers the panel
        // An instance of showsPanel, which lets one table cover unrelated panel classes. The masks
        // have two rows because the image and video workspaces use different classes for the same
        // kind.
        bool (*shows)(const QWidget*);
        // Whether the body appears inside a dock when the layout places the panel at an edge;
        // false only for the histogram.
        bool docks;
        const char* why;
    };
    for (const Case& c : {Case{K::adjustments, Workspace::image, showsPanel<InspectorPanel>, true, "adjustments"},
                          Case{K::layers, Workspace::image, showsPanel<LayerPanel>, true, "layers"},
                          Case{K::masks, Workspace::image, showsPanel<MaskPanel>, true, "masks"},
                          Case{K::masks, Workspace::video, showsPanel<VideoMaskPanel>, true, "video masks"},
                          Case{K::effects, Workspace::video, showsPanel<EffectsPanel>, true, "effect controls"},
                          Case{K::aiEditing, Workspace::video, showsPanel<AIEditingPanel>, true, "AI editing"},
                          Case{K::colorNodes, Workspace::video, showsPanel<VideoColorGraphPanel>, true, "colour nodes"},
                          Case{K::histogram, Workspace::image, showsPanel<PhotoHistogramPanel>, false,
                               "the histogram, drawn beside the monitor rather than docked"},
                          Case{K::effectLibrary, Workspace::video, showsPanel<EffectLibraryPanel>, true, "effect library"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(hasCreativePanelBody(c.kind));
        Docks d(c.workspace);
        // Declared after the docks whose window parents the floating ones, so it goes first. Each
        // case builds both afresh, and no layout carries over from one row to the next.
        CreativePanelWindows windows;
        windows.screens = [] { return std::vector<CreativePanelFrame>{{0, 0, 1920, 1080}}; };
        windows.attach(d.h.store, &d.window);
        StudioStore& s = *d.h.store;
        // A panel may be in the workspace or in its own window, and both are asked, as the place
        // it opens in by default differs between kinds.
        auto shown = [&] { return c.shows(d.view) || c.shows(windows.window(c.kind)); };
        // Hidden first, since some panels are open by default and the menu entry could then appear
        // to work without doing anything.
        s.hideCreativePanel(c.kind);
        d.settle();
        ASSERT_FALSE(shown());

        // Opened from a header's menu, the panel shows where the layout keeps it.
        CreativePanelHeaderView header(d.h.store, {K::adjustments}, K::adjustments);
        Q_EMIT header.menu()->aboutToShow();
        QAction* open = item(header.menu(), toQString(title(c.kind)) + QStringLiteral(" 표시"));
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isEnabled());
        open->trigger();
        d.settle();
        EXPECT_TRUE(s.isCreativePanelVisible(c.kind));
        EXPECT_TRUE(shown());

        for (P edge : {P::left, P::bottom, P::right}) {
            SCOPED_TRACE(toString(edge));
            s.placeCreativePanel(c.kind, edge);
            d.settle();
            // The dock itself is searched rather than the whole view: the histogram is drawn
            // beside the monitor, so it must be found in none of the docks.
            EXPECT_EQ(c.shows(d.dock(edge)), c.docks);
            EXPECT_EQ(windows.window(c.kind), nullptr);
        }

        s.placeCreativePanel(c.kind, P::floating);
        d.settle();
        CreativePanelWindowView* window = windows.window(c.kind);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(c.shows(window));
        EXPECT_EQ(window->windowTitle(), toQString(title(c.kind)) + QStringLiteral(" · 여행"));
        // The floating window is a child of the host window and not of the workspace view, so this
        // search finds only a body left behind in the workspace.
        EXPECT_FALSE(c.shows(d.view)) << "in its window only";
        d.settle();
        // Settling once more with nothing changed must keep the same window object; a different
        // pointer would mean that it had been closed and rebuilt.
        EXPECT_EQ(windows.window(c.kind), window) << "the window stays open";
    }
}

TEST(CreativePanelWorkspaceView, DraggingAPanelsHeaderOntoADropTargetDocksItThere) {
    Docks d(Workspace::image);
    d.hideLayers();
    CreativePanelDragHandle* handle = handleIn(d.dock(P::right));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->accessibleName(), QStringLiteral("조정 패널 이동"));
    int layoutChanges = 0;
    // Counts the changes of the layout from here on. The count is still 0 in the middle of the
    // drag, which shows that starting a drag and showing the targets leave the layout alone.
    Connection counted = d.h.store->creativePanelLayout.subscribe([&](const CreativePanelLayout&) { ++layoutChanges; });

    // Less than 4 points of movement starts nothing.
    int sessions = 0;
    // Runs inside dragBy, while the handle is still dealing with the mouse move, so it sees the
    // state of a drag in progress. Like a platform drag, it returns only when the drag is over.
    ScopedDragRunner runner([&](QDrag& drag) {
        ++sessions;
        EXPECT_EQ(*d.h.store->creativePanelDragging, K::adjustments);
        EXPECT_EQ(drag.mimeData()->data("com.kavri.studio.creative-panel-dock"), QByteArray("adjustments"));
        d.settle();
        // Mid-drag the three targets lie over everything, inset by 8 points.
        for (CreativePanelDropTargetView* t : d.view->dropTargets()) EXPECT_TRUE(t->isVisible());
        // The side targets start at 8 and are 824 high, so they end at 832; the bottom target
        // starts at 840 and ends at 892. That leaves 8 points between them and 8 at the window's
        // edge. The right one spans 1328 to 1392 in the same way.
        EXPECT_EQ(d.target(P::left)->geometry(), QRect(8, 8, 64, 900 - 16 - 60));
        EXPECT_EQ(d.target(P::right)->geometry(), QRect(1400 - 72, 8, 64, 900 - 16 - 60));
        EXPECT_EQ(d.target(P::bottom)->geometry(), QRect(8, 900 - 60, 1400 - 16, 52));
        EXPECT_EQ(layoutChanges, 0);
        EXPECT_TRUE(dropOn(d.target(P::left), drag.mimeData()));
        // Reports a finished move: the target has already placed the panel, so the handle must not
        // place it a second time. The count of one layout change below depends on this.
        return CreativePanelDragHandle::DragEnd{Qt::MoveAction, QPoint(20, 300), true};
    });
    // This offset is about 3.6 points long in a straight line although its parts add up to 5, so a
    // threshold measured by the sum would wrongly start a drag here.
    dragBy(handle, QPoint(20, 12), QPoint(2, 3));
    EXPECT_EQ(sessions, 0);
    EXPECT_FALSE(d.h.store->creativePanelDragging->has_value());

    // Exactly 4 points, so the threshold itself already starts a drag.
    dragBy(handle, QPoint(20, 12), QPoint(4, 0));
    d.settle();
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(d.h.store->creativePanelLayout->state(K::adjustments).placement, P::left);
    EXPECT_EQ(layoutChanges, 1) << "the drop places the panel in one change of the layout";
    EXPECT_FALSE(d.h.store->userDefaults().value(CreativePanelLayout::kDefaultsKey).has_value()) << "and saves nothing";
    EXPECT_FALSE(d.h.store->creativePanelDragging->has_value());
    for (CreativePanelDropTargetView* t : d.view->dropTargets()) EXPECT_FALSE(t->isVisible()) << "gone after the drop";
    EXPECT_FALSE(d.dock(P::left)->isHidden());
    EXPECT_TRUE(d.dock(P::right)->isHidden());

    // No drag in progress (or another kind of drag): the targets refuse and nothing changes.
    QMimeData panel;
    panel.setData("com.kavri.studio.creative-panel-dock", "adjustments");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a.png")});
    // The data has the right format and names a panel, but the store has no drag in progress, and
    // that alone is enough for a refusal.
    EXPECT_FALSE(d.target(P::bottom)->performDrop(panel));
    // Set by hand so that the wrong kind of data is the only reason left to refuse the files.
    d.h.store->creativePanelDragging = K::adjustments;
    EXPECT_FALSE(d.target(P::bottom)->performDrop(files));
    EXPECT_EQ(d.h.store->creativePanelLayout->state(K::adjustments).placement, P::left);
    d.h.store->creativePanelDragging = std::nullopt;
}

TEST(CreativePanelWorkspaceView, ADragReleasedOutsideTheWindowFloatsThePanelThere) {
    struct Case {
        CreativePanelDragHandle::DragEnd end;
        // The floating frame expected after the drag, or nothing when the layout must stay as it
        // was.
        std::optional<CreativePanelFrame> frame;
        const char* why;
    };
    // The first and third rows release at the same point and differ only in the last flag, so that
    // flag alone separates a drop on the desktop from a cancelled drag.
    for (const Case& c : {Case{{Qt::IgnoreAction, QPoint(2500, 600), true}, CreativePanelFrame{2440, 500, 380, 500},
                               "over the desktop: its top edge 100 above, its left edge 60 left of the release"},
                          Case{{Qt::IgnoreAction, QPoint(700, 500), true}, std::nullopt,
                               "inside the window where no target takes it: nothing changes"},
                          Case{{Qt::IgnoreAction, QPoint(2500, 600), false}, std::nullopt, "a cancelled drag"}}) {
        SCOPED_TRACE(c.why);
        Docks d(Workspace::image);
        // With the window at the origin and 1400 by 900 in size, (700, 500) lies inside it and
        // (2500, 600) outside.
        d.window.move(0, 0);
        d.settle();
        // A copy of the whole layout, so the cases without a frame also catch a change to another
        // panel or to a size.
        const CreativePanelLayout before = *d.h.store->creativePanelLayout;
        ScopedDragRunner runner([&](QDrag&) { return c.end; });
        // The layers stay docked here, so this relies on the handle of the adjustments being found
        // before that of the layers.
        dragBy(handleIn(d.dock(P::right)), QPoint(20, 12), QPoint(0, 10));
        d.settle();
        EXPECT_FALSE(d.h.store->creativePanelDragging->has_value());
        EXPECT_FALSE(d.view->dropTargets().front()->isVisible());
        CreativePanelState state = d.h.store->creativePanelLayout->state(K::adjustments);
        if (c.frame) {
            EXPECT_EQ(state.placement, P::floating);
            EXPECT_TRUE(state.visible);
            EXPECT_EQ(state.floatingFrame, c.frame);
        } else {
            EXPECT_EQ(*d.h.store->creativePanelLayout, before);
        }
    }
}

TEST(CreativePanelWorkspaceView, DraggingADividerSetsItsDocksSizeInTheLayout) {
    Docks d(Workspace::image);
    d.hideLayers();
    NativePanelDivider* right = d.view->divider(P::right);
    ASSERT_TRUE(right->isVisible());
    EXPECT_EQ(right->accessibleName(), QStringLiteral("오른쪽 패널 너비 조절"));
    // The press lands in the middle of the 8 point wide divider. The dock goes from 330 to 380,
    // and the content keeps 1400 - 380 - 8 = 1012.
    dragBy(right, QPoint(4, 400), QPoint(-50, 0));  // leftwards widens the right dock
    d.settle();
    EXPECT_EQ(d.h.store->creativePanelLayout->rightWidth, 380);
    EXPECT_EQ(d.dock(P::right)->width(), 380);
    EXPECT_EQ(d.content->width(), 1400 - 388);

    d.h.store->placeCreativePanel(K::adjustments, P::bottom);
    d.settle();
    NativePanelDivider* bottom = d.view->divider(P::bottom);
    ASSERT_TRUE(bottom->isVisible());
    // The right dock has just lost its only panel, and its divider goes with it.
    EXPECT_FALSE(right->isVisible());
    dragBy(bottom, QPoint(600, 4), QPoint(0, -60));  // upwards raises the bottom dock
    d.settle();
    EXPECT_EQ(d.h.store->creativePanelLayout->bottomHeight, 300);
    EXPECT_EQ(d.dock(P::bottom)->height(), 300);
    EXPECT_EQ(d.h.store->creativePanelLayout->rightWidth, 380) << "each divider writes its own edge";
    EXPECT_FALSE(d.h.store->userDefaults().value(CreativePanelLayout::kDefaultsKey).has_value())
        << "sizes reach the settings only when the arrangement is saved";

    d.h.store->savePanelLayout();
    // Loads the layout from the settings instead of asking the store, which proves that the height
    // of 300 was really written.
    EXPECT_EQ(CreativePanelLayout::load(d.h.store->userDefaults()).bottomHeight, 300);
}

TEST(CreativePanelWorkspaceView, AShortWindowShrinksTheContentAndTheBottomDockTogether) {
    struct Case { int height; int dock, content; const char* why; };
    // Of the 308 the divider takes 8. The remaining 300 over 220 + 180 gives 0.75, so the content
    // gets 165 and the dock 135. The stored 240 is not what is scaled: with it the content would
    // get only about 143. At 900 the dock keeps its 240 and the content gets 900 - 8 - 240 = 652.
    for (const Case& c : {Case{308, 135, 165, "300 of room for 220 + 180: both scaled by 0.75"},
                          Case{900, 240, 652, "room enough: the stored height"}}) {
        SCOPED_TRACE(c.why);
        Docks d(Workspace::video, QSize(1400, c.height));
        d.h.store->placeTimeline(P::floating);  // the content keeps 220 without a timeline below it
        d.h.store->placeCreativePanel(K::adjustments, P::bottom);
        d.settle();
        // Checked first, because the numbers below mean nothing if a minimum size kept the window
        // from taking this height.
        ASSERT_EQ(d.view->height(), c.height);
        EXPECT_EQ(d.dock(P::bottom)->height(), c.dock);
        EXPECT_EQ(d.content->height(), c.content);
        EXPECT_EQ(d.view->divider(P::bottom)->geometry().top(), c.content);
        EXPECT_EQ(d.h.store->creativePanelLayout->bottomHeight, 240) << "showing a size writes nothing";
    }
}

TEST(StudioView, TheWindowKeepsRoomForTheContentAndTheDocksMinimums) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    h.store->placeCreativePanel(K::adjustments, P::right);
    h.store->focusedPanels = false;
    StudioView view(h.store, nullptr);
    view.resize(1440, 930);
    view.show();
    QApplication::processEvents();
    ASSERT_NE(view.panelWorkspace(), nullptr);
    // The 308 are the right dock's minimum of 300 plus 8 for the divider.
    EXPECT_EQ(view.panelWorkspace()->minimumWidth(), 320 + 308) << "the content and the right column";

    h.store->placeTimeline(P::left);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the new minimum reaches the window through posted layout requests
    EXPECT_EQ(view.panelWorkspace()->minimumWidth(), 646 + 308) << "a side timeline widens the content's minimum";
    // Each level adds its own part to the minimum of what it holds: the workspace needs 646 + 308
    // = 954, and the media column and its divider bring that to 1122. The navigation rail then
    // comes on top for the whole window.
    EXPECT_EQ(view.mediaSidebar()->minimumSizeHint().width(), 160 + 8 + 646 + 308);
    EXPECT_GE(view.minimumSizeHint().width(), view.navigationRail()->width() + 160 + 8 + 646 + 308)
        << "so the window cannot be made narrower";
    EXPECT_GE(view.panelWorkspace()->dock(P::right)->width(), 300);
}

TEST(CreativePanelDockView, TakesTheBackdropsPanelToneInThePhotoWorkspaces) {
    ViewHarness h;
    openEditor(*h.store, Workspace::image);
    // Placed before the dock is built, so that the dock has a header from the start and no
    // settling is needed.
    h.store->placeCreativePanel(K::adjustments, P::left);
    QWidget host;
    CreativePanelDockView left(h.store, P::left, &host);
    ASSERT_NE(left.header(), nullptr);
    QWidget* tabbed = left.header()->parentWidget();  // outlives the header, which the workspace may replace
    // Reads the palette anew on each call. The calls follow the changes directly, so the dock has
    // to recolour at once and not through the queue.
    auto tone = [tabbed] { return tabbed->palette().color(QPalette::Window); };
    auto grey = [](float level) { return QColor::fromRgbF(level, level, level); };
    EXPECT_EQ(tone(), grey(0.115f)) << "the tone of the default 18 % grey backdrop";
    PhotoBackdropSettings red;
    red.mode = PhotoBackdropMode::color;
    red.red = 1, red.green = 0, red.blue = 0;
    h.store->photoBackdrop->settings = red;
    // A coloured backdrop tints the panel instead of filling it: pure red gives a dark tone that
    // is only slightly stronger in red than in green and blue.
    EXPECT_EQ(tone(), QColor::fromRgbF(0.145f, 0.09f, 0.09f));
    h.store->switchWorkspace(Workspace::video);
    EXPECT_EQ(tone(), grey(0.105f)) << "outside the photo workspaces the standard panel grey";
}

TEST(StudioView, RestoresFloatingAndDockedPanelsOnTheNextStart) {
    ViewHarness h;
    openEditor(*h.store, Workspace::video);
    {
        // The block ends the first view, with its panel windows, before the second one is built.
        StudioView view(h.store, nullptr);
        view.resize(1440, 930);
        view.show();
        h.store->placeCreativePanel(K::adjustments, P::floating);
        h.queue->runUntilIdle();
        QApplication::processEvents();
        EXPECT_FALSE(view.inspector()->isVisible()) << "floating, not in the right dock";
        CreativePanelWindowView* window = view.panelWindows()->window(K::adjustments);
        ASSERT_NE(window, nullptr);
        window->setGeometry(300, 200, 420, 540);
        QApplication::processEvents();
        // Saved after the window was moved and the events were handled, so the settings hold the
        // new frame.
        h.store->savePanelLayout();
        EXPECT_EQ(*h.store->status, "패널 표시·위치·크기를 저장했습니다");
    }

    // A second store from the same harness starts without the first one's state in memory, so the
    // floating place and the frame checked below can only come from the saved layout.
    std::shared_ptr<StudioStore> again = h.makeStore();  // the application started again
    openEditor(*again, Workspace::video);
    StudioView view(again, nullptr);
    view.resize(1440, 930);
    view.show();
    h.queue->runUntilIdle();
    QApplication::processEvents();
    CreativePanelWindowView* window = view.panelWindows()->window(K::adjustments);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(300, 200, 420, 540));
    // A fatal check, as the docks are indexed below; the left one comes first.
    ASSERT_EQ(view.panelDocks().size(), 3u);

    // Re-docked from its own window's menu, the panel leaves its window for the left dock.
    item(window->header()->menu(), "왼쪽에 도킹")->trigger();
    // The menu that was just used belongs to the window that now closes, so the window pointer
    // must not be used after this; the check below asks for it again.
    h.queue->runUntilIdle();
    QApplication::processEvents();
    EXPECT_EQ(view.panelWindows()->window(K::adjustments), nullptr);
    EXPECT_EQ(view.panelDocks()[0]->placement(), P::left);
    EXPECT_EQ(view.panelDocks()[0]->kinds(), std::vector<K>{K::adjustments});
    EXPECT_TRUE(view.panelDocks()[0]->isVisible());
}

}  // namespace
}  // namespace kavri::test
