#include "Workspace/WorkspacePresentationLists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kavri {
namespace {

// The store falls back to the first tab and splits adjustments from editing tabs at "마스크", so
// every workspace must offer both, each tab once.
TEST(WorkspacePresentationLists, EveryWorkspaceOffersTheDefaultAndTheMaskTabOnce) {
    struct Case { Workspace workspace; std::size_t tabs; std::size_t maskAt; std::size_t categories; };
    for (const Case& c : {Case{Workspace::video, 7, 4, 3}, Case{Workspace::motion, 7, 4, 3},
                          Case{Workspace::image, 10, 5, 5}, Case{Workspace::raw, 3, 2, 4},
                          Case{Workspace::audio, 6, 3, 3}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        std::vector<std::string> tabs = inspectorTabs(c.workspace);
        ASSERT_EQ(tabs.size(), c.tabs);
        EXPECT_EQ(tabs.front(), "색상");
        EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "마스크") - tabs.begin(), static_cast<long>(c.maskAt));
        EXPECT_EQ(std::set<std::string>(tabs.begin(), tabs.end()).size(), tabs.size());

        std::vector<EditorNavigationCategory> categories = navigationCategories(c.workspace);
        EXPECT_EQ(categories.size(), c.categories);
        EXPECT_EQ(std::set<EditorNavigationCategory>(categories.begin(), categories.end()).size(), categories.size());
    }
    EXPECT_EQ(navigationCategories(Workspace::motion),
              (std::vector{EditorNavigationCategory::effects, EditorNavigationCategory::controls,
                           EditorNavigationCategory::masks}));
}

}  // namespace
}  // namespace kavri

namespace kavri {
namespace {

TEST(WorkspacePresentationLists, SplitsTheTabsIntoTheirGroupsAndFindsATabsGroup) {
    using V = std::vector<std::string>;
    struct Case { Workspace workspace; V adjustments; V editing; };
    for (const Case& c : {Case{Workspace::raw, {"색상", "프리셋"}, {"마스크"}},
                          Case{Workspace::video, {"색상", "프리셋", "인물", "자막"}, {"마스크", "효과", "구성"}},
                          Case{Workspace::audio, {"색상", "프리셋", "인물"}, {"마스크", "효과", "구성"}},
                          Case{Workspace::image, {"색상", "프리셋", "인물", "정밀", "자막"},
                               {"마스크", "자르기", "유동화", "효과", "구성"}}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        EXPECT_EQ(inspectorTabs(c.workspace, InspectorGroup::adjustments), c.adjustments);
        EXPECT_EQ(inspectorTabs(c.workspace, InspectorGroup::editing), c.editing);
        EXPECT_EQ(inspectorGroupContaining(c.editing.back(), c.workspace), InspectorGroup::editing);
        EXPECT_EQ(inspectorGroupContaining(c.adjustments.back(), c.workspace), InspectorGroup::adjustments);
    }
    EXPECT_EQ(inspectorGroupContaining("자르기", Workspace::raw), InspectorGroup::adjustments) << "a tab in neither group";
    EXPECT_EQ(toString(InspectorGroup::editing), "편집");
}

}  // namespace
}  // namespace kavri
