/*
 * Checks that a creative panel layout can be rebuilt from whatever user defaults hold, and that
 * edits to it keep its rules. The loading tests put JSON text under one defaults key, call load,
 * and compare the result with a default-built layout or with single panel states. Text that can't
 * be read as a layout gives the built-in one, while a readable layout has its sizes brought into
 * range and its missing panels filled in. The later tests change a layout through show, send it
 * through save and load, and fit floating frames onto screens. In-memory defaults are created
 * inside the tests, so no stored state passes between them.
 */
#include "Workspace/CreativePanelLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kavri {
namespace {

using K = CreativePanelKind;
using P = TimelinePlacement;

// Stores the layout the way load expects it: JSON dumped to text, then held as one string value
// rather than as a nested object.
void storeText(UserDefaults& defaults, const Json& value) {
    defaults.setValue(CreativePanelLayout::kDefaultsKey, Json(value.dump()));
}

// Panels and selection are flat arrays that alternate key and value, so a list of odd length can't
// be read. Three sizes are out of range on purpose: left 10, right 5000 and right group 100 load
// as 280, 900 and 160. The bottom height of 240 is already valid.
Json storedLayout(Json panels) {
    return Json{{"panels", std::move(panels)}, {"selection", Json::array({"right", "masks"})}, {"leftWidth", 10},
                {"rightWidth", 5000}, {"bottomHeight", 240}, {"rightGroupHeight", 100}};
}

TEST(CreativePanelKind, IsOfferedOnlyWhereItsWorkspaceUsesIt) {
    // Columns: video, motion, image, raw, audio.
    struct Row { K kind; const char* offered; };
    // The letters in each row are matched to this array by position, so its order must agree with
    // the columns named above. For layers, "--YYY" means image, raw and audio.
    const Workspace order[] = {Workspace::video, Workspace::motion, Workspace::image, Workspace::raw, Workspace::audio};
    for (const Row& r : {Row{K::adjustments, "YYYYY"}, Row{K::layers, "--YYY"}, Row{K::masks, "YYYY-"},
                         Row{K::effects, "YYYY-"}, Row{K::aiEditing, "Y----"}, Row{K::colorNodes, "YY---"},
                         Row{K::histogram, "--YY-"}, Row{K::effectLibrary, "YY---"}}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(isAvailable(r.kind, order[i]), r.offered[i] == 'Y') << toString(r.kind) << " in " << toString(order[i]);
    }
    EXPECT_EQ(title(K::effects), "컨트롤");
    EXPECT_EQ(title(K::effectLibrary), "효과");
}

TEST(CreativePanelLayout, LoadsTheBuiltInLayoutWithTheLegacyInspectorFlag) {
    struct Case { std::optional<Json> legacy; bool adjustmentsVisible; const char* why; };
    // A legacy value of the wrong type counts as absent: the text "no" leaves adjustments visible,
    // just as a fresh install does.
    for (const Case& c : {Case{std::nullopt, true, "fresh install"}, Case{Json(false), false, "legacy hidden"},
                          Case{Json("no"), true, "not a Boolean"}}) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        if (c.legacy) defaults.setValue("inspectorVisible", *c.legacy);
        CreativePanelLayout layout = CreativePanelLayout::load(defaults);
        CreativePanelLayout expected;
        // The legacy flag may change this one field only; the comparison of whole layouts would
        // catch a change anywhere else.
        expected.panels[K::adjustments].visible = c.adjustmentsVisible;
        EXPECT_EQ(layout, expected);
        EXPECT_EQ(layout.state(K::layers), (CreativePanelState{P::right, true, std::nullopt}));
        EXPECT_EQ(layout.state(K::effectLibrary), (CreativePanelState{P::left, false, std::nullopt}));
        // Adjustments may also be visible on the right, yet layers is the active tab, because that
        // group is kept apart from the tabs.
        EXPECT_EQ(layout.activeKind(P::right, Workspace::image), K::layers);
        EXPECT_EQ((std::vector<double>{layout.leftWidth, layout.rightWidth, layout.bottomHeight, layout.rightGroupHeight}),
                  (std::vector<double>{300, 330, 240, 230}));
    }
}

