/*
 * Fixes which inspector tools each workspace offers in its two groups, and how a tool's title
 * leads back to its group. The titles are the Korean texts themselves, so they serve as
 * identifiers and must match exactly.
 */
#include <gtest/gtest.h>

#include "Workspace/InspectorGroup.hpp"

namespace kavri {
namespace {

using Tabs = std::vector<std::string>;

TEST(InspectorGroup, EachWorkspaceOffersItsFixedToolsInMenuOrder) {
    struct Case { Workspace workspace; Tabs adjustments; Tabs editing; };
    // Whole lists are compared, so a changed order fails as well as a missing tool. Audio lacks
    // only the captions that video has, while raw keeps just colour, presets and masks.
    for (const Case& c : {
             Case{Workspace::video, {"색상", "프리셋", "인물", "자막"}, {"마스크", "효과", "구성"}},
             Case{Workspace::motion, {"색상", "프리셋", "인물", "자막"}, {"마스크", "효과", "구성"}},
             Case{Workspace::audio, {"색상", "프리셋", "인물"}, {"마스크", "효과", "구성"}},
             Case{Workspace::image, {"색상", "프리셋", "인물", "정밀", "자막"}, {"마스크", "자르기", "유동화", "효과", "구성"}},
             Case{Workspace::raw, {"색상", "프리셋"}, {"마스크"}},
         }) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        EXPECT_EQ(inspectorGroupTabs(InspectorGroup::adjustments, c.workspace), c.adjustments);
        EXPECT_EQ(inspectorGroupTabs(InspectorGroup::editing, c.workspace), c.editing);
    }
}

TEST(InspectorGroup, ToolsFallBackToTheAdjustmentsGroupWhenNoListHoldsThem) {
    struct Case { const char* tab; Workspace workspace; InspectorGroup expected; const char* why; };
    // The group depends on the workspace too: effects belong to editing in video but fall back to
    // adjustments in raw, where neither list has them. Unknown and empty titles take the same
    // fallback, so the caller always gets a group.
    for (const Case& c : {
             Case{"구성", Workspace::image, InspectorGroup::editing, "composition edits"},
             Case{"자막", Workspace::audio, InspectorGroup::adjustments, "no list holds captions in audio"},
             Case{"", Workspace::video, InspectorGroup::adjustments, "empty title"},
             Case{"없는 도구", Workspace::image, InspectorGroup::adjustments, "unknown title"},
             Case{"효과", Workspace::video, InspectorGroup::editing, "effects edit"},
             Case{"효과", Workspace::raw, InspectorGroup::adjustments, "raw offers no effects"},
             Case{"마스크", Workspace::raw, InspectorGroup::editing, "masks everywhere"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(inspectorGroupOfTab(c.tab, c.workspace), c.expected);
    }
    EXPECT_EQ(toString(InspectorGroup::adjustments), "보정");
    EXPECT_EQ(fromString<InspectorGroup>("편집"), InspectorGroup::editing);
    // A trailing space is not trimmed, so the text names no group.
    EXPECT_EQ(fromString<InspectorGroup>("편집 "), std::nullopt);
}

}  // namespace
}  // namespace kavri
