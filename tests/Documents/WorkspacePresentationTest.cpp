/*
 * Checks how the editor arrangement of each workspace is read from user defaults, corrected and
 * written back. The loading tests put the whole map under one defaults key as JSON text in which
 * workspace names and records alternate, then read it with loadStored, which migrates and corrects
 * the records or gives an empty map. Other tests call normalized and defaultPresentation directly,
 * without storage, so a failure there points at the rules and not at the decoding.
 */
#include "Documents/WorkspacePresentation.hpp"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using K = CreativePanelKind;
using C = EditorNavigationCategory;
using P = TimelinePlacement;

// Stores the dumped text as a JSON string, not the array itself. The round-trip test reads the
// same form back with get<std::string>, so both depend on it.
void storeMap(UserDefaults& defaults, const Json& array) {
    defaults.setValue(WorkspacePresentation::kDefaultsKey, Json(array.dump()));
}

// The stored older form: no panel version, the motion page chosen in the effects panel.
WorkspacePresentation olderMotionPageRecord() {
    WorkspacePresentation p;
    p.effectsPage = "모션";
    return p;
}

TEST(WorkspacePresentation, MigratesTheOlderFormOnlyForTheVideoWorkspaces) {
    MemoryUserDefaults defaults;
    // The same record goes in under three workspaces, so the differences below come from the
    // workspace alone.
    Json record = json::encode(olderMotionPageRecord());
    storeMap(defaults, Json::array({"video", record, "image", record, "motion", record}));
    auto map = WorkspacePresentation::loadStored(defaults);
    ASSERT_EQ(map.size(), 3u);

    const WorkspacePresentation& video = map.at(Workspace::video);
    // The chosen page moves to the library and the effects panel falls back to "컨트롤". The
    // adjustments panel closes, and the effects panel takes over the focus and the selection on
    // the right side.
    EXPECT_EQ(video.effectLibraryPage, "모션");
    EXPECT_EQ(video.effectsPage, "컨트롤");
    EXPECT_FALSE(video.panels.state(K::adjustments).visible);
    EXPECT_EQ(video.focusedPanel, K::effects);
    EXPECT_EQ(video.panels.state(K::effects), (CreativePanelState{P::right, true, std::nullopt}));
    EXPECT_EQ(video.panels.selection.at(P::right), K::effects);
    EXPECT_EQ(video.panelVersion, 2);
    EXPECT_EQ(video.category, C::media);
    EXPECT_EQ(video.colorPage, "컬러 휠") << "the stored record had none";

    const WorkspacePresentation& image = map.at(Workspace::image);
    EXPECT_EQ(image.effectsPage, "효과") << "the motion page is offered in the video workspaces only";
    EXPECT_EQ(image.effectLibraryPage, "효과");
    EXPECT_TRUE(image.panels.state(K::adjustments).visible);
    EXPECT_EQ(image.focusedPanel, K::adjustments);
    EXPECT_EQ(image.colorPage, "빛");

    const WorkspacePresentation& motion = map.at(Workspace::motion);
    EXPECT_EQ(motion.category, C::effects);
    EXPECT_EQ(motion.panels.state(K::effectLibrary), (CreativePanelState{P::left, true, std::nullopt}));
    EXPECT_FALSE(motion.libraryVisible);
}

TEST(WorkspacePresentation, ReplacesValuesTheWorkspaceDoesNotOffer) {
    // The fields without After in their names are inputs. motionPage has no expected partner: the
    // loop expects "키프레임" to be kept and the other inputs to end as "프리셋".
    struct Case { Workspace workspace; C category; std::string tab; std::string colorPage; std::string motionPage;
                  C categoryAfter; std::string tabAfter; std::string colorPageAfter; const char* why; };
    for (const Case& c : {
             // In motion, the media category becomes effects and "포인트 색상" becomes "컬러 휠", while
             // "자막" and "키프레임" are kept. The image workspace keeps "포인트 색상", so whether a value is
             // accepted depends on the workspace.
             Case{Workspace::motion, C::media, "자막", "포인트 색상", "키프레임", C::effects, "자막", "컬러 휠", "motion"},
             Case{Workspace::raw, C::tools, "자르기", "일괄 작업", "기타", C::tools, "색상", "일괄 작업", "raw"},
             Case{Workspace::image, C::controls, "자르기", "일괄 작업", "프리셋", C::media, "자르기", "빛", "image"},
             Case{Workspace::image, C::layers, "유동화", "포인트 색상", "프리셋", C::layers, "유동화", "포인트 색상", "image kept"},
             Case{Workspace::video, C::masks, "구성", "없음", "프리셋", C::media, "구성", "컬러 휠", "video"}}) {
        SCOPED_TRACE(c.why);
        WorkspacePresentation p;
        // Version 2 is what a migrated record carries, so these records exercise the corrections
        // and not the migration.
        p.panelVersion = 2;
        p.category = c.category;
        p.inspectorTab = c.tab;
        p.colorPage = c.colorPage;
        p.motionPage = c.motionPage;
        p.effectLibraryPage = "없음";
        p.libraryVisible = true;
        WorkspacePresentation n = WorkspacePresentation::normalized(c.workspace, p);
        EXPECT_EQ(n.category, c.categoryAfter);
        EXPECT_EQ(n.inspectorTab, c.tabAfter);
        EXPECT_EQ(n.colorPage, c.colorPageAfter);
        EXPECT_EQ(n.motionPage, c.motionPage == "키프레임" ? "키프레임" : "프리셋");
        EXPECT_EQ(n.effectLibraryPage, "효과");
        EXPECT_EQ(n.libraryVisible, c.workspace != Workspace::motion);
    }
    WorkspacePresentation inAudio;
    inAudio.focusedPanel = K::effects;
    EXPECT_EQ(WorkspacePresentation::normalized(Workspace::audio, inAudio).focusedPanel, K::adjustments);
}