TEST(CreativePanelLayout, FillsAMissingAdjustmentsEntryFromTheLegacyFlagAndNormalisesWhatItLoads) {
    MemoryUserDefaults defaults;
    // False differs from the built-in visible state, so the filled-in adjustments entry can only
    // have got its value from this flag.
    defaults.setValue("inspectorVisible", false);
    // The width is one short of 300. Only the frame is dropped for that; the panel keeps its
    // stored placement and visibility.
    Json masks = {{"placement", "bottom"}, {"visible", true}, {"floatingFrame", {{"x", 0}, {"y", 0}, {"width", 299}, {"height", 400}}}};
    Json effects = {{"placement", "floating"}, {"visible", true}, {"floatingFrame", {{"x", 5}, {"y", 6}, {"width", 300}, {"height", 220}}}};
    storeText(defaults, storedLayout(Json::array({"masks", masks, "effects", effects})));

    CreativePanelLayout layout = CreativePanelLayout::load(defaults);
    EXPECT_EQ(layout.state(K::adjustments), (CreativePanelState{P::right, false, std::nullopt})) << "legacy fills it in";
    // Two panels were stored, but the loaded map has all eight, so later lookups find an entry for
    // kinds the stored text left out.
    EXPECT_EQ(layout.panels.size(), 8u);
    EXPECT_EQ(layout.state(K::masks), (CreativePanelState{P::bottom, true, std::nullopt})) << "299 wide is dropped";
    EXPECT_EQ(layout.state(K::effects).floatingFrame, (CreativePanelFrame{5, 6, 300, 220})) << "300 × 220 stays";
    EXPECT_EQ(layout.leftWidth, 280);
    EXPECT_EQ(layout.rightWidth, 900);
    EXPECT_EQ(layout.rightGroupHeight, 160);
    EXPECT_EQ(layout.selection.at(P::right), K::masks);

    Json adjustments = {{"placement", "left"}, {"visible", true}};
    // The legacy flag is still false in the same defaults, so a visible panel here proves that the
    // stored entry was used.
    storeText(defaults, storedLayout(Json::array({"adjustments", adjustments})));
    EXPECT_EQ(CreativePanelLayout::load(defaults).state(K::adjustments), (CreativePanelState{P::left, true, std::nullopt}))
        << "a stored entry wins over the legacy flag";
}

TEST(CreativePanelLayout, FallsBackWholeWhenAnyPartOfTheStoredLayoutIsUnreadable) {
    // Masks on the left differs from its default place on the right. If load kept the readable
    // part of a damaged layout, the comparison with the built-in one would fail.
    Json good = {{"placement", "left"}, {"visible", true}};
    struct Case { Json stored; const char* why; };
    Json missingKey = storedLayout(Json::array({"masks", good}));
    missingKey.erase("rightGroupHeight");
    for (const Case& c : {Case{storedLayout(Json::array({"masks", good, "brushes", good})), "unknown kind"},
                          Case{storedLayout(Json::array({"masks", good, "layers"})), "odd pair array"},
                          Case{storedLayout(Json::array({"masks", {{"placement", "top"}, {"visible", true}}})), "unknown placement"},
                          Case{missingKey, "missing size"}, Case{Json("text"), "not an object"}}) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        storeText(defaults, c.stored);
        EXPECT_EQ(CreativePanelLayout::load(defaults), CreativePanelLayout{});
    }
    MemoryUserDefaults defaults;
    // Written directly, because storeText would quote and escape this string and so turn it into
    // valid JSON.
    defaults.setValue(CreativePanelLayout::kDefaultsKey, Json("{not json"));
    EXPECT_EQ(CreativePanelLayout::load(defaults), CreativePanelLayout{});
}

