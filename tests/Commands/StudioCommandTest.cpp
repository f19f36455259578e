/*
 * Checks the command catalogue, the rules that make a command available, and the search and
 * highlight built on them. A context struct describes the studio's state; availability is a
 * function of command and context, and search returns just the available matches, in ranked order.
 * The highlight functions then work on that result list alone. Expected lists are spelled out in
 * full, so a new command or a changed rule has to be entered here as well.
 */
#include "Commands/StudioCommand.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace kavri;
using C = StudioCommand;

namespace {

// The other flags keep their defaults, so a test that needs a busy or saved state sets it on the
// returned copy.
StudioCommandContext photoWithLayer(Workspace w = Workspace::image) {
    StudioCommandContext c;
    c.workspace = w;
    c.hasSelectedLayer = true;
    return c;
}

// Sets the clip flags together, since a selected video clip implies that the project has clips and
// has a video clip. No layer is selected, so whatever becomes available comes from the timeline
// rules.
StudioCommandContext videoWithSelectedClip(Workspace w = Workspace::video) {
    StudioCommandContext c;
    c.workspace = w;
    c.selectedClipIsVideo = true;
    c.hasClips = true;
    c.hasVideoClip = true;
    return c;
}

// Collects the full answer for one context. Comparing whole sets catches a command that is wrongly
// offered as well as one that is missing; order is not tested here.
std::set<C> availableIn(const StudioCommandContext& context) {
    std::set<C> out;
    for (C command : allStudioCommands())
        if (isCommandAvailable(command, context)) out.insert(command);
    return out;
}

}  // namespace

TEST(StudioCommand, CatalogueListsEveryCommandWithItsRawValueTitleAndSymbol) {
    const auto& all = allStudioCommands();
    ASSERT_EQ(all.size(), 16u);
    // In catalogue order, because the loop compares by index. The raw value of exportProject is
    // "export", so its enumerator name must not parse.
    const std::vector<std::string> raw = {"color",  "mask",      "crop",   "liquify", "retouch",       "effects",
                                          "presets", "nodes",    "layers", "histogram", "scopes",      "export",
                                          "colorSettings", "importMedia", "revealProject", "multicam"};
    std::set<std::string_view> titles;
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(raw[i]);
        EXPECT_EQ(toString(all[i]), raw[i]);
        EXPECT_EQ(fromString<C>(raw[i]), all[i]);
        EXPECT_FALSE(commandSymbolName(all[i]).empty());
        EXPECT_FALSE(commandKeywords(all[i]).empty());
        titles.insert(commandTitle(all[i]));
    }
    // A set drops duplicates, so 16 entries prove that no two commands share a title.
    EXPECT_EQ(titles.size(), 16u);
    EXPECT_EQ(fromString<C>("exportProject"), std::nullopt);
    EXPECT_EQ(commandTitle(C::exportProject), "내보내기\u2026");
    EXPECT_EQ(commandTitle(C::nodes), "노드 색보정");
    EXPECT_EQ(commandSymbolName(C::liquify), "water.waves");
}

TEST(StudioCommand, AvailabilityFollowsTheWorkspaceSelectionAndBusyState) {
    StudioCommandContext home = photoWithLayer();
    home.showingHome = true;
    // The home screen overrides the selected layer: none of the editing commands come through.
    // Being busy then removes importMedia, while a save URL adds revealProject.
    EXPECT_EQ(availableIn(home), (std::set<C>{C::colorSettings, C::importMedia}));
    home.hasSaveURL = true;
    home.isBusy = true;
    EXPECT_EQ(availableIn(home), (std::set<C>{C::colorSettings, C::revealProject}));

    struct Case {
        StudioCommandContext context;
        std::set<C> expected;
        const char* why;
    };
    // Being busy takes away the editing commands, export and import, but leaves the panels layers,
    // histogram and scopes. The save URL is set so that revealProject is seen to survive too.
    StudioCommandContext busyPhoto = photoWithLayer();
    busyPhoto.isBusy = true;
    busyPhoto.hasSaveURL = true;
    // Has clips but no video clip, so the colour tools and scopes drop out while layers, export
    // and multicam stay.
    StudioCommandContext audioOnly;
    audioOnly.workspace = Workspace::video;
    audioOnly.hasClips = true;
    StudioCommandContext audioWorkspace = videoWithSelectedClip(Workspace::audio);
    const std::vector<Case> cases = {
        {photoWithLayer(),
         {C::color, C::mask, C::crop, C::liquify, C::retouch, C::effects, C::layers, C::histogram, C::scopes, C::exportProject,
          C::colorSettings, C::importMedia},
         "image workspace with a layer: presets only in raw"},
        {photoWithLayer(Workspace::raw),
         {C::color, C::mask, C::crop, C::liquify, C::retouch, C::effects, C::presets, C::layers, C::histogram, C::scopes,
          C::exportProject, C::colorSettings, C::importMedia},
         "raw workspace with a layer"},
        {busyPhoto, {C::layers, C::histogram, C::scopes, C::colorSettings, C::revealProject}, "busy"},
        {StudioCommandContext{}, {C::colorSettings, C::importMedia}, "image workspace without a layer"},
        {videoWithSelectedClip(),
         {C::color, C::mask, C::effects, C::nodes, C::layers, C::scopes, C::exportProject, C::colorSettings, C::importMedia,
          C::multicam},
         "video workspace with a video clip selected"},
        {audioWorkspace,
         {C::color, C::mask, C::effects, C::nodes, C::layers, C::scopes, C::exportProject, C::colorSettings, C::importMedia},
         "audio workspace: timeline rules, no multicam"},
        {audioOnly, {C::layers, C::exportProject, C::colorSettings, C::importMedia, C::multicam}, "only audio clips"},
    };
    // Across the cases, crop, liquify, retouch and histogram belong to the photo workspaces and
    // nodes to the timeline ones; presets need raw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(availableIn(c.context), c.expected);
    }
}

