/*
 * Checks the edits that can be made to a photo layer through the store: hiding, removing and
 * opening an applied edit, and changing or resetting its styles. Each test opens a fresh project
 * in a store, calls one of the free functions, then looks at the project, the undo count and the
 * interface state such as modes and selection. The style functions also take the session they were
 * opened in and refuse when it is no longer current. Gradient stops are tested directly on a style
 * record, without a store.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Store/PhotoLayerEdits.hpp"
#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using Kind = AppliedLayerEditTarget::Kind;

// A store with an open project whose first layer carries an exposure, a style and two masks, so
// there is something to hide, remove or select. The ids are kept because tests address layers and
// masks by id.
struct Fixture {
    StoreHarness h;
    Uuid layer;
    Uuid maskA;
    Uuid maskB;
    Fixture() {
        StudioProject p = makePhotoProject();
        ImageLayer& l = p.layers.mutableAt(0);
        l.adjustments.exposure = 0.5;
        ImageLayerStyles style;
        style.dropShadow.isEnabled = true;
        l.layerStyles = style;
        LayerMask a, b;
        a.name = Text("하늘");
        b.name = Text("땅");
        // The vector holds copies, but a copy keeps its id, so a.id and b.id still name the masks
        // in the project.
        l.masks = std::vector<LayerMask>{a, b};
        layer = l.id;
        maskA = a.id;
        maskB = b.id;
        h.open(p);
    }
    // Reads the store anew on each call. Use the reference at once, as a later edit can replace
    // the project behind it.
    const ImageLayer& current() const { return h.store->project->layers[0]; }
    std::size_t undos() const { return h.undoCount(Workspace::image); }
};

TEST(PhotoLayerEdits, ShowingHidingAndRemovingAreOneUndoStepEach) {
    Fixture f;
    // The last argument chooses the action: true flips the edit's switch, false removes the edit.
    // Hiding keeps the style record and only turns it off.
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::of(Kind::layerStyles), f.layer, true);
    EXPECT_FALSE(f.current().layerStyles->isEnabled);
    EXPECT_EQ(f.undos(), 1u);
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::adjustment("exposure"), f.layer, false);
    // A plain number has no absent state, so removing it means going back to 0.
    EXPECT_EQ(f.current().adjustments.exposure, 0);
    EXPECT_EQ(f.undos(), 2u);
    // Undo takes one step off the count, from 2 to 1, which is why the count is still 1 after the
    // two calls below that record nothing.
    f.h.store->applyUndoRedo(false);
    EXPECT_EQ(f.current().adjustments.exposure, 0.5) << "undo brings the value back";

    // An edit the layer does not carry, or one without a switch, records nothing; the
    // interactive modes end all the same.
    f.h.store->maskEditingEnabled = true;
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::of(Kind::look), f.layer, true);
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::effect(Uuid::random()), f.layer, false);
    EXPECT_EQ(f.undos(), 1u);
    EXPECT_FALSE(*f.h.store->maskEditingEnabled);
}

TEST(PhotoLayerEdits, RefusedWhileBusyInTimelinesOrForUnknownLayers) {
    // Each row breaks exactly one condition. The edit asked for, removing the style, is one the
    // layer does carry, so nothing but that condition can stop it.
    const struct {
        const char* name;
        bool busy;
        Workspace workspace;
        bool knownLayer;
    } cases[] = {{"busy", true, Workspace::image, true},
                 {"video workspace", false, Workspace::video, true},
                 {"unknown layer", false, Workspace::image, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        StudioProject p = *f.h.store->project;
        p.workspace = c.workspace;
        // The project is set directly on the store, so the comparison below starts from exactly
        // this state.
        f.h.store->project = p;
        f.h.store->isBusy = c.busy;
        f.h.store->maskEditingEnabled = true;
        updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::of(Kind::layerStyles), c.knownLayer ? f.layer : Uuid::random(), false);
        EXPECT_EQ(*f.h.store->project, p);
        // This differs from an edit that merely finds nothing to do, which does end mask editing.
        EXPECT_TRUE(*f.h.store->maskEditingEnabled) << "a refusal leaves the modes alone";
    }
}

TEST(PhotoLayerEdits, RemovingTheSelectedMaskClearsTheMaskSelection) {
    Fixture f;
    f.h.store->selectedLayer = f.layer;
    f.h.store->selectedMask = f.maskA;
    // No component with this id exists; it only has to be set so that its clearing can be seen.
    f.h.store->selectedMaskComponent = Uuid::random();
    // Removing the mask that is not selected comes first, to show that the selection is cleared by
    // id and not by just any mask removal.
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::mask(f.maskB), f.layer, false);
    EXPECT_EQ(*f.h.store->selectedMask, std::optional<Uuid>(f.maskA)) << "another mask leaves the selection";
    updateAppliedLayerEdit(*f.h.store, AppliedLayerEditTarget::mask(f.maskA), f.layer, false);
    EXPECT_FALSE(*f.h.store->selectedMask);
    EXPECT_FALSE(*f.h.store->selectedMaskComponent);
    EXPECT_FALSE(*f.h.store->showMaskOverlay);
    // An absent list and an empty one both count as no masks.
    EXPECT_FALSE(f.current().masks && !f.current().masks->empty());
}

TEST(PhotoLayerEdits, OpeningAnEditShowsItsTabAndTool) {
    Fixture f;
    StudioProject raw = *f.h.store->project;
    // Starting in raw makes the change of workspace visible: the first edit opened belongs to a
    // tab that raw does not have.
    raw.workspace = Workspace::raw;
    f.h.store->project = raw;
    // A full copy, since the workspace will change while the layer must not. Only the layer is
    // compared at the end.
    const StudioProject unchanged = *f.h.store->project;
    const std::size_t undos = f.undos();
    // Opening a retouch edit also picks the brush that made it and sets the frequency preview to
    // the composite, besides selecting the layer.
    openAppliedLayerEdit(*f.h.store, AppliedLayerEdit{AppliedLayerEditTarget::retouch("burn"), "어둡게", "1", std::nullopt, "정밀"}, f.layer);
    EXPECT_EQ(f.h.store->project->workspace, Workspace::image) << "raw offers no 정밀 tab";
    EXPECT_EQ(*f.h.store->inspectorTab, "정밀");
    EXPECT_EQ(*f.h.store->retouchMode, RetouchBrushMode::burn);
    EXPECT_EQ(*f.h.store->frequencyPreviewMode, FrequencyPreviewMode::composite);
    EXPECT_EQ(*f.h.store->selectedLayer, std::optional<Uuid>(f.layer));

    openAppliedLayerEdit(*f.h.store, AppliedLayerEdit{AppliedLayerEditTarget::of(Kind::perceptual), "지각 색상", "", true, "색상"}, f.layer);
    EXPECT_EQ(*f.h.store->inspectorColorPage, InspectorColorPage::perceptual);
    openAppliedLayerEdit(*f.h.store, AppliedLayerEdit{AppliedLayerEditTarget::mask(f.maskB), "땅", "", true, "마스크"}, f.layer);
    EXPECT_EQ(*f.h.store->inspectorTab, "마스크");
    EXPECT_EQ(*f.h.store->selectedMask, std::optional<Uuid>(f.maskB));
    // Opening a mask selects it as a whole, with no component inside it.
    EXPECT_FALSE(*f.h.store->selectedMaskComponent);
    EXPECT_EQ(f.current(), unchanged.layers[0]) << "opening changes no layer";
    // Even the switch from raw to image adds no undo step.
    EXPECT_EQ(f.undos(), undos);
}

TEST(PhotoLayerEdits, StyleChangesAreValidatedAndRecordedOncePerChangeOrDrag) {
    Fixture f;
    // The second layer is used because it has no style yet, unlike the first.
    const Uuid other = f.h.store->project->layers[1].id;
    const Uuid session = f.h.store->session;
    updateLayerStyles(*f.h.store, other, session, [](ImageLayerStyles& s) { s.stroke.isEnabled = true; });
    ImageLayerStyles expected;
    expected.stroke.isEnabled = true;
    EXPECT_EQ(f.h.store->project->layers[1].layerStyles, std::optional<ImageLayerStyles>(expected))
        << "a layer without style gets the whole default record with the one change";
    EXPECT_EQ(f.undos(), 1u);

    const StudioProject before = *f.h.store->project;
    // Four refusals in a row, checked together below: a width of 251, a session that is not the
    // current one, a busy store, and a gradient cut from two stops to one. The middle two use an
    // acceptable width, so only the session or the busy flag can stop them.
    updateLayerStyles(*f.h.store, other, session, [](ImageLayerStyles& s) { s.stroke.width = 251; });
    updateLayerStyles(*f.h.store, other, Uuid::random(), [](ImageLayerStyles& s) { s.stroke.width = 9; });
    f.h.store->isBusy = true;
    updateLayerStyles(*f.h.store, other, session, [](ImageLayerStyles& s) { s.stroke.width = 9; });
    f.h.store->isBusy = false;
    updateLayerStyles(*f.h.store, other, session, [](ImageLayerStyles& s) { s.gradientOverlay.stops.pop_back(); });
    EXPECT_EQ(*f.h.store->project, before) << "invalid, other session, busy: all refused";
    EXPECT_EQ(f.undos(), 1u);

    // Between beginEditing() and endEditing() the three widths are applied one after another but
    // share one undo step, so the count goes from 1 to 2 and the last width stays.
    f.h.store->beginEditing();
    for (double w : {5.0, 6.0, 7.0}) updateLayerStyles(*f.h.store, other, session, [w](ImageLayerStyles& s) { s.stroke.width = w; });
    f.h.store->endEditing();
    EXPECT_EQ(f.h.store->project->layers[1].layerStyles->stroke.width, 7);
    EXPECT_EQ(f.undos(), 2u) << "a whole drag is one step";

    resetLayerStyles(*f.h.store, other, session);
    // Reset takes the whole record away; it does not leave one filled with defaults.
    EXPECT_FALSE(f.h.store->project->layers[1].layerStyles);
    EXPECT_EQ(f.undos(), 3u);
    resetLayerStyles(*f.h.store, other, session);
    EXPECT_EQ(f.undos(), 3u) << "nothing to reset records nothing";
    f.h.store->applyUndoRedo(false);
    EXPECT_EQ(f.h.store->project->layers[1].layerStyles->stroke.width, 7) << "undo brings the whole style back";

    StudioProject video = *f.h.store->project;
    video.workspace = Workspace::video;
    f.h.store->project = video;
    updateLayerStyles(*f.h.store, other, session, [](ImageLayerStyles& s) { s.stroke.width = 1; });
    EXPECT_EQ(f.h.store->project->layers[1].layerStyles->stroke.width, 7) << "no style edits in a timeline workspace";
}

TEST(PhotoLayerEdits, ResettingAStyleIsRefusedWhereChangingItIs) {
    // A style sheet left open keeps the session it was opened in.
    struct Case {
        const char* why;
        // Puts the store into the state that must refuse the reset.
        std::function<void(StudioStore&)> change;
    };
    for (const Case& c : {Case{"another document replaced this one", [](StudioStore& s) { s.session = Uuid::random(); }},
                          Case{"busy exporting", [](StudioStore& s) { s.isBusy = true; }},
                          Case{"a timeline workspace", [](StudioStore& s) {
                                   StudioProject video = *s.project;
                                   video.workspace = Workspace::video;
                                   s.project = video;
                               }}}) {
        SCOPED_TRACE(c.why);
        Fixture f;
        StudioStore& s = *f.h.store;
        // Taken before the change, so in the first case it is out of date by the time of the
        // reset.
        const Uuid session = s.session;
        c.change(s);
        // An open gesture lets the test see that a refused reset does not end it. The snapshot and
        // count below are taken after the change, so they measure the reset alone.
        s.beginEditing();
        const StudioProject before = *s.project;
        const std::size_t undos = f.undos();
        resetLayerStyles(s, f.layer, session);
        EXPECT_EQ(*s.project, before);
        EXPECT_TRUE(f.current().layerStyles) << "the style stays";
        EXPECT_TRUE(s.editing) << "and the open gesture too";
        s.endEditing();
        // A gesture in which nothing changed closes without adding a step.
        EXPECT_EQ(f.undos(), undos);
    }
}

TEST(PhotoLayerEdits, GradientStopsSplitTheWidestGapAndClampLocations) {
    LayerGradientOverlayStyle g;  // black at 0, white at 1
    LayerGradientStops::add(g);
    // A new stop is appended, so it has index 2 although it lies between the others. Its place and
    // color are the averages of its neighbours: 0.5 between 0 and 1, and mid grey between black
    // and white.
    ASSERT_EQ(g.stops.size(), 3u);
    EXPECT_EQ(g.stops[2].location, 0.5);
    EXPECT_EQ(g.stops[2].color, (RGBColor{0.5, 0.5, 0.5}));
    LayerGradientStops::add(g);
    // The gaps 0 to 0.5 and 0.5 to 1 are equally wide, so the first is split at 0.25.
    EXPECT_EQ(g.stops[3].location, 0.25) << "equal gaps: the first wins";

    // Stops are addressed by id because their position in the list says nothing about their place
    // in the gradient.
    const Uuid middle = g.stops[2].id;
    // The input is a percentage and the stored location a fraction held within 0 to 1. NaN becomes
    // 0, so it does not reach the sorting or gap search.
    const struct {
        double percent;
        double location;
    } cases[] = {{-5, 0}, {150, 1}, {75, 0.75}, {std::nan(""), 0}};
    for (const auto& c : cases) {
        LayerGradientStops::setLocation(g, middle, c.percent);
        EXPECT_EQ(g.stops[2].location, c.location) << c.percent;
    }
    LayerGradientStops::setColor(g, middle, RGBColor{1, 0, 0});
    EXPECT_EQ(g.stops[2].color, (RGBColor{1, 0, 0}));
    LayerGradientStops::remove(g, middle);
    EXPECT_EQ(g.stops.size(), 3u);
    // After the removal the list still stands in insertion order, 0, 1, 0.25; sorted() returns it
    // by location.
    const auto sorted = LayerGradientStops::sorted(g.stops);
    EXPECT_EQ(sorted[0].location, 0);
    EXPECT_EQ(sorted[1].location, 0.25);
    EXPECT_EQ(sorted[2].location, 1);

    LayerGradientOverlayStyle one;
    // With one stop left there is no gap to split, so add() leaves the style as it is.
    one.stops.resize(1);
    LayerGradientStops::add(one);
    EXPECT_EQ(one.stops.size(), 1u) << "no pair, no new stop";
}

}  // namespace
}  // namespace kavri::test