TEST(CreativePanelLayout, ShowKeepsTheRightAdjustmentsGroupOutOfTheSelection) {
    CreativePanelLayout layout;
    // With no stored state for masks, show without a placement has nothing to reuse and must fall
    // back to the default place.
    layout.panels.erase(K::masks);
    // Showing adjustments on the right leaves layers selected. Were it selected, the right dock
    // would point at a panel that is never one of its tabs.
    layout.show(K::adjustments, P::right);
    EXPECT_EQ(layout.selection.at(P::right), K::layers);
    layout.show(K::masks);
    EXPECT_EQ(layout.state(K::masks), (CreativePanelState{P::right, true, std::nullopt})) << "its default place";
    EXPECT_EQ(layout.selection.at(P::right), K::masks);
    EXPECT_EQ(layout.activeKind(P::right, Workspace::image), K::masks);
    // Each placement has its own selection, so a floating histogram leaves masks selected on the
    // right.
    layout.show(K::histogram, P::floating);
    EXPECT_EQ(layout.selection.at(P::floating), K::histogram);
    EXPECT_EQ(layout.visibleKinds(P::right, Workspace::image), (std::vector<K>{K::layers, K::masks}))
        << "the right adjustments group is never a tab";
    EXPECT_EQ(layout.activeKind(P::right, Workspace::video), K::masks) << "layers is not offered in video";
}

TEST(CreativePanelLayout, SavesANormalisedLayoutThatLoadsBackEqual) {
    MemoryUserDefaults defaults;
    CreativePanelLayout layout;
    layout.show(K::effects, P::bottom);
    layout.panels[K::masks].floatingFrame = CreativePanelFrame{1, 2, 640, 480};
    // Neither infinity nor NaN may survive the round trip: they come back as the built-in 300 and
    // 240.
    layout.leftWidth = std::numeric_limits<double>::infinity();
    layout.bottomHeight = std::nan("");
    layout.save(defaults);

    CreativePanelLayout loaded = CreativePanelLayout::load(defaults);
    EXPECT_EQ(loaded.leftWidth, 300);
    EXPECT_EQ(loaded.bottomHeight, 240);
    // The comparison needs the normalised copy, since the layout still holds a NaN, which is not
    // equal even to itself.
    CreativePanelLayout expected = layout.normalized();
    EXPECT_EQ(loaded, expected);
}

TEST(CreativePanelLayout, FitsAFloatingFrameOntoTheScreenItOverlapsMost) {
    using F = CreativePanelFrame;
    // The second screen starts where the first ends, at x 1920, and is smaller both ways.
    const std::vector<F> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 800}};
    struct Case { F frame; std::vector<F> screens; std::optional<F> fitted; const char* why; };
    const double nan = std::nan("");
    for (const Case& c : {
             // The second case spans x 1800 to 2200: 120 lie on the first screen and 280 on the
             // second, so it moves to x 1920. The third overlaps neither and is pulled back into
             // the first, to 1920 - 400 = 1520 and 1080 - 300 = 780.
             Case{{100, 100, 380, 500}, screens, F{100, 100, 380, 500}, "inside the first screen"},
             Case{{1800, 50, 400, 300}, screens, F{1920, 50, 400, 300}, "more on the second screen: moved onto it"},
             Case{{5000, 5000, 400, 300}, screens, F{1520, 780, 400, 300}, "on no screen: the first, moved inside"},
             Case{{2000, 0, 3000, 2000}, screens, F{1920, 0, 1280, 800}, "larger than its screen: shrunk to it"},
             Case{{0, 0, 299, 300}, screens, std::nullopt, "narrower than a panel window"},
             Case{{0, 0, nan, 300}, screens, std::nullopt, "not finite"},
             Case{{0, 0, 400, 300}, {}, std::nullopt, "no screens"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(fittedCreativePanelFrame(c.frame, c.screens), c.fitted);
    }
}

}  // namespace
}  // namespace kavri