TEST(WorkspacePresentation, GivesEachWorkspaceItsOwnStartingArrangement) {
    WorkspacePresentation video = WorkspacePresentation::defaultPresentation(Workspace::video);
    EXPECT_EQ(video.focusedPanel, K::effects);
    EXPECT_EQ(video.effectsPage, "컨트롤");
    EXPECT_FALSE(video.panels.state(K::layers).visible);
    EXPECT_TRUE(video.panels.state(K::effects).visible);
    WorkspacePresentation motion = WorkspacePresentation::defaultPresentation(Workspace::motion);
    EXPECT_EQ(motion.category, C::effects);
    EXPECT_EQ(motion.timeline.bottomHeight, 320);
    EXPECT_FALSE(motion.libraryVisible);
    WorkspacePresentation raw = WorkspacePresentation::defaultPresentation(Workspace::raw);
    EXPECT_EQ(raw.category, C::adjustments);
    EXPECT_FALSE(raw.inspectorOverview);
    WorkspacePresentation image = WorkspacePresentation::defaultPresentation(Workspace::image);
    EXPECT_EQ(image.panels, CreativePanelLayout{});
    EXPECT_EQ(image.timeline.bottomHeight, 340);
    EXPECT_EQ(image.panelVersion, 2);
}

TEST(WorkspacePresentation, DiscardsTheWholeStoredMapWhenAnyPartIsUnreadableOrTooLarge) {
    Json good = json::encode(WorkspacePresentation::defaultPresentation(Workspace::image));
    Json missing = good;
    // A record without one of its keys is refused, not filled from defaults, and it takes the good
    // image entry beside it down too.
    missing.erase("focusedPanels");
    struct Case { Json stored; const char* why; };
    for (const Case& c : {Case{Json::array({"image", good, "video", missing}), "one entry lacks a key"},
                          Case{Json::array({"image", good, "video"}), "odd length"},
                          Case{Json::array({"photo", good}), "unknown workspace"},
                          Case{Json::object(), "not an array"}}) {
        SCOPED_TRACE(c.why);
        MemoryUserDefaults defaults;
        storeMap(defaults, c.stored);
        EXPECT_TRUE(WorkspacePresentation::loadStored(defaults).empty());
    }

    // Pads the stored text with spaces to an exact size.
    auto sized = [&](std::size_t bytes) {
        std::string text = Json::array({"image", good}).dump();
        // Trailing spaces are valid JSON whitespace, so the content stays the same and just the
        // length varies. bytes must be at least the length of the unpadded text, since the
        // unsigned subtraction would wrap around otherwise.
        text.append(bytes - text.size(), ' ');
        MemoryUserDefaults defaults;
        defaults.setValue(WorkspacePresentation::kDefaultsKey, Json(text));
        return WorkspacePresentation::loadStored(defaults).size();
    };
    // The size limit is exclusive: 262,144 is 256 × 1024, and a text one byte shorter still loads
    // its single entry while a text of that size gives an empty map.
    EXPECT_EQ(sized(262'143), 1u);
    EXPECT_EQ(sized(262'144), 0u);
}

TEST(WorkspacePresentation, StoresTheMapInItsAlternatingFormAndReadsItBack) {
    // Loading corrects what it reads, so the entries are normalized first; otherwise the map read
    // back could differ from the one stored.
    std::map<Workspace, WorkspacePresentation> map{
        {Workspace::raw, WorkspacePresentation::normalized(Workspace::raw, WorkspacePresentation::defaultPresentation(Workspace::raw))},
        {Workspace::video, WorkspacePresentation::normalized(Workspace::video, WorkspacePresentation::defaultPresentation(Workspace::video))}};
    MemoryUserDefaults defaults;
    WorkspacePresentation::store(defaults, map);
    Json stored = json::parse(*defaults.get<std::string>(WorkspacePresentation::kDefaultsKey));
    ASSERT_TRUE(stored.is_array());
    EXPECT_EQ(stored.size(), 4u);
    EXPECT_EQ(WorkspacePresentation::loadStored(defaults), map);
}

}  // namespace
}  // namespace kavri
