/*
 * Checks what a studio store holds once it is built from saved settings, and how panel and
 * workspace calls change it from there. Settings are seeded in the harness first and h.makeStore()
 * then builds the store that reads them; tests that seed nothing start from the store the harness
 * already holds. Expectations cover both the live fields and the per-workspace presentations kept
 * beside them. Two tests build a separate store over the harness's defaults, and one swaps in
 * settings whose writes report failure.
 */
#include <gtest/gtest.h>

#include "StoreHarness.hpp"

namespace kavri::test {
namespace {

using K = CreativePanelKind;
using P = TimelinePlacement;

// Dumps the value to text and wraps that text in Json again, so the setting holds one string with
// JSON inside it, not a JSON object. {"a":1} is kept as the string "{\"a\":1}".
void storeText(UserDefaults& defaults, const char* key, const Json& value) { defaults.setValue(key, Json(value.dump())); }

// Only the docked height varies. The fixed placement "left" and side width 400 differ from the
// built-in bottom and 360, so a test can tell a record that was read from one that was ignored.
Json timelineJSON(double bottomHeight) {
    return Json{{"placement", "left"}, {"bottomHeight", bottomHeight}, {"sideWidth", 400},
                {"floatingFrame", {{"x", 1}, {"y", 2}, {"width", 900}, {"height", 500}}}};
}

TEST(StudioStoreStartup, TakesTheStoredMonitorTimelineAndPanelPreferences) {
    StoreHarness h;
    // The frame is a pair of pairs, origin then size: [[30,40],[800,600]] comes back as Rect{30,
    // 40, 800, 600}. The timeline's frame names its four fields instead. "detached" true becomes
    // the floating placement.
    storeText(h.defaults, "monitorWorkspace.v1", Json::parse(R"({"detached":true,"frame":[[30,40],[800,600]]})"));
    storeText(h.defaults, "timelineWorkspace.v1", timelineJSON(500));
    CreativePanelLayout layout;
    layout.show(K::masks, P::bottom);
    layout.leftWidth = 420;
    layout.save(h.defaults);
    h.defaults.set("libraryVisible", false);
    // Must come after all the seeding above: the store the harness was holding until now was built
    // before these settings existed.
    h.makeStore();
    StudioStore& s = *h.store;

    EXPECT_EQ(*s.monitorPlacement, MonitorPlacement::floating);
    EXPECT_EQ(s.monitorFloatingFrame, (Rect{30, 40, 800, 600}));
    EXPECT_EQ(*s.timelinePlacement, P::left);
    EXPECT_EQ(*s.timelineBottomHeight, 500);
    EXPECT_EQ(*s.timelineSideWidth, 400);
    EXPECT_EQ(s.timelineFloatingFrame, (TimelineWindowFrame{1, 2, 900, 500}));
    // The store holds the normalised form of a layout, so the comparison normalises the local one
    // too instead of using it as it was saved.
    EXPECT_EQ(*s.creativePanelLayout, layout.normalized());
    EXPECT_FALSE(*s.libraryVisible);
    EXPECT_EQ(*s.navigationCategory, EditorNavigationCategory::media);
    ASSERT_EQ(s.workspacePresentations().size(), 1u) << "the starting workspace is recorded";
    EXPECT_EQ(s.workspacePresentations().at(Workspace::image).panels, layout.normalized());
    EXPECT_FALSE(s.workspacePresentations().at(Workspace::image).libraryVisible);
}

TEST(StudioStoreStartup, RaisesTheDockedTimelineToItsMinimumHeight) {
    // An empty `stored` means that no timeline record is written at all, which is different from a
    // record with a low height.
    struct Case { std::optional<double> stored; double expected; };
    // 200 is below the minimum and becomes 320, 500 is above it and stays, and with nothing stored
    // the built-in height is 320 as well.
    for (const Case& c : {Case{200, 320}, Case{500, 500}, Case{std::nullopt, 320}}) {
        // In a failure's trace, -1 marks the case with nothing stored.
        SCOPED_TRACE(c.stored.value_or(-1));
        StoreHarness h;
        if (c.stored) storeText(h.defaults, "timelineWorkspace.v1", timelineJSON(*c.stored));
        h.makeStore();
        EXPECT_EQ(*h.store->timelineBottomHeight, c.expected);
        // Since 200 and "absent" both end at 320, the side width tells them apart: 400 shows that
        // the record was read and only its height raised, 360 that the built-in value was used.
        EXPECT_EQ(*h.store->timelineSideWidth, c.stored ? 400 : 360);
    }
}

TEST(StudioStoreStartup, FallsBackToBuiltInValuesWhenStoredOnesAreAbsentOrUnreadable) {
    StoreHarness h;
    // Text where a boolean belongs.
    for (const char* flag : {"inspectorVisible", "libraryVisible", "workspace.focusedPanels.v1"}) h.defaults.set(flag, "yes");
    for (const char* key : {"monitorWorkspace.v1", "timelineWorkspace.v1", "creativePanelWorkspace.v1"})
        h.defaults.set(key, "{broken");
    // Unlike the broken text above, this parses as JSON, but it names a workspace without giving a
    // presentation for it. The single entry expected below is the one the store records for its
    // starting workspace.
    h.defaults.set("workspace.presentation.v1", "[\"image\"]");
    h.makeStore();
    StudioStore& s = *h.store;

    EXPECT_EQ(*s.monitorPlacement, MonitorPlacement::docked);
    EXPECT_FALSE(s.monitorFloatingFrame);
    EXPECT_EQ(*s.timelinePlacement, P::bottom);
    EXPECT_EQ(*s.timelineBottomHeight, 320);
    EXPECT_FALSE(s.timelineFloatingFrame);
    EXPECT_EQ(*s.creativePanelLayout, CreativePanelLayout{});
    EXPECT_TRUE(*s.libraryVisible);
    EXPECT_TRUE(*s.focusedPanels);
    EXPECT_EQ(*s.focusedCreativePanel, K::adjustments);
    EXPECT_EQ(*s.inspectorColorPage, InspectorColorPage::light);
    ASSERT_EQ(s.workspacePresentations().size(), 1u);
    EXPECT_EQ(h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), true) << "applying writes the focused-panels flag";
}

TEST(StudioStoreStartup, HidesTheAdjustmentsPanelWhenTheLegacyInspectorFlagIsOff) {
    StoreHarness h;
    h.defaults.set("inspectorVisible", false);
    h.makeStore();
    EXPECT_EQ(h.store->creativePanelLayout->state(K::adjustments), (CreativePanelState{P::right, false, std::nullopt}));

    h.store->setInspectorVisible(true);
    EXPECT_TRUE(h.store->creativePanelLayout->state(K::adjustments).visible);
    EXPECT_EQ(*h.store->focusedCreativePanel, K::adjustments);
    EXPECT_EQ(*h.store->navigationCategory, EditorNavigationCategory::adjustments);
    // Visible, focused and selected are separate states: the adjustments panel is now visible and
    // has the focus, while the right dock's selected tab is the layers panel.
    EXPECT_EQ(h.store->creativePanelLayout->selection.at(P::right), K::layers);
}

TEST(StudioStoreStartup, AppliesTheStoredPresentationOfTheStartingWorkspaceNormalised) {
    StoreHarness h;
    WorkspacePresentation stored = WorkspacePresentation::defaultPresentation(Workspace::image);
    stored.timeline.bottomHeight = 200;
    stored.category = EditorNavigationCategory::controls;
    stored.inspectorTab = "자르기";
    stored.focusedPanels = false;
    stored.libraryVisible = false;
    // The colour page is stored as text and comes back as a value of InspectorColorPage, here
    // point; the effect library page on the next line stays text.
    stored.colorPage = "포인트 색상";
    stored.effectLibraryPage = "자막";
    stored.panels.show(K::histogram, P::floating);
    WorkspacePresentation::store(h.defaults, {{Workspace::image, stored}});
    // A competing record under the older key. Had it been used, the timeline would be on the left
    // at 700; the presentation gives bottom, with its 200 raised to 320.
    storeText(h.defaults, "timelineWorkspace.v1", timelineJSON(700));
    h.makeStore();
    StudioStore& s = *h.store;

    EXPECT_EQ(*s.timelineBottomHeight, 320) << "the presentation's 200, raised";
    EXPECT_EQ(*s.timelinePlacement, P::bottom) << "the presentation wins over the older key";
    EXPECT_EQ(*s.navigationCategory, EditorNavigationCategory::media) << "not offered in the image workspace";
    EXPECT_EQ(*s.inspectorTab, "자르기");
    EXPECT_EQ(h.count("focusAdjustments"), 1) << "the tab change handler ran";
    EXPECT_TRUE(*s.inspectorOverview) << "assigned after the tab's handler turned it off";
    EXPECT_FALSE(*s.focusedPanels);
    EXPECT_EQ(h.defaults.get<bool>(StudioStore::kFocusedPanelsKey), false);
    EXPECT_FALSE(*s.libraryVisible);
    EXPECT_EQ(*s.inspectorColorPage, InspectorColorPage::point);
    EXPECT_EQ(*s.effectLibraryPage, "자막");
    EXPECT_TRUE(s.creativePanelLayout->state(K::histogram).visible);
    EXPECT_EQ(s.workspacePresentations().at(Workspace::image).timeline.bottomHeight, 200) << "the map keeps what was stored";
}

TEST(StudioStoreStartup, ANewStoreReadsBackWhatThePanelLayoutSaveWrote) {
    StoreHarness h;
    StudioStore& s = *h.store;
    s.monitorPlacement = MonitorPlacement::floating;
    s.monitorFloatingFrame = Rect{0, 0, 1000, 700};
    s.timelinePlacement = P::right;
    s.timelineSideWidth = 600;
    s.showCreativePanel(K::masks);
    s.libraryVisible = false;
    s.savePanelLayout();
    // Copied out before makeStore() replaces the store that `s` refers to; `s` must not be used
    // after that call.
    CreativePanelLayout saved = *s.creativePanelLayout;

    h.makeStore();
    EXPECT_EQ(*h.store->monitorPlacement, MonitorPlacement::floating);
    EXPECT_EQ(h.store->monitorFloatingFrame, (Rect{0, 0, 1000, 700}));
    EXPECT_EQ(*h.store->timelinePlacement, P::right);
    EXPECT_EQ(*h.store->timelineSideWidth, 600);
    EXPECT_EQ(*h.store->creativePanelLayout, saved);
    EXPECT_FALSE(*h.store->libraryVisible);
}

TEST(StudioStoreStartup, ShowsPanelsOnlyWhereTheWorkspaceOffersThem) {
    StoreHarness h;
    StudioStore& s = *h.store;
    s.showCreativePanel(K::colorNodes);
    EXPECT_FALSE(s.creativePanelLayout->state(K::colorNodes).visible) << "not offered for photos";

    s.showCreativePanel(K::histogram);
    EXPECT_EQ(s.creativePanelLayout->state(K::histogram), (CreativePanelState{P::floating, true, std::nullopt}));
    EXPECT_TRUE(*s.photoHistogramVisible);
    EXPECT_FALSE(s.isCreativePanelVisible(K::histogram)) << "nothing shows on the home screen";
    // Leaving the home screen is enough to make the histogram visible. The layout already had it
    // as visible, so isCreativePanelVisible() answers from more than the layout's own state.
    s.showingHome = false;
    EXPECT_TRUE(s.isCreativePanelVisible(K::histogram));

    s.setFocusedPanels(false);
    s.showCreativePanel(K::effects);
    // The order matters: both panels sit in the right dock, and the one shown last takes its front
    // tab.
    s.showCreativePanel(K::masks);
    EXPECT_TRUE(s.isCreativePanelVisible(K::masks));
    EXPECT_FALSE(s.isCreativePanelVisible(K::effects)) << "behind the masks tab of the right dock";
}

// A store with no stand-ins: its own presentations and panels.
std::unique_ptr<StudioStore> ownStore(StoreHarness& h) {
    StudioStore::Options options;
    // The store gets a pointer to the harness's defaults, so the harness must outlive it. Callers
    // declare the harness first, which destroys the store before it.
    options.defaults = &h.defaults;
    options.recoveryDirectory = h.folder / "Own";
    options.restoresLastSession = false;
    return std::make_unique<StudioStore>(std::move(options));
}

TEST(StudioStoreStartup, AnInspectorTabChangeFocusesTheAdjustmentsPanelUnderItsGroupsCategory) {
    StoreHarness h;
    auto store = ownStore(h);
    store->showingHome = false;
    struct Case { const char* tab; EditorNavigationCategory category; };
    for (const Case& c : {Case{"마스크", EditorNavigationCategory::tools}, Case{"프리셋", EditorNavigationCategory::adjustments},
                          Case{"유동화", EditorNavigationCategory::tools}}) {
        SCOPED_TRACE(c.tab);
        // Reset for each case, so that a category left by the case before cannot satisfy the
        // check. Assigning inspectorTab is the only step that can then move it.
        store->navigationCategory = EditorNavigationCategory::media;
        store->inspectorTab = std::string(c.tab);
        EXPECT_EQ(*store->navigationCategory, c.category);
        EXPECT_EQ(*store->focusedCreativePanel, K::adjustments);
    }
    store->showCreativePanel(K::histogram);
    EXPECT_TRUE(store->services().editor->isHistogramPanelVisible(*store));
}

TEST(StudioStoreStartup, KeepsEachWorkspacesArrangementAcrossASwitch) {
    StoreHarness h;
    auto own = ownStore(h);
    StudioStore& store = *own;
    store.showingHome = false;
    store.showCreativePanel(K::masks);
    CreativePanelLayout imageLayout = *store.creativePanelLayout;

    store.switchWorkspace(Workspace::video);
    EXPECT_EQ(*store.focusedCreativePanel, K::effects);
    EXPECT_EQ(*store.effectsPage, "컨트롤");
    EXPECT_EQ(*store.inspectorColorPage, InspectorColorPage::grading);
    EXPECT_FALSE(store.creativePanelLayout->state(K::adjustments).visible);
    store.showCreativePanel(K::colorNodes);

    // There and back twice: the first return shows that the changes made in video left the image
    // layout alone, the second that video's own changes survived without a call to
    // savePanelLayout().
    store.switchWorkspace(Workspace::image);
    EXPECT_EQ(*store.creativePanelLayout, imageLayout);
    store.switchWorkspace(Workspace::video);
    EXPECT_TRUE(store.creativePanelLayout->state(K::colorNodes).visible) << "shown after the last save, kept in memory";
}

// Settings whose file cannot be written: values are seen in memory, every write reports failure.
class UnwritableDefaults final : public UserDefaults {
public:
    std::optional<Json> value(const std::string& key) const override { return memory.value(key); }
    // Keeps the value before reporting failure, so a later value() returns it. Only the result
    // tells the caller that nothing was kept for good.
    bool setValue(const std::string& key, Json value) override {
        memory.setValue(key, std::move(value));
        return false;
    }
    MemoryUserDefaults memory;
};

TEST(StudioStoreStartup, ReportsALayoutSaveTheSettingsCouldNotKeep) {
    StoreHarness h;
    UnwritableDefaults unwritable;
    // Has to be set before makeStore(), which builds the store on these settings.
    h.settings = &unwritable;
    h.makeStore();
    // Emptied first, so that the check below sees only what savePanelLayout() itself announces.
    h.store->status = std::string();
    h.store->savePanelLayout();
    EXPECT_EQ(*h.store->error, std::string(kPanelLayoutSaveFailedMessage));
    EXPECT_EQ(*h.store->status, "") << "not announced as saved";
}

TEST(StudioStoreStartup, PlacesAndHidesPanelsWhereTheWorkspaceOffersThem) {
    StoreHarness h;
    StudioStore& s = *h.store;
    s.switchWorkspace(Workspace::video);
    s.placeCreativePanel(K::effects, P::left);
    EXPECT_EQ(s.creativePanelLayout->state(K::effects), (CreativePanelState{P::left, true, std::nullopt}));
    EXPECT_EQ(s.creativePanelLayout->selection.at(P::left), K::effects);
    EXPECT_EQ(*s.focusedCreativePanel, K::effects) << "a docked panel is focused";

    // Moves the focus off the effects panel to a known one, so that a floating masks panel taking
    // it would show.
    s.focusCreativePanel(K::adjustments);
    s.placeCreativePanel(K::masks, P::floating);
    EXPECT_EQ(s.creativePanelLayout->state(K::masks).placement, P::floating);
    EXPECT_EQ(*s.focusedCreativePanel, K::adjustments) << "a floating panel takes no focus";

    CreativePanelLayout before = *s.creativePanelLayout;
    s.placeCreativePanel(K::layers, P::right);
    EXPECT_EQ(*s.creativePanelLayout, before) << "layers are not offered for video";

    // Gives the masks window a frame by editing a copy of the layout and assigning it back whole.
    // Without a frame, the check after hiding could not show that it is kept.
    CreativePanelLayout layout = *s.creativePanelLayout;
    layout.panels[K::masks].floatingFrame = CreativePanelFrame{10, 20, 400, 300};
    s.creativePanelLayout = layout;
    s.hideCreativePanel(K::masks);
    EXPECT_EQ(s.creativePanelLayout->state(K::masks),
              (CreativePanelState{P::floating, false, CreativePanelFrame{10, 20, 400, 300}}))
        << "hiding keeps the place and the window's frame";

    s.switchWorkspace(Workspace::image);
    // Turned off first, so that the check proves placeCreativePanel() turns it on, as
    // showCreativePanel() does.
    s.photoHistogramVisible = false;
    s.placeCreativePanel(K::histogram, P::right);
    EXPECT_TRUE(*s.photoHistogramVisible) << "the histogram is computed once placed";
}

}  // namespace
}  // namespace kavri::test
