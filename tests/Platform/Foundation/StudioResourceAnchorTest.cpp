#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/StudioResourceAnchor.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

namespace fs = std::filesystem;

TEST(StudioResourceAnchor, RefusesPathsThatCouldLeaveTheResourceFolderBeforeLookingAtFiles) {
    testing::TemporaryFolder folder;
    fs::path root = folder / "share";
    fs::create_directories(root / "LocalAI");
    folder.write("share/KavriMoon.svg", "<svg/>");
    folder.write("share/LocalAI/worker.py", "print()");
    folder.write("secret.txt", "outside");
    struct Case {
        std::string path;
        bool found;
    };
    for (const Case& c : {Case{"KavriMoon.svg", true}, Case{"LocalAI/worker.py", true}, Case{"", false},
                          Case{"/KavriMoon.svg", false}, Case{"LocalAI/", false}, Case{"LocalAI//worker.py", false},
                          Case{"../secret.txt", false}, Case{"LocalAI/../KavriMoon.svg", false},
                          Case{"./KavriMoon.svg", false}, Case{"LocalAI\\worker.py", false},
                          Case{"C:KavriMoon.svg", false}, Case{std::string("Kavri\0Moon.svg", 14), false},
                          Case{"LocalAI", false}, Case{"missing.png", false}}) {
        SCOPED_TRACE(c.path);
        auto found = StudioResourceAnchor::findResource(c.path, {root});
        EXPECT_EQ(found.has_value(), c.found);
        if (found) {
            EXPECT_EQ(*found, root / c.path);
        }
    }
}

TEST(StudioResourceAnchor, FollowsLinksOnlyWhileTheyStayInsideAndTriesTheNextRoot) {
    testing::TemporaryFolder folder;
    fs::path first = folder / "first";
    fs::path second = folder / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    folder.write("first/inside.txt", "in");
    folder.write("outside.txt", "out");
    folder.write("second/escape.txt", "second");
    fs::create_symlink(first / "inside.txt", first / "alias.txt");
    fs::create_symlink(folder / "outside.txt", first / "escape.txt");

    EXPECT_EQ(StudioResourceAnchor::findResource("alias.txt", {first}), first / "alias.txt");  // the link's own path
    EXPECT_EQ(StudioResourceAnchor::findResource("escape.txt", {first}), std::nullopt);
    EXPECT_EQ(StudioResourceAnchor::findResource("escape.txt", {first, second}), second / "escape.txt");
    EXPECT_EQ(StudioResourceAnchor::findResource("inside.txt", {fs::path("relative"), first}), first / "inside.txt");

    // A root that is itself a link is examined once, through whichever path reaches it first.
    fs::create_symlink(first, folder / "same");
    EXPECT_EQ(StudioResourceAnchor::findResource("inside.txt", {folder / "same", first}), folder / "same" / "inside.txt");
}

TEST(StudioResourceAnchor, FindsTheBuildTreeResourcesBesideTheTests) {
    auto roots = StudioResourceAnchor::resourceRoots();
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots.front().filename(), "kavri-studio");
    EXPECT_TRUE(StudioResourceAnchor::resourceURL("KavriMoon.svg").has_value());
}

}  // namespace
}  // namespace kavri
