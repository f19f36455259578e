/*
 * Checks which recovery documents are listed and in what order, what the open panel permits, and
 * where a store keeps its files. The listing tests work on real files in a temporary folder and
 * set their modification times, because the order depends on dates. The folder choice is given its
 * application folders and test flag as arguments, so its cases need no real Desktop.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Store/RecoveryFile.hpp"
#include "Store/StoreFolders.hpp"
#include "Store/StoreServices.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(RecoveryFile, SortsNewestFirstAndKeepsTheListingOrderOfEqualDates) {
    std::vector<RecoveryFile> files{{"a", Date(10)}, {"b", Date(30)}, {"c", Date(10)}, {"d", Date(20)}};
    // The sort must be stable: a and c share Date(10), and a stays ahead of c because it was
    // listed first.
    sortRecoveryFilesNewestFirst(files);
    std::vector<std::string> order;
    for (const auto& f : files) order.push_back(f.url.string());
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c"}));
}

// Sets the modification time to that many hours ago. Files written one after another would
// otherwise have nearly equal dates, too close to order them by.
void age(const std::filesystem::path& file, int hours) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
}

TEST(RecoveryListing, KeepsVisibleRecoveryDocumentsNewestFirst) {
    testing::TemporaryFolder folder;
    // Just two of these names qualify. The match is case-sensitive for both the Recovery- prefix
    // and the .kavri extension, and a leading dot, another name or a .session.json ending also
    // rules a file out.
    for (const char* name : {"Recovery-1.kavri", "Recovery-2.kavri", "Recovery-3.session.json", "recovery-4.kavri",
                             ".Recovery-5.kavri", "Other.kavri", "Recovery-6.KAVRI"})
        folder.write(name, "{}");
    age(folder / "Recovery-2.kavri", 24);
    age(folder / "Recovery-1.kavri", 1);
    EXPECT_EQ(listRecoveryFiles(folder.path()),
              (std::vector<std::filesystem::path>{folder / "Recovery-1.kavri", folder / "Recovery-2.kavri"}));
}

TEST(RecoveryListing, ListsNothingForAMissingFolderAndPutsUndatedEntriesLast) {
    testing::TemporaryFolder folder;
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(listRecoveryFiles(folder / "missing").empty());
    folder.write("Recovery-a.kavri", "{}");
    age(folder / "Recovery-a.kavri", 48);
    // A dangling link has no date of its own: it sorts after every dated file.
    std::filesystem::create_symlink(folder / "gone", folder / "Recovery-b.kavri");
    EXPECT_EQ(listRecoveryFiles(folder.path()),
              (std::vector<std::filesystem::path>{folder / "Recovery-a.kavri", folder / "Recovery-b.kavri"}));
}

TEST(OpenPanel, ChoosesFoldersOrFilesOfTheGivenTypes) {
    // Choosing folders shuts out files and allows new folders to be made. With no extensions
    // given, no type restriction applies.
    OpenPanelOptions folders = makeOpenPanel({.choosesFolders = true});
    EXPECT_FALSE(folders.canChooseFiles);
    EXPECT_TRUE(folders.canChooseDirectories);
    EXPECT_TRUE(folders.canCreateDirectories);
    EXPECT_TRUE(folders.allowsOtherFileTypes);
    EXPECT_EQ(folders.message, "");

    // Files are the default choice, and naming an extension turns other types off.
    OpenPanelOptions files = makeOpenPanel({.allowedExtensions = {"json"}, .allowsMultipleSelection = true});
    EXPECT_TRUE(files.canChooseFiles);
    EXPECT_FALSE(files.canChooseDirectories);
    EXPECT_FALSE(files.canCreateDirectories);
    EXPECT_TRUE(files.allowsMultipleSelection);
    EXPECT_FALSE(files.allowsOtherFileTypes);
    EXPECT_EQ(files.allowedExtensions, std::vector<std::string>{"json"});
}

TEST(StoreFolders, ChoosesTheRecoveryFolderAndTheManagedRoot) {
    testing::TemporaryFolder root;
    AppFolders app;
    app.applicationSupport = root / "data" / "KAVRI Studio";
    app.desktop = root / "Desktop";
    const std::filesystem::path given = root / "Window";
    const std::filesystem::path projects = root / "Projects";
    // An empty recovery means the store falls back to the application support folder; an empty
    // projectRoot leaves the managed root to be decided by the other two inputs.
    struct Case {
        std::optional<std::filesystem::path> recovery;
        std::optional<std::filesystem::path> projectRoot;
        bool testHost;
        StoreFolders expected;
        const char* why;
    };
    const std::string desktop = root.path().string() + "/Desktop";
    for (const Case& c : {
             Case{{}, {}, false, {app.applicationSupport, desktop}, "the application's store keeps projects on the Desktop"},
             Case{{}, {}, true, {app.applicationSupport, std::nullopt}, "a test run never touches the Desktop"},
             Case{given, {}, false, {given, std::nullopt}, "a window folder without a root has no managed storage"},
             Case{given, projects, true, {given, projects.string()}, "a given root always wins"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(chooseStoreFolders(c.recovery, c.projectRoot, c.testHost, app), c.expected);
    }
    // The running test process must be recognised as a test host by itself, with no setup.
    EXPECT_TRUE(isTestHost());
}

}  // namespace
}  // namespace kavri
