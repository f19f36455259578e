/*
 * Checks the logic behind the mask panel: the mask menu, field and slider bindings, the settings
 * shown for the current tool or component, thumbnails, adjustments, range bounds and automatic
 * selection. A menu action goes through a target that is taken beforehand and looked up again when
 * the action runs; a binding likewise checks its mask or component when it is used. In both cases
 * an edit that changes nothing, or whose target is gone, must leave the project and the undo count
 * as they were. The photo tests share one fixture, whose undo count starts at zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Store/StudioStoreMaskPanel.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using K = MaskMenuAction::Kind;

// For a linear shape the default points are its start and end. For a radial one they mean a centre
// at (0.2, 0.2) and half-extents of 0.4 and 0.5.
MaskComponent shape(MaskTool tool, std::vector<NormalizedPoint> points = {{0.2, 0.2}, {0.6, 0.7}}) {
    MaskComponent c;
    c.tool = tool;
    c.points = std::move(points);
    return c;
}

LayerMask named(const std::string& name, std::vector<MaskComponent> components) {
    LayerMask m;
    m.name = Text(name);
    m.components = std::move(components);
    return m;
}

// The photo project with layer A selected; A holds masks A1 (three components: a brush, a
// linear gradient and a radial one), A2 and A3 (no components); A1 is selected.
struct PanelStore {
    StoreHarness h;
    // The masks are made before the project, which gets copies. So a test can compare stored masks
    // with these by id and by value.
    LayerMask a1 = named("A1", {shape(MaskTool::brush, {{0.3, 0.3}}), shape(MaskTool::linear), shape(MaskTool::radial)});
    LayerMask a2 = named("A2", {});
    LayerMask a3 = named("A3", {});
    StudioStore& s() { return *h.store; }
    // The masks are put in before the project is opened, not by an edit, so steps() starts at 0
    // and tests can expect exact counts.
    PanelStore() {
        StudioProject p = makePhotoProject();
        p.layers.mutableAt(0).masks = CowList<LayerMask>{a1, a2, a3};
        h.open(p);
        h.store->selectedLayer = h.store->project->layers[0].id;
        h.store->selectedMask = a1.id;
        h.settle();
    }
    std::vector<LayerMask> masks() const { return h.store->project->layers[0].masks->toVector(); }
    LayerMask mask(std::size_t i) const { return masks()[i]; }
    std::size_t steps() const { return h.undoCount(Workspace::image); }
    // Without a component id the target is the whole mask. A missing target is reported with
    // EXPECT, as ASSERT only works in functions returning void, and the empty target lets the test
    // run on.
    MaskMenuTarget target(const Uuid& mask, std::optional<Uuid> component = std::nullopt) {
        std::optional<MaskMenuTarget> t = maskMenuTarget(s(), mask, component);
        EXPECT_TRUE(t.has_value());
        return t.value_or(MaskMenuTarget{});
    }
};

// Flattens a menu to its texts, with a dash for a divider, so one comparison covers the labels,
// their order and the groups. Children and the destructive flag are not included and are checked
// apart.
std::vector<std::string> texts(const std::vector<MaskMenuItem>& items) {
    std::vector<std::string> out;
    for (const MaskMenuItem& i : items) out.push_back(i.kind == MaskMenuItem::Kind::divider ? "—" : i.text);
    return out;
}

TEST(MaskMenu, ItemsFollowTheTargetAndTheFlagsOfItsMaskOrComponent) {
    PanelStore t;
    const MaskComponent linear = t.a1.components[1];
    const std::vector<MaskMenuItem> component = maskMenuItems(t.s(), t.target(t.a1.id, linear.id));
    EXPECT_EQ(texts(component),
              (std::vector<std::string>{"선택 영역 · " + linear.displayName(), "이름 변경…", "선택 영역 반전", "빼기로 변경",
                                        "선택 영역 복제", "선택 영역 숨기기", "—", "선택 영역 삭제", "—", "마스크 전체"}));
    EXPECT_TRUE(component[7].destructive);
    EXPECT_EQ(texts(component.back().children),
              (std::vector<std::string>{"마스크 · A1", "이름 변경…", "마스크 전체 반전", "마스크 복제", "마스크 복제 후 반전",
                                        "마스크 효과 숨기기", "—", "마스크 삭제"}));
    // Index 1 is the rename item. If its target kept the component id, renaming the mask from here
    // would rename the component.
    EXPECT_FALSE(component.back().children[1].target.componentID) << "the submenu acts on the whole mask";

    // Labels follow the current state.
    t.s().applyProjectEdit([&](StudioProject& p) {
        LayerMask& m = p.layers.mutableAt(0).masks->mutableAt(0);
        m.inverted = true;
        m.isEnabled = false;
        m.components[1].inverted = true;
        m.components[1].isEnabled = false;
        m.components[1].operation = MaskOperation::subtract;
    });
    const std::vector<std::string> after = texts(maskMenuItems(t.s(), t.target(t.a1.id, linear.id)));
    // Each label names what the action will do next: a subtracting component offers to add, a
    // hidden one to show. The flags change the words and not the layout, so the items stay at the
    // indices of the first list.
    EXPECT_EQ(after[2], "선택 영역 반전 해제");
    EXPECT_EQ(after[3], "추가로 변경");
    EXPECT_EQ(after[5], "선택 영역 표시");
    const std::vector<std::string> whole = texts(maskMenuItems(t.s(), t.target(t.a1.id)));
    EXPECT_EQ(whole[2], "마스크 전체 반전 해제");
    EXPECT_EQ(whole[5], "마스크 효과 표시");
}

TEST(MaskMenu, AStaleTargetShowsNothingAndChangesNothing) {
    struct Case {
        const char* why;
        std::function<void(PanelStore&)> stale;
    };
    const Case cases[] = {
        {"another layer selected", [](PanelStore& t) { t.s().selectedLayer = t.s().project->layers[1].id; }},
        {"the store is busy", [](PanelStore& t) { t.s().isBusy = true; }},
        {"the component deleted elsewhere",
         [](PanelStore& t) {
             t.s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks->mutableAt(0).components.erase(
                                                               p.layers.mutableAt(0).masks->mutableAt(0).components.begin() + 1); });
         }},
        {"another project", [](PanelStore& t) {
             StudioProject other = *t.s().project;
             // Only the project id differs. The layer, mask and component ids all still match, so
             // they are not enough to accept the target.
             other.id = Uuid::random();
             t.s().project = other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PanelStore t;
        const MaskMenuTarget target = t.target(t.a1.id, t.a1.components[1].id);
        c.stale(t);
        // Read after the stale change, which may itself edit the project, so that the comparison
        // covers only the menu calls.
        const StudioProject before = *t.s().project;
        const std::size_t steps = t.steps();
        EXPECT_TRUE(maskMenuItems(t.s(), target).empty());
        for (K kind : {K::invert, K::remove, K::duplicate}) performMaskMenuAction(t.s(), MaskMenuAction::of(kind), target);
        performMaskMenuAction(t.s(), MaskMenuAction::rename("새 이름"), target);
        EXPECT_EQ(*t.s().project, before);
        EXPECT_EQ(t.steps(), steps);
    }
}

TEST(MaskMenu, ComponentActionsChangeOneComponentAsOneStep) {
    struct Case {
        MaskMenuAction action;
        std::function<void(const PanelStore&, const MaskComponent& source)> check;
    };
    const Case cases[] = {
        {MaskMenuAction::of(K::invert),
         [](const PanelStore& t, const MaskComponent&) { EXPECT_EQ(t.mask(0).components[1].inverted, std::optional<bool>(true)); }},
        {MaskMenuAction::of(K::toggleVisibility),
         [](const PanelStore& t, const MaskComponent&) { EXPECT_EQ(t.mask(0).components[1].isEnabled, std::optional<bool>(false)); }},
        {MaskMenuAction::of(K::toggleOperation),
         [](const PanelStore& t, const MaskComponent&) { EXPECT_EQ(t.mask(0).components[1].operation, MaskOperation::subtract); }},
        {MaskMenuAction::of(K::remove),
         [](const PanelStore& t, const MaskComponent& source) {
             // Index 1 now holds the radial that followed the removed component. The selection is
             // cleared rather than moved to it.
             ASSERT_EQ(t.mask(0).components.size(), 2u);
             EXPECT_NE(t.mask(0).components[1].id, source.id);
             EXPECT_FALSE(t.h.store->selectedMaskComponent->has_value());
         }},
        {MaskMenuAction::of(K::duplicate),
         [](const PanelStore& t, const MaskComponent& source) {
             // The copy goes right after its source: the source stays at 1, the copy is at 2, and
             // the radial moves to 3.
             ASSERT_EQ(t.mask(0).components.size(), 4u);
             const MaskComponent copy = t.mask(0).components[2];
             EXPECT_NE(copy.id, source.id);
             EXPECT_EQ(copy.label, std::optional<Text>(Text(source.displayName() + " 복사")));
             EXPECT_EQ(copy.points, source.points);
             EXPECT_EQ(*t.h.store->selectedMaskComponent, copy.id) << "the copy is selected";
         }},
        {MaskMenuAction::of(K::duplicateInverted),
         [](const PanelStore& t, const MaskComponent& source) {
             EXPECT_EQ(t.mask(0).components[2].inverted, std::optional<bool>(true));
             EXPECT_EQ(t.mask(0).components[1], source) << "the source stays";
         }},
        {MaskMenuAction::rename("  \n하늘  "),
         [](const PanelStore& t, const MaskComponent&) {
             EXPECT_EQ(t.mask(0).components[1].label, std::optional<Text>(Text("하늘")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action.kind));
        PanelStore t;
        t.s().maskEditingEnabled = true;
        // The middle one of three components, so an action that hit a neighbour would fail the
        // checks.
        const MaskComponent source = t.a1.components[1];
        performMaskMenuAction(t.s(), c.action, t.target(t.a1.id, source.id));
        c.check(t, source);
        EXPECT_EQ(t.steps(), 1u);
        EXPECT_FALSE(*t.s().maskEditingEnabled) << "every action in a photo workspace ends mask drawing";
        EXPECT_EQ(*t.s().selectedMask, t.a1.id);
    }
}

TEST(MaskMenu, RenamesAreTrimmedCutAndIgnoredWhenEmptyOrUnchanged) {
    PanelStore t;
    const MaskMenuTarget whole = t.target(t.a1.id);
    for (const char* blank : {"", "   ", " \n\t "}) performMaskMenuAction(t.s(), MaskMenuAction::rename(blank), whole);
    performMaskMenuAction(t.s(), MaskMenuAction::rename("A1"), whole);
    EXPECT_EQ(t.steps(), 0u) << "blank names and the current name record nothing";
    EXPECT_EQ(t.mask(0).name, Text("A1"));

    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "가";
    performMaskMenuAction(t.s(), MaskMenuAction::rename(longName), whole);
    // The limit is 120 characters, not bytes. Each 가 takes 3 bytes in UTF-8, so 360 of the 600
    // bytes stay; a cut at 120 bytes would leave only 40 characters.
    EXPECT_EQ(t.mask(0).name.str(), longName.substr(0, 120 * std::string("가").size()));
    EXPECT_EQ(maskMenuCurrentName(t.s(), whole), t.mask(0).name.str());
}

TEST(MaskMenu, WholeMaskDuplicatesGetNewIdsAndDeletesSelectTheFirstMaskLeft) {
    {
        PanelStore t;
        performMaskMenuAction(t.s(), MaskMenuAction::of(K::duplicateInverted), t.target(t.a1.id));
        ASSERT_EQ(t.masks().size(), 4u);
        const LayerMask copy = t.mask(1);
        EXPECT_EQ(copy.name, Text("A1 복사"));
        EXPECT_NE(copy.id, t.a1.id);
        EXPECT_TRUE(copy.inverted);
        EXPECT_EQ(t.mask(0), t.a1) << "the source mask is untouched";
        ASSERT_EQ(copy.components.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            // The components need new ids as well: a selection or a menu target finds a component
            // by its id, and a copy that kept the id could be taken for its source.
            EXPECT_NE(copy.components[i].id, t.a1.components[i].id);
            EXPECT_EQ(copy.components[i].points, t.a1.components[i].points);
        }
        EXPECT_EQ(*t.s().selectedMask, copy.id);
        EXPECT_FALSE(t.s().selectedMaskComponent->has_value());
    }
    {
        PanelStore t;
        // a3 is the last mask, so a2 is its neighbour and a1 the first; the two rules would give
        // different answers.
        t.s().selectedMask = t.a3.id;
        performMaskMenuAction(t.s(), MaskMenuAction::of(K::remove), t.target(t.a3.id));
        EXPECT_EQ(t.masks().size(), 2u);
        EXPECT_EQ(*t.s().selectedMask, t.a1.id) << "the first mask, not the neighbour";
    }
    {
        PanelStore t;
        t.s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = CowList<LayerMask>{t.a2}; });
        // Both flags are turned on so that the deletion is seen to clear them: with no mask left
        // there is nothing to overlay or draw on.
        t.s().showMaskOverlay = true;
        t.s().maskEditingEnabled = true;
        performMaskMenuAction(t.s(), MaskMenuAction::of(K::remove), t.target(t.a2.id));
        EXPECT_TRUE(t.masks().empty());
        EXPECT_FALSE(t.s().selectedMask->has_value());
        EXPECT_FALSE(*t.s().showMaskOverlay);
        EXPECT_FALSE(*t.s().maskEditingEnabled);
    }
    {
        PanelStore t;
        // Adding or subtracting is a property of a component within its mask, so the action has no
        // meaning for a target without a component id.
        performMaskMenuAction(t.s(), MaskMenuAction::of(K::toggleOperation), t.target(t.a1.id));
        EXPECT_EQ(t.steps(), 0u) << "no operation on a whole mask";
    }
}

TEST(MaskMenu, AColourNodeMaskIsClearedAndNeverDuplicated) {
    StoreHarness h;
    StudioProject p = makeVideoProject();
    VideoColorGraph graph;
    VideoColorNode node;
    node.id = Uuid::random();
    node.name = Text("보정");
    node.kind = VideoColorNodeKind::correction;
    // A node holds one optional mask and not a list, so there is no place for a second one. That
    // is why the menu leaves out both duplicate items, and why the action has to refuse as well.
    node.mask = named("노드 마스크", {shape(MaskTool::radial)});
    graph.nodes.push_back(node);
    p.clips.mutableAt(0).colorGraph = graph;
    h.open(p);
    StudioStore& s = *h.store;
    s.selectedClip = s.project->clips[0].id;
    s.videoMaskNodeID = node.id;
    s.selectedMask = node.mask->id;
    s.showMaskOverlay = true;
    const std::optional<MaskMenuTarget> target = maskMenuTarget(s, node.mask->id, std::nullopt);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->nodeID, std::optional<Uuid>(node.id));
    const std::vector<std::string> items = texts(maskMenuItems(s, *target));
    EXPECT_EQ(std::count(items.begin(), items.end(), "마스크 복제"), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), "마스크 복제 후 반전"), 0);
    const StudioProject before = *s.project;
    // Called directly, as leaving an item out of the menu does not stop the action from being
    // performed.
    performMaskMenuAction(s, MaskMenuAction::of(K::duplicate), *target);
    EXPECT_EQ(*s.project, before);

    performMaskMenuAction(s, MaskMenuAction::of(K::remove), *target);
    EXPECT_FALSE(s.project->clips[0].colorGraph->nodes[0].mask.has_value());
    EXPECT_FALSE(s.selectedMask->has_value());
    EXPECT_FALSE(*s.maskEditingEnabled);
    EXPECT_FALSE(*s.showMaskOverlay);
}

TEST(MaskPanelValues, FieldEntriesAreScaledClampedAndRefusedWhenNotFinite) {
    struct Case {
        double entry, scale, lower, upper;
        std::optional<double> stored;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The entry is divided by the scale and then held to the bounds: 250 / 100 = 2.5 becomes 1,
    // and 20 / 100 = 0.2 becomes 0.15. Infinity has to be refused before that step, as clamping
    // would turn it into a valid 1.
    for (const Case& c : {Case{50, 100, 0, 1, 0.5}, Case{250, 100, 0, 1, 1}, Case{20, 100, 0, 0.15, 0.15},
                          Case{-3, 100, 0, 1, 0}, Case{5, 1, -4, 4, 4}, Case{0, 1, 0.25, 2, 0.25},
                          Case{inf, 100, 0, 1, std::nullopt}, Case{std::nan(""), 1, 0, 1, std::nullopt}}) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(scaledFieldEntry(c.entry, c.scale, c.lower, c.upper), c.stored);
    }
}

TEST(MaskPanelBindings, MaskAndComponentBindingsWriteOnlyTheirTarget) {
    PanelStore t;
    const MaskPanelBinding<double> density = maskPanelMaskBinding(t.s(), &LayerMask::density, 1.0);
    density.set(0.5);
    EXPECT_EQ(t.mask(0).density, 0.5);
    EXPECT_EQ(t.steps(), 1u);

    // A slider drag is one undo step however many values it passes.
    maskSliderEditingChanged(t.s(), true, true);
    for (double v : {0.4, 0.3, 0.2}) density.set(v);
    maskSliderEditingChanged(t.s(), false, true);
    EXPECT_EQ(t.mask(0).density, 0.2);
    EXPECT_EQ(t.steps(), 2u);

    // A component binding made for one component drops writes once another is selected.
    t.s().selectMaskComponent(t.a1.components[1].id);
    // The binding remembers the component that is selected now. Following the selection instead
    // would send a late slider value to a different component.
    const MaskPanelBinding<double> opacity = maskPanelComponentBinding(t.s(), &MaskComponent::opacity, 1.0);
    opacity.set(0.7);
    EXPECT_EQ(t.mask(0).components[1].opacity, 0.7);
    t.s().selectMaskComponent(t.a1.components[2].id);
    opacity.set(0.2);
    EXPECT_EQ(t.mask(0).components[1].opacity, 0.7);
    EXPECT_EQ(t.mask(0).components[2].opacity, 1);

    // A deleted mask reads as the fallback and takes no writes.
    const MaskPanelBinding<double> feather = maskPanelMaskBinding(t.s(), &LayerMask::feather, 0.0);
    t.s().applyProjectEdit([&](StudioProject& p) { p.layers.mutableAt(0).masks = CowList<LayerMask>{t.a2}; });
    EXPECT_EQ(feather.get(), 0);
    // The stored density was 0.2 before the mask went, so 1 can only be the fallback.
    EXPECT_EQ(density.get(), 1);
    const StudioProject before = *t.s().project;
    feather.set(0.1);
    EXPECT_EQ(*t.s().project, before);
}

TEST(MaskPanelSettings, TheFeatherControlAndTitleFollowWhatIsEdited) {
    struct Case {
        const char* why;
        std::function<void(PanelStore&)> set;
        MaskFeatherControl control;
        std::string title;
    };
    // While a tool is drawing, the tool decides; otherwise the selected component does. In these
    // rows the brush and the radial component have a feather of their own, while the linear tool
    // and the linear component fall back to the mask's.
    const Case cases[] = {
        {"no component, not drawing", [](PanelStore& t) { t.s().selectedMaskComponent = std::nullopt; },
         MaskFeatherControl::maskFeather, "마스크 전체"},
        {"drawing with the brush",
         [](PanelStore& t) { t.s().activateMaskTool(MaskTool::brush, MaskOperation::add, false); },
         MaskFeatherControl::brushFeather, "브러시"},
        {"drawing with the linear tool",
         [](PanelStore& t) { t.s().activateMaskTool(MaskTool::linear, MaskOperation::subtract, false); },
         MaskFeatherControl::maskFeather, "선형"},
        {"a radial component", [](PanelStore& t) { t.s().selectMaskComponent(t.a1.components[2].id); },
         MaskFeatherControl::componentFeather, "방사형 그라디언트"},
        {"a linear component", [](PanelStore& t) { t.s().selectMaskComponent(t.a1.components[1].id); },
         MaskFeatherControl::maskFeather, "선형 그라디언트"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PanelStore t;
        c.set(t);
        EXPECT_EQ(maskFeatherControl(t.s()), c.control);
        EXPECT_EQ(maskSettingsTitle(t.s()), c.title);
    }
    PanelStore t;
    MaskComponent range;
    // The range decides which controls are shown and not the tool, which is left at its default
    // here.
    range.colorRange = ColorRangeMask{};
    t.s().updateSelectedLayerMask([&](LayerMask& m) { m.components.push_back(range); });
    t.s().selectMaskComponent(range.id);
    EXPECT_EQ(maskFeatherControl(t.s()), MaskFeatherControl::rangeControls);
}

TEST(MaskPanelSettings, ReferenceSizeCoordinatesAndTitles) {
    PanelStore t;
    t.s().applyProjectEdit([](StudioProject& p) {
        p.assets.mutableAt(0).width = 4000;
        p.assets.mutableAt(0).height = 3000;
    });
    EXPECT_EQ(componentReferenceSize(t.s()), 3000);
    EXPECT_DOUBLE_EQ(maskThumbnailAspectRatio(t.s()), 4000.0 / 3000.0);
    // A text layer measures by the canvas.
    t.s().applyProjectEdit([](StudioProject& p) {
        p.layers.mutableAt(0).textRecipe = CaptionStyle{};
        // The picture is still 4000 × 3000, so 1080 and 1080 / 1350 = 0.8 can only come from the
        // canvas.
        p.imageCanvas = ImageCanvas{1080, 1350};
    });
    EXPECT_EQ(componentReferenceSize(t.s()), 1080);
    EXPECT_DOUBLE_EQ(maskThumbnailAspectRatio(t.s()), 1080.0 / 1350.0);
    // The zero height wins over the canvas size although the layer still has its text recipe: the
    // ratio is 1, not 0.8, and no division by zero takes place.
    t.s().applyProjectEdit([](StudioProject& p) { p.assets.mutableAt(0).height = 0; });
    EXPECT_EQ(maskThumbnailAspectRatio(t.s()), 1) << "a picture without height gets square thumbnails";
    t.s().selectedLayer = std::nullopt;
    EXPECT_EQ(componentReferenceSize(t.s()), 1);

    PanelStore c;
    c.s().selectMaskComponent(c.a1.components[1].id);
    const auto points = maskPanelComponentBinding(c.s(), &MaskComponent::points, std::vector<NormalizedPoint>{});
    // The flag picks the vertical axis and values are in percent: point 1 is (0.6, 0.7), so its y
    // reads 70.
    EXPECT_DOUBLE_EQ(componentCoordinate(points, 1, true), 70);
    // 150 percent is held to 1 and −5 to 0. The write to point 5, which does not exist, and the
    // write of infinity are dropped, which leaves the second point as it was.
    setComponentCoordinate(points, 0, false, 150);
    setComponentCoordinate(points, 0, true, -5);
    setComponentCoordinate(points, 5, true, 50);
    setComponentCoordinate(points, 1, false, std::numeric_limits<double>::infinity());
    EXPECT_EQ(c.mask(0).components[1].points, (std::vector<NormalizedPoint>{{1, 0}, {0.6, 0.7}}));
    EXPECT_EQ(componentCoordinate(points, 5, false), 0);

    struct Title {
        MaskComponent component;
        std::string title;
    };
    MaskComponent labelled = shape(MaskTool::linear);
    labelled.label = Text("하늘");
    for (const Title& x : {Title{shape(MaskTool::linear), "선형 그라디언트"}, Title{shape(MaskTool::radial), "방사형 그라디언트"},
                           Title{shape(MaskTool::polygon), "다각형"}, Title{labelled, labelled.displayName()}})
        EXPECT_EQ(maskComponentTitle(x.component), x.title);
}

TEST(MaskPanelList, ThumbnailInputsAndListHeight) {
    // The same two masks without components need 205, so three component rows would add 370 − 205
    // = 165. The list stops growing at 280.
    EXPECT_EQ(maskListHeight(2, 3), 280) << "370 capped";
    EXPECT_EQ(maskListHeight(2, 0), 205);

    MaskComponent subtract = shape(MaskTool::radial);
    // In a mask of its own a subtracting component would have nothing to take away from, so the
    // thumbnail mask switches it to add.
    subtract.operation = MaskOperation::subtract;
    const LayerMask one = componentThumbnailMask(subtract);
    EXPECT_EQ(one.id, subtract.id);
    ASSERT_EQ(one.components.size(), 1u);
    EXPECT_EQ(one.components[0].operation, MaskOperation::add) << "a subtracting component shows its shape";
    EXPECT_EQ(one.components[0].points, subtract.points);

    PanelStore t;
    const std::optional<StudioProject> source = maskThumbnailSourceProject(t.s());
    ASSERT_TRUE(source);
    ASSERT_EQ(source->layers.size(), 1u);
    // Only the layer, without its masks, and the one asset it uses are kept. Nothing that a mask
    // edit changes is in it, which is why the comparison at the end holds.
    EXPECT_FALSE(source->layers[0].masks.has_value());
    EXPECT_EQ(source->assets.size(), 1u);
    EXPECT_EQ(source->assets[0].id, t.s().project->layers[0].assetID);
    EXPECT_TRUE(source->clips.empty());
    // Editing a mask leaves the source project as it was: the layer picture is shared.
    t.s().updateSelectedLayerMask([](LayerMask& m) { m.feather = 0.1; });
    EXPECT_EQ(maskThumbnailSourceProject(t.s()), source);
}

TEST(MaskPanelList, TheEffectButtonTogglesOneMaskAsOneStepEach) {
    PanelStore t;
    const StudioProject first = *t.s().project;
    toggleMaskEffect(t.s(), t.a2.id);
    EXPECT_FALSE(t.mask(1).isEnabled);
    EXPECT_TRUE(anyLayerMaskEnabled(t.s()));
    toggleMaskEffect(t.s(), t.a2.id);
    EXPECT_EQ(t.steps(), 2u);
    // Two toggles bring the list back to its first state, yet both stay in the undo history.
    EXPECT_EQ(t.s().project->layers[0].masks, first.layers[0].masks);
    toggleMaskEffect(t.s(), Uuid::random());
    EXPECT_EQ(t.steps(), 2u) << "an unknown mask records nothing";
}

TEST(MaskPanelAdjustments, TheFirstChangeToAMaskEndsDrawingAndHidesTheOverlayOnce) {
    PanelStore t;
    // Remembers which mask was last prepared for adjusting. The callback holds it by reference, so
    // it has to live as long as the binding.
    std::optional<Uuid> adjusted;
    auto exposure = MaskControlBindings::adjustmentBinding(MaskControlBindings::AdjustmentKey::field(&MaskAdjustments::exposure),
                                                           t.s(), [&] { prepareMaskAdjustmentEdit(t.s(), adjusted); });
    t.s().maskEditingEnabled = true;
    t.s().showMaskOverlay = true;
    // The callback meets a mask it has not prepared yet, so it turns both flags off and stores the
    // mask's id.
    exposure.set(0.5);
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_FALSE(*t.s().showMaskOverlay);
    EXPECT_EQ(adjusted, std::optional<Uuid>(t.a1.id));
    t.s().showMaskOverlay = true;
    exposure.set(0.8);
    EXPECT_TRUE(*t.s().showMaskOverlay) << "later changes to the same mask leave the overlay";
    exposure.set(0.8);
    EXPECT_EQ(t.steps(), 2u) << "an unchanged value records nothing";

    // Texture is stored inside localDetail, which is optional. It reads as 0 before the first
    // write, and after that write the group exists with clarity still at 0.
    auto texture = MaskControlBindings::adjustmentBinding(MaskControlBindings::AdjustmentKey::localTexture(), t.s());
    EXPECT_EQ(texture.get(), 0);
    texture.set(0.3);
    ASSERT_TRUE(t.mask(0).adjustments.localDetail);
    EXPECT_EQ(t.mask(0).adjustments.localDetail->texture, 0.3);
    EXPECT_EQ(t.mask(0).adjustments.localDetail->clarity, 0);

    // Resets the adjustments alone; the shapes stay. The reset is one undo step, so a single undo
    // brings exposure back to 0.8.
    resetMaskAdjustments(t.s(), adjusted);
    EXPECT_EQ(t.mask(0).adjustments, MaskAdjustments{});
    EXPECT_EQ(t.mask(0).components, t.a1.components);
    t.s().applyUndoRedo(false);
    EXPECT_EQ(t.mask(0).adjustments.exposure, 0.8);
}

TEST(MaskPanelAdjustments, AdvancedColourIsStoredOnlyOnARealChangeOfTheSameMask) {
    PanelStore t;
    std::optional<Uuid> adjusted;
    writeMaskAdvancedColor(t.s(), t.a1.id, AdvancedColorSettings{}, adjusted);
    EXPECT_FALSE(t.mask(0).adjustments.advancedColor) << "the default settings store nothing";
    AdvancedColorSettings changed;
    changed.mixer[0].hue = 10;
    t.s().selectMask(t.a2.id);
    // The write names a1, but a2 is selected now. It has to be dropped and not redirected to a2.
    writeMaskAdvancedColor(t.s(), t.a1.id, changed, adjusted);
    EXPECT_FALSE(t.mask(0).adjustments.advancedColor) << "dropped after another mask was selected";
    t.s().selectMask(t.a1.id);
    writeMaskAdvancedColor(t.s(), t.a1.id, changed, adjusted);
    EXPECT_EQ(t.mask(0).adjustments.advancedColor, std::optional<AdvancedColorSettings>(changed));
    EXPECT_EQ(maskAdvancedColor(t.s(), t.a1.id), changed);
    // Three writes and two changes of selection make one step: the default and the dropped write
    // do not count, and selecting is not an edit.
    EXPECT_EQ(t.steps(), 1u);
}

TEST(MaskPanelFinish, FinishingEndsDrawingAndTheOverlay) {
    PanelStore t;
    EXPECT_FALSE(canFinishMaskEditing(t.s(), false));
    EXPECT_TRUE(canFinishMaskEditing(t.s(), true)) << "a running automatic selection";
    t.s().activateMaskTool(MaskTool::radial, MaskOperation::add, false);
    EXPECT_TRUE(canFinishMaskEditing(t.s(), false));
    finishMaskEditing(t.s());
    EXPECT_FALSE(*t.s().maskEditingEnabled);
    EXPECT_FALSE(*t.s().showMaskOverlay);
    EXPECT_FALSE(canFinishMaskEditing(t.s(), false));
}

TEST(MaskPanelFinish, TheMaskPanelShowsInEitherHost) {
    PanelStore t;
    t.s().inspectorTab = std::string("마스크");
    t.s().showCreativePanel(CreativePanelKind::adjustments);
    EXPECT_TRUE(isMaskPanelShowing(t.s()));
    t.s().inspectorTab = std::string("색상");
    EXPECT_FALSE(isMaskPanelShowing(t.s()));
    // The masks panel counts by itself: the inspector is still on the colour tab.
    t.s().showCreativePanel(CreativePanelKind::masks);
    EXPECT_TRUE(isMaskPanelShowing(t.s()));
}

TEST(MaskAutomaticSelectionRun, ACancelledRunChangesNeitherStateNorError) {
    PanelStore t;
    MaskAutomaticSelection selection;
    MaskSelectionServices::Completion finish;
    // Plays the part of the selection service. It only keeps the completion, so the test decides
    // when and in which order the runs end.
    auto run = [&](dispatch::CancellationToken, MaskSelectionServices::Completion done) { finish = std::move(done); };

    t.s().showMaskOverlay = true;
    selection.start(t.s(), run);
    EXPECT_TRUE(selection.isWorking());
    EXPECT_FALSE(*t.s().showMaskOverlay) << "starting ends mask editing";
    finish(std::string("피사체를 찾지 못했습니다."));
    // The state and the error are read only after settling, so the completion may deliver its
    // result later than the call itself.
    t.h.settle();
    EXPECT_FALSE(selection.isWorking());
    EXPECT_EQ(*t.s().error, std::optional<std::string>("피사체를 찾지 못했습니다."));

    t.s().error = std::nullopt;
    selection.start(t.s(), run);
    // Kept before the next start overwrites finish with the new run's completion.
    MaskSelectionServices::Completion stale = finish;
    selection.cancel();
    EXPECT_FALSE(selection.isWorking());
    selection.start(t.s(), run);
    stale(std::string("늦은 실패"));
    t.h.settle();
    EXPECT_TRUE(selection.isWorking()) << "the old run does not end the new one";
    EXPECT_FALSE(t.s().error->has_value());
    finish(std::nullopt);
    t.h.settle();
    EXPECT_FALSE(selection.isWorking());
    EXPECT_FALSE(t.s().error->has_value());
}

TEST(RangeMaskBounds, BandsStayOrderedWhenOneEndPassesTheOther) {
    struct Case {
        ColorRangeField field;
        double value;
        double satMin, satMax, lumMin, lumMax;
    };
    for (const Case& c : {Case{ColorRangeField::saturationMin, 1, 1, 1, 0, 1}, Case{ColorRangeField::saturationMax, 0.4, 0.4, 0.4, 0, 1},
                          Case{ColorRangeField::luminanceMin, 0.7, 0.6, 0.8, 0.7, 0.7},
                          Case{ColorRangeField::luminanceMax, 0.1, 0.6, 0.8, 0.1, 0.1}}) {
        SCOPED_TRACE(static_cast<int>(c.field));
        ColorRangeMask r;
        r.saturationMin = c.field == ColorRangeField::saturationMax ? 0.6 : 0;
        if (c.field == ColorRangeField::luminanceMin || c.field == ColorRangeField::luminanceMax) {
            r.saturationMin = 0.6;
            r.saturationMax = 0.8;
            r.luminanceMin = 0.2;
            r.luminanceMax = 0.5;
        }
        // The bound that is set wins and pushes the other one along: a minimum of 0.7 over a
        // maximum of 0.5 gives 0.7 for both, and a maximum of 0.1 under a minimum of 0.2 gives 0.1
        // for both.
        setColorRangeBound(r, c.field, c.value);
        EXPECT_EQ(r.saturationMin, c.satMin);
        EXPECT_EQ(r.saturationMax, c.satMax);
        EXPECT_EQ(r.luminanceMin, c.lumMin);
        EXPECT_EQ(r.luminanceMax, c.lumMax);
    }
    LuminanceRangeMask l;
    setLuminanceRangeBound(l, LuminanceRangeField::minimum, 0.9);
    // The default maximum of 0.75 is below the new minimum and is raised to it; the next call
    // pulls the minimum down from 0.9 to 0.1.
    EXPECT_EQ(l.maximum, 0.9);
    setLuminanceRangeBound(l, LuminanceRangeField::maximum, 0.1);
    EXPECT_EQ(l.minimum, 0.1);
}

TEST(RangeMaskBounds, WritesChangeOnlyAnExistingRangeOfTheCurrentComponent) {
    PanelStore t;
    writeColorRange(t.s(), ColorRangeField::hueWidth, 40);
    EXPECT_EQ(t.steps(), 0u) << "no range component: the controls never create one";
    MaskComponent range;
    range.colorRange = ColorRangeMask{};
    t.s().updateSelectedLayerMask([&](LayerMask& m) { m.components.push_back(range); });
    t.s().selectMaskComponent(range.id);
    const std::size_t steps = t.steps();
    // Of these five writes only the first counts: the second repeats the value, the next two are
    // out of range or not a number, and the last one addresses a range the component does not
    // have.
    writeColorRange(t.s(), ColorRangeField::hueWidth, 40);
    writeColorRange(t.s(), ColorRangeField::hueWidth, 40);
    writeColorRange(t.s(), ColorRangeField::hueWidth, 500);  // invalid: refused
    writeColorRange(t.s(), ColorRangeField::softness, std::nan(""));
    writeLuminanceRange(t.s(), LuminanceRangeField::minimum, 0.5);  // no luminance range here
    EXPECT_EQ(t.steps(), steps + 1);
    EXPECT_EQ(t.mask(0).components.back().colorRange->hueWidth, 40);
    EXPECT_EQ(colorRangeValue(t.s(), ColorRangeField::hueWidth), 40);
    EXPECT_EQ(luminanceRangeValue(t.s(), LuminanceRangeField::maximum), 0.75) << "the default of a new range";
}

}  // namespace
}  // namespace kavri::test