TEST(StudioCommandSearch, RanksTitleMatchesFirstThenCatalogueOrder) {
    struct Case {
        std::string query;
        StudioCommandContext context;
        std::vector<C> expected;
        const char* why;
    };
    // The expected vectors are ordered. In the first case color precedes nodes in the catalogue,
    // yet nodes comes first because the query is in its title. "CoLoUr" and full-width "color"
    // differ in spelling as well as form, which is why just the second one finds colorSettings.
    const std::vector<Case> cases = {
        {"색보정", videoWithSelectedClip(), {C::nodes, C::color}, "a title match before a keyword match"},
        {"사진", photoWithLayer(Workspace::raw), {C::crop, C::presets, C::importMedia}, "two title matches then a keyword"},
        {"CoLoUr", photoWithLayer(), {C::color}, "any capitalisation"},
        {"ｃｏｌｏｒ", photoWithLayer(), {C::color, C::colorSettings}, "full-width letters"},
        {"  rec   709 ", photoWithLayer(), {C::colorSettings}, "every word must occur, spaces do not matter"},
        {"\u1109\u1162\u11A8\u1107\u1169\u110C\u1165\u11BC", videoWithSelectedClip(), {C::nodes, C::color},
         "decomposed Hangul matches like composed"},
        {"Expo\u0301sure", photoWithLayer(), {C::color}, "a decomposed accent is ignored"},
        {"자르기", videoWithSelectedClip(), {}, "the only match is unavailable"},
        {"zebra", photoWithLayer(), {}, "no command has the word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(searchCommands(c.query, c.context), c.expected);
    }
    std::vector<C> everything;
    for (C command : allStudioCommands())
        if (isCommandAvailable(command, photoWithLayer())) everything.push_back(command);
    // With no words to match there is no ranking left, so the result is the catalogue filtered by
    // availability.
    EXPECT_EQ(searchCommands("", photoWithLayer()), everything) << "an empty query lists every available command in order";
}

TEST(StudioCommandSearch, HighlightStartsAtTheFirstResultAndMovesWithoutWrapping) {
    const std::vector<C> results = {C::nodes, C::color, C::layers};
    EXPECT_EQ(highlightedCommand(results, std::nullopt), C::nodes);
    EXPECT_EQ(highlightedCommand(results, C::layers), C::layers);
    // Results change while the user types, so a remembered selection may no longer be listed.
    EXPECT_EQ(highlightedCommand(results, C::crop), C::nodes) << "a selection that left the results falls back to the first";
    EXPECT_EQ(highlightedCommand({}, C::crop), std::nullopt);

    // Without a selection the move starts from the highlighted first result: +1 goes from nodes to
    // color, and -1 stays on nodes. At the last result +1 stays put as well.
    EXPECT_EQ(movedSelection(results, std::nullopt, +1), C::color);
    EXPECT_EQ(movedSelection(results, std::nullopt, -1), C::nodes);
    EXPECT_EQ(movedSelection(results, C::layers, +1), C::layers);
    EXPECT_EQ(movedSelection(results, C::color, -1), C::nodes);
    EXPECT_EQ(movedSelection({}, C::color, +1), std::nullopt);
}
