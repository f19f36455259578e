/*
 * Checks the inspector tabs and navigation categories of five workspaces against a table of
 * expected counts and the place of the mask tab. Counts and uniqueness are checked together, so a
 * tab added, lost or repeated shows up. The full order is fixed only for the categories of the
 * motion workspace.
 */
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
    // maskAt counts from zero, so it is also the number of tabs before the mask tab: video has 4
    // before it and 7 − 4 − 1 = 2 after it.
    for (const Case& c : {Case{Workspace::video, 7, 4, 3}, Case{Workspace::motion, 7, 4, 3},
                          Case{Workspace::image, 10, 5, 5}, Case{Workspace::raw, 3, 2, 4},
                          Case{Workspace::audio, 6, 3, 3}}) {
        SCOPED_TRACE(std::string(toString(c.workspace)));
        std::vector<std::string> tabs = inspectorTabs(c.workspace);
        // A wrong count ends the test here, because front() on an empty vector is undefined.
        ASSERT_EQ(tabs.size(), c.tabs);
        EXPECT_EQ(tabs.front(), "색상");
        // For a missing tab, find returns the end and the distance equals the tab count, which
        // differs from maskAt in each row.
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
