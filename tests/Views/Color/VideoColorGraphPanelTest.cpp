/*
 * These tests drive the node graph panel of a video clip and check its geometry, toolbar,
 * connections, dragging, menus, renaming, details section and before/after comparison. The
 * geometry test calls the panel's static functions on plain graphs, with no window. The others
 * build a GraphPanel, act through the view's click and drag methods or directly on the shared
 * store, let pending Qt events run, then read the result back from the store's project or from the
 * view's widgets. The widgets follow the store through the event loop, so most checks come after
 * settle(), and widget pointers are usually fetched again after a change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "Views/Color/ColorNodePreviewControlView.hpp"
#include "Views/Color/ColorWheelEditor.hpp"
#include "Views/Color/VideoColorGraphPanel.hpp"
#include "Views/Inspector/InspectorHarness.hpp"
#include "Store/StudioStoreColorGraph.hpp"

namespace kavri::test {
namespace {

using Panel = VideoColorGraphPanel;

// The video project, its first clip selected and graded through a started graph, in the panel.
struct GraphPanel : PanelHarness {
    // Ids of the started graph's three nodes, kept so tests can name a node whatever its place in
    // the list. They are assigned only when the fixture is built with a graph.
    Uuid source, correction, output;

    // The graph goes into the project before the panel opens, so the panel sees it from the start.
    // The clip is selected afterwards because the store exists only once open() has run. With
    // withGraph false, the first clip is left as videoProject() made it.
    explicit GraphPanel(bool withGraph = true, bool selectClip = true) {
        StudioProject p = videoProject();
        if (withGraph) {
            VideoColorGraph graph = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
            source = graph.nodes[0].id;
            correction = graph.nodes[1].id;
            output = graph.nodes[2].id;
            p.clips.mutableAt(0).colorGraph = graph;
        }
        // The factory lambda creates a Panel, which is what makes the static_cast in view() valid.
        open(p, "색상", [](std::shared_ptr<StudioStore> s) { return new Panel(s); });
        if (selectClip) store->selectedClip = p.clips[0].id;
        QApplication::processEvents();
    }
    Panel& view() const { return *static_cast<Panel*>(panel.get()); }
    // Dereferences the first clip's optional graph, so call it only once that clip has one.
    const VideoColorGraph& graph() const { return *store->project->clips[0].colorGraph; }
    // Searches the project's current graph at each call, so a test sees the node as it stands
    // after the latest edit. An unknown id throws, which ends the test as a failure instead of
    // handing back a reference to nothing.
    const VideoColorNode& node(const Uuid& id) const {
        for (const VideoColorNode& n : graph().nodes)
            if (n.id == id) return n;
        throw std::logic_error("no such node");
    }
    // Runs several rounds, so that work posted while one round is handled can still be picked up
    // by the next before a test looks at the widgets.
    void settle() const {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
};

// Builds a free-standing node for the geometry functions. Its inputs carry fresh random ids with
// weight 1, so they name no node in a graph but still count when ports are laid out.
VideoColorNode nodeAt(double x, double y, std::size_t inputs = 1) {
    VideoColorNode n;
    n.id = Uuid::random();
    n.position = {x, y};
    for (std::size_t i = 0; i < inputs; ++i) n.inputs.push_back({Uuid::random(), 1});
    return n;
}

// A card's origin is its stored position moved by (+20, -80) and held at or beyond (12, 10). The
// source at (0, 120) lands at (20, 40), while a node at (-50, 0) would land at (-30, -80) and is
// held at (12, 10).
TEST(VideoColorGraphPanelGeometry, CardsWiresAndPortsFollowThePositions) {
    const VideoColorGraph started = VideoColorGraph::startingFromClipCorrection(Adjustments{}, false);
    const Panel::Interaction idle;
    EXPECT_EQ(Panel::cardOrigin(started.nodes[0], idle), QPointF(20, 40));
    EXPECT_EQ(Panel::cardOrigin(started.nodes[1], idle), QPointF(240, 40));
    EXPECT_EQ(Panel::cardOrigin(started.nodes[2], idle), QPointF(460, 40));
    EXPECT_EQ(Panel::canvasSize(started, idle), QSizeF(720, 180));
    EXPECT_EQ(Panel::cardOrigin(nodeAt(-50, 0), idle), QPointF(12, 10));

    // A card being dragged follows the pointer; its committed place never goes left of 0 or above 90.
    Panel::Interaction dragging;
    // The offset would move the card from (20, 40) to (-80, -60), so it is shown at (12, 10). The
    // committed position has its own limits: (0, 120) plus the offset is (-100, 20), stored as (0,
    // 90), and a y of 90 puts the card's top at the same 10.
    dragging.dragging = started.nodes[0].id;
    dragging.dragOffset = QSizeF(-100, -100);
    EXPECT_EQ(Panel::cardOrigin(started.nodes[0], dragging), QPointF(12, 10));
    EXPECT_EQ(Panel::draggedPosition({0, 120}, QSizeF(-100, -100)), (NormalizedPoint{0, 90}));
    EXPECT_EQ(Panel::draggedPosition({0, 120}, QSizeF(30, 15)), (NormalizedPoint{30, 135}));

    // Wires: source's right middle to the target's left edge, inputs spread evenly.
    const auto wires = Panel::wires(started, idle);
    // Cards measure 152 by 76, so a wire leaves at x + 152 and a single input sits at y + 38.
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[0].start, QPointF(20 + 152, 40 + 38));
    EXPECT_EQ(wires[0].end, QPointF(240, 40 + 38));
    // The gap from 172 to 240 is 68, and half of it is 34, so the 40 point minimum decides here.
    EXPECT_EQ(wires[0].control1, QPointF(172 + 40, 78)) << "at least 40 points out";

    VideoColorGraph mixed = started;
    VideoColorNode mix = nodeAt(100, 300, 0);
    mix.kind = VideoColorNodeKind::parallel;
    // The third input names no node. It draws no wire but still takes a share of the edge: with
    // three inputs the ends lie at 1/4, 2/4 and 3/4 of the height, so the two real wires are
    // expected at the first two.
    mix.inputs = {{started.nodes[2].id, 1}, {started.nodes[1].id, 1}, {Uuid::random(), 1}};
    mixed.nodes.push_back(mix);
    const auto mixWires = Panel::wires(mixed, idle);
    ASSERT_EQ(mixWires.size(), 4u) << "an input naming no node has no wire";
    const QPointF origin = Panel::cardOrigin(mix, idle);
    EXPECT_DOUBLE_EQ(mixWires[2].end.y(), origin.y() + 76.0 / 4);
    EXPECT_DOUBLE_EQ(mixWires[3].end.y(), origin.y() + 76.0 * 2 / 4);
    // The output card lies right of the mix: the wire loops back with wide control points.
    EXPECT_DOUBLE_EQ(mixWires[2].control1.x() - mixWires[2].start.x(), std::abs(mixWires[2].end.x() - mixWires[2].start.x()) * 0.5);

    // Without the stranger two inputs remain, and their ports are centred at 1/4 and 3/4 of the
    // card's height, on its left edge.
    mix.inputs.pop_back();
    const auto ports = Panel::inputPortRects(mix, idle);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_DOUBLE_EQ(ports[0].center().y(), origin.y() + 76.0 / 4);
    EXPECT_DOUBLE_EQ(ports[1].center().y(), origin.y() + 76.0 * 3 / 4);
    EXPECT_DOUBLE_EQ(ports[0].center().x(), origin.x());
    EXPECT_TRUE(Panel::inputPortRects(started.nodes[0], idle).empty()) << "the source has no input";
    EXPECT_FALSE(Panel::outputPortRect(started.nodes[2], idle)) << "the output has no output port";
    EXPECT_EQ(Panel::outputPortRect(started.nodes[0], idle)->center(), QPointF(20 + 152, 78));

    // Eight inputs still give eight whole, ordered ports.
    VideoColorNode wide = nodeAt(0, 200, 8);
    const auto eight = Panel::inputPortRects(wide, idle);
    // Equality is allowed, so neighbouring ports may touch but not overlap.
    for (std::size_t i = 1; i < eight.size(); ++i) EXPECT_GE(eight[i].top(), eight[i - 1].bottom());
}

// Covers both empty states: with no clip selected the start button is disabled, and with an
// ungraded clip selected it is enabled. Clicking it must store a graph in the clip and bring up
// the canvas.
TEST(VideoColorGraphPanel, WithoutAGraphItOffersToStartOne) {
    GraphPanel h(false, false);
    h.store->selectedClip = std::nullopt;
    h.settle();
    ASSERT_NE(h.view().message(), nullptr);
    EXPECT_EQ(h.view().message()->text(), QStringLiteral("타임라인에서 클립을 선택하세요."));
    EXPECT_FALSE(h.view().startButton()->isEnabled());

    h.store->selectedClip = h.store->project->clips[0].id;
    h.settle();
    EXPECT_EQ(h.view().message()->text(), QStringLiteral("현재 클립 보정으로 노드를 시작합니다."));
    ASSERT_TRUE(h.view().startButton()->isEnabled());
    h.view().startButton()->click();
    h.settle();
    EXPECT_TRUE(h.store->project->clips[0].colorGraph.has_value());
    ASSERT_NE(h.view().canvas(), nullptr);
    EXPECT_EQ(h.view().header()->text(), QStringLiteral("인터뷰"));
}

// Walks the selection through a chain of two corrections and checks which buttons exist and which
// are enabled. The order buttons are absent, not merely disabled, for the source and the output.
TEST(VideoColorGraphPanel, TheToolbarFollowsTheSelectedNode) {
    GraphPanel h;
    struct Case {
        const char* why;
        std::function<Uuid(GraphPanel&)> select;
        bool parallel;
        bool nodeControls;
        bool earlier, later;
    };
    addSerialColorNode(*h.store);  // source → correction → 보정 2 → output
    h.settle();
    // The added node sits at the end of the node list, behind the output, although it comes before
    // the output in the chain. List order therefore says nothing about processing order.
    const Uuid second = h.graph().nodes.back().id;
    // The first correction can't go earlier because only the source precedes it, and the second
    // can't go later because only the output follows.
    const Case cases[] = {
        {"source", [](GraphPanel& g) { return g.source; }, false, false, false, false},
        {"output", [](GraphPanel& g) { return g.output; }, false, false, false, false},
        {"first of the chain", [](GraphPanel& g) { return g.correction; }, true, true, false, true},
        {"second of the chain", [&](GraphPanel&) { return second; }, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        h.view().clickCard(c.select(h));
        h.settle();
        EXPECT_TRUE(h.view().serialButton()->isEnabled());
        EXPECT_EQ(h.view().parallelButton()->isEnabled(), c.parallel);
        ASSERT_EQ(h.view().earlierButton() != nullptr, c.nodeControls);
        // Without this, the checks below would dereference null for the source and the output.
        if (!c.nodeControls) continue;
        EXPECT_EQ(h.view().earlierButton()->isEnabled(), c.earlier);
        EXPECT_EQ(h.view().laterButton()->isEnabled(), c.later);
        EXPECT_EQ(h.view().earlierButton()->toolTip(),
                  c.earlier ? QStringLiteral("먼저 적용") : QStringLiteral("직렬로 이어진 보정 노드만 순서를 바꿀 수 있습니다."));
        EXPECT_TRUE(h.view().nodeEnabledBox()->isChecked());
    }

    // While busy no order button works.
    h.store->isBusy = true;
    h.settle();
    EXPECT_FALSE(h.view().earlierButton()->isEnabled());
    h.store->isBusy = false;
    h.settle();

    // The order button, the node switch, the whole-graph switch and delete each make one step.
    const std::size_t undos = h.undoCount();
    h.view().earlierButton()->click();
    h.settle();
    EXPECT_EQ(h.node(h.output).inputs[0].nodeID, h.correction);
    h.view().nodeEnabledBox()->click();
    h.settle();
    EXPECT_FALSE(h.node(second).isEnabled);
    h.view().graphEnabledBox()->click();
    h.settle();
    EXPECT_FALSE(h.graph().isEnabled);
    EXPECT_EQ(h.graph().nodes.size(), 4u) << "switching the graph off keeps it";
    h.view().deleteButton()->click();
    h.settle();
    EXPECT_EQ(h.graph().nodes.size(), 3u);
    EXPECT_EQ(h.undoCount(), undos + 4);
}

// A connection takes two clicks: an output port starts it and an input port completes or drops it.
// In between, the panel holds it as interaction state and shows a banner.
TEST(VideoColorGraphPanel, AConnectionWaitsForAnInputPortAndResetsWithTheClip) {
    GraphPanel h;
    addSerialColorNode(*h.store);
    h.settle();
    const Uuid second = h.graph().nodes.back().id;

    h.view().clickOutputPort(h.source);
    h.settle();
    ASSERT_NE(h.view().banner(), nullptr);
    EXPECT_EQ(h.view().banner()->text(), QStringLiteral("소스 → 연결할 입력점을 클릭하세요"));
    h.view().clickInputPort(second, 0);
    h.settle();
    // The input read from the first correction before, so connecting replaces the source of an
    // existing input instead of adding another one.
    EXPECT_EQ(h.node(second).inputs[0].nodeID, h.source);
    EXPECT_EQ(h.view().banner(), nullptr);

    // Into its own input: no connection, and nothing pending afterwards.
    const VideoColorGraph before = h.graph();
    h.view().clickOutputPort(second);
    h.view().clickInputPort(second, 0);
    h.settle();
    EXPECT_EQ(h.graph(), before);
    EXPECT_FALSE(h.view().interaction().connecting);

    // Without a pending connection an input port selects its node.
    h.view().clickInputPort(h.output, 0);
    EXPECT_EQ(*h.store->selectedColorNode, h.output);

    // A deleted pending source is named "노드"; another clip clears the pending connection.
    h.view().clickOutputPort(second);
    deleteColorNode(*h.store, second);
    h.settle();
    EXPECT_EQ(h.view().banner()->text(), QStringLiteral("노드 → 연결할 입력점을 클릭하세요"));
    // The selection leaves the clip and returns before any events run, so it ends where it began.
    // The pending connection must still be gone, which means the change in between has to be
    // noticed and not just the final value.
    h.store->selectedClip = h.store->project->clips[1].id;
    h.store->selectedClip = h.store->project->clips[0].id;
    h.settle();
    EXPECT_FALSE(h.view().interaction().connecting);
    EXPECT_EQ(h.view().banner(), nullptr);
}

// A drag lives in the interaction state until endDrag, which turns the offset into a stored
// position and clears the dragged id.
TEST(VideoColorGraphPanel, DraggingACardCommitsItsPlaceOnce) {
    GraphPanel h;
    h.view().updateDrag(h.source, QSizeF(-40, 0));
    EXPECT_EQ(h.view().interaction().dragging, h.source);
    EXPECT_EQ(h.node(h.source).position, (NormalizedPoint{0, 120})) << "nothing stored during the drag";
    h.view().endDrag(h.source, QSizeF(-100, -100));
    h.settle();
    EXPECT_EQ(h.node(h.source).position, (NormalizedPoint{0, 90}));
    EXPECT_FALSE(h.view().interaction().dragging);
    const std::size_t undos = h.undoCount();
    h.view().endDrag(h.source, QSizeF(0, 0));
    EXPECT_EQ(h.undoCount(), undos) << "a drag back to where it started changes nothing";
}

// The lone correction lies between source and output with no correction beside it, so both order
// entries are listed but disabled. The source offers no order, bypass or delete entries.
TEST(VideoColorGraphPanel, TheCardMenuOffersWhatTheNodeAllows) {
    GraphPanel h;
    // The menu is made without a parent, so the unique_ptr owns it. Disabled entries get a suffix,
    // which lets one list comparison check titles, order and state together.
    const auto titles = [&](const Uuid& id) {
        std::unique_ptr<QMenu> menu(h.view().makeCardMenu(id, nullptr));
        QStringList list;
        for (QAction* a : menu->actions()) list << a->text() + (a->isEnabled() ? "" : "(꺼짐)");
        return list;
    };
    EXPECT_EQ(titles(h.source), (QStringList{"선택", "이름 변경"}));
    EXPECT_EQ(titles(h.correction), (QStringList{"선택", "이름 변경", "먼저 적용(꺼짐)", "나중에 적용(꺼짐)", "우회", "삭제"}));

    std::unique_ptr<QMenu> menu(h.view().makeCardMenu(h.correction, nullptr));
    // The switch entry keeps its index and changes its title with the node's state. The title is
    // read from a newly built menu, since each call to titles makes its own.
    menu->actions()[4]->trigger();  // 우회
    h.settle();
    EXPECT_FALSE(h.node(h.correction).isEnabled);
    EXPECT_EQ(titles(h.correction).at(4), QStringLiteral("사용"));
}

// Delivers the key straight to the widget and returns once it is handled, so neither keyboard
// focus nor a visible window is needed. sendEvent does not take ownership, so the event can live
// on the stack.
void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

// Goes through the three ways an edit can end: Return stores the trimmed name, Escape drops the
// draft without an undo step, and an empty draft is refused. The field is fetched again after each
// double click, because renaming ends with the commit.
TEST(VideoColorGraphPanel, RenamingOnTheCardCommitsThroughTheStoresDraft) {
    GraphPanel h;
    h.view().doubleClickCard(h.correction);
    h.settle();
    VideoColorNodeNameField* field = h.view().renameField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("보정 1"));
    field->beginEditing();
    field->setText(QStringLiteral("  피부  "));
    press(field, Qt::Key_Return);
    h.settle();
    EXPECT_EQ(h.node(h.correction).name, Text("피부"));
    EXPECT_FALSE(h.view().interaction().renamingNode) << "the card shows its name again";

    // Escape restores the shown name and records nothing.
    h.view().doubleClickCard(h.correction);
    h.settle();
    field = h.view().renameField();
    ASSERT_NE(field, nullptr);
    const std::size_t undos = h.undoCount();
    field->beginEditing();
    field->setText(QStringLiteral("다른 이름"));
    press(field, Qt::Key_Escape);
    h.settle();
    EXPECT_EQ(h.node(h.correction).name, Text("피부"));
    EXPECT_EQ(h.undoCount(), undos);

    // An emptied name is not stored; the field shows the name again.
    h.view().doubleClickCard(h.correction);
    h.settle();
    field = h.view().renameField();
    ASSERT_NE(field, nullptr);
    field->beginEditing();
    field->setText(QString());
    field->finishEditing();
    // Read without running events first, so finishEditing itself has to put the name back.
    EXPECT_EQ(field->text(), QStringLiteral("피부"));
    EXPECT_EQ(h.node(h.correction).name, Text("피부"));
}

// The details section is built directly on the store here, outside the panel, so the draft has to
// be committed by the store and the field alone.
TEST(VideoColorGraphPanel, SelectingAnotherClipCommitsTheNameBeingTyped) {
    GraphPanel h;
    auto details = std::make_unique<VideoColorNodeDetails>(h.store, h.node(h.correction));
    VideoColorNodeNameField* field = details->nameField();
    field->beginEditing();
    field->setText(QStringLiteral("하늘"));
    h.store->selectedClip = h.store->project->clips[1].id;
    h.settle();
    EXPECT_EQ(h.node(h.correction).name, Text("하늘")) << "committed to the node of the clip selected before";

    // An undo while typing: the commit is refused and the field shows the node's name.
    h.store->selectedClip = h.store->project->clips[0].id;
    // The new section is built before the old one is destroyed, and the old name field goes with
    // it, so the pointer has to be fetched again.
    details = std::make_unique<VideoColorNodeDetails>(h.store, h.node(h.correction));
    field = details->nameField();
    field->beginEditing();
    field->setText(QStringLiteral("바다"));
    // This undoes the earlier commit of "하늘", so the node is called "보정 1" again while "바다" is
    // still being typed. Finishing must neither store the draft nor bring back the undone name.
    h.store->applyUndoRedo(false);
    field->finishEditing();
    EXPECT_EQ(h.node(h.correction).name, Text("보정 1"));
    EXPECT_EQ(field->text(), QStringLiteral("보정 1"));
}

// The section is given a copy of a node, so a test can add a mask or an extra input without
// touching the stored graph. Weights are the exception: setting one writes to the live node of the
// same id.
TEST(VideoColorGraphPanel, NodeDetailsShowTheMaskButtonAndTheMixWeights) {
    GraphPanel h;
    struct Case {
        const char* why;
        bool mask;
        QString button;
    };
    for (const Case& c : {Case{"no mask", false, QStringLiteral("영역 마스크")}, Case{"a mask", true, QStringLiteral("마스크 편집")}}) {
        SCOPED_TRACE(c.why);
        VideoColorNode node = h.node(h.correction);
        if (c.mask) node.mask = LayerMask{};
        VideoColorNodeDetails details(h.store, node);
        ASSERT_NE(details.maskButton(), nullptr);
        EXPECT_EQ(details.maskButton()->text(), c.button);
        EXPECT_TRUE(details.weightSliders().empty());
    }
    EXPECT_EQ(VideoColorNodeDetails(h.store, h.node(h.source)).maskButton(), nullptr);

    h.store->selectedColorNode = h.correction;
    addParallelColorBranch(*h.store);
    h.settle();
    // The new mix is last in the list and has two inputs, the first correction and the added
    // branch. The third input exists only in the copy below, names no node and so gets the generic
    // label.
    const VideoColorNode mix = h.graph().nodes.back();
    VideoColorNode withStranger = mix;
    withStranger.inputs.push_back({Uuid::random(), 0.5});
    VideoColorNodeDetails details(h.store, withStranger);
    ASSERT_EQ(details.weightSliders().size(), 3u);
    EXPECT_EQ(details.weightSliders()[0]->accessibilityLabel(), QStringLiteral("보정 1"));
    EXPECT_EQ(details.weightSliders()[1]->accessibilityLabel(), QStringLiteral("병렬 보정"));
    EXPECT_EQ(details.weightSliders()[2]->accessibilityLabel(), QStringLiteral("입력"));

    struct Weight {
        double typed, stored;
    };
    // Typed weights are limited to 0 through 1: -2 becomes 0, 7 becomes 1, and NaN counts as 0.
    // The order matters, as the last case leaves the second input at 0 for the step that follows.
    for (Weight w : {Weight{0.3, 0.3}, Weight{-2, 0}, Weight{7, 1}, Weight{std::nan(""), 0}}) {
        details.setWeight(1, w.typed);
        EXPECT_EQ(h.node(mix.id).inputs[1].weight, w.stored);
        EXPECT_EQ(details.weight(1), w.stored);
    }
    details.setWeight(0, 0);  // the other input weighs 0 already
    EXPECT_EQ(*h.store->error, std::string(colorgraph::kParallelMessage)) << "a mix needs some weight";
    EXPECT_EQ(h.node(mix.id).inputs[0].weight, 1);
    EXPECT_EQ(details.weight(2), 0.5) << "an input the live node lacks shows the section's own value";
}

// No node is selected at first, yet the control is enabled, because the correction serves as the
// effective node. Choosing a segment stores a comparison tied to that node's id.
TEST(VideoColorGraphPanel, TheBottomRowComparesTheSelectedCorrectionNode) {
    GraphPanel g;
    ColorNodePreviewControlView* control = g.view().comparisonControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->segment(ColorNodePreviewChoice::final)->text(), QStringLiteral("최종"));
    EXPECT_EQ(control->segment(ColorNodePreviewChoice::before)->text(), QStringLiteral("노드 전"));
    EXPECT_EQ(control->segment(ColorNodePreviewChoice::through)->text(), QStringLiteral("노드까지"));
    EXPECT_EQ(control->toolTip(), QStringLiteral("선택 노드의 입력·출력을 비교합니다. 저장과 내보내기에는 최종 보정이 적용됩니다."));
    EXPECT_LE(control->maximumWidth(), 260);
    EXPECT_TRUE(control->isEnabled()) << "the started graph's correction node is the effective node";
    EXPECT_EQ(control->shownChoice(), ColorNodePreviewChoice::final);

    control->segment(ColorNodePreviewChoice::before)->click();
    g.settle();
    control = g.view().comparisonControl();
    // The store's field is itself a wrapper around an optional, so the first dereference reaches
    // the optional and the second the comparison inside it.
    ASSERT_TRUE(g.store->colorNodeComparison->has_value());
    EXPECT_EQ((*g.store->colorNodeComparison)->nodeID, g.correction);
    EXPECT_EQ(control->shownChoice(), ColorNodePreviewChoice::before);

    // Another node: the comparison ends and the control is off for the output node.
    selectColorNode(*g.store, g.output);
    g.settle();
    control = g.view().comparisonControl();
    EXPECT_FALSE(g.store->colorNodeComparison->has_value());
    EXPECT_FALSE(control->isEnabled());
    EXPECT_EQ(control->shownChoice(), ColorNodePreviewChoice::final);
}

}  // namespace
}  // namespace kavri::test
