/*
 * Exercises a list of recent documents that is kept in one JSON file, both by recording into it
 * and by loading files written by hand. Several tests compare the rows returned by record with a
 * later load, so the list in memory and the one on disk must agree. Stored rows carry file URLs
 * while loaded rows carry plain paths, and the helpers build the stored form directly to reach
 * states that record would not produce. Together the tests fix the order, the length, the matching
 * of paths and the outcome for unusable files.
 */
#include "Model/RecentProjectLibrary.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/ScopedAppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::ScopedAppFolders;

RecentProjectLibrary libraryIn(const ScopedAppFolders& scope) {
    return {(scope.folders().applicationSupport / kRecentProjectsFileName).string()};
}

StudioProject projectNamed(const std::string& name, Workspace workspace = Workspace::video) {
    StudioProject project;
    project.name = name;
    project.workspace = workspace;
    return project;
}

std::vector<std::string> urls(const std::vector<RecentProject>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.url);
    return out;
}

// Gives a row in its stored form, with the address as a URL and the date as a bare number. The
// projectID is new on each call, so rows made here differ by project as well as by address.
Json storedRow(const std::string& url, double opened) {
    return Json{{"projectID", Uuid::random().toString()}, {"name", "P"}, {"workspace", "image"}, {"url", url}, {"opened", opened}};
}

void writeJson(const RecentProjectLibrary& library, const Json& value) {
    // The folder must exist before the stream opens: an ofstream reports a failed open only
    // through its state, and the next load would then see no file. The temporary stream closes at
    // the end of its statement, so the text is written before anyone reads it.
    std::filesystem::create_directories(std::filesystem::path(library.url).parent_path());
    std::ofstream(library.url, std::ios::trunc) << value.dump();
}

TEST(RecentProjectLibrary, RecordingIntoAMissingFileCreatesTheFolderAndOneCompactRow) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    EXPECT_TRUE(library.load().empty());

    StudioProject project = projectNamed("여행 영상", Workspace::audio);
    // The "/./" step is there to be removed: both the returned row and the stored URL must hold
    // the standardized path.
    auto rows = library.record(project, "/home/u/P/./Trip.kavri", std::nullopt, Date(1000));

    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (RecentProject{project.id, project.name, Workspace::audio, "/home/u/P/Trip.kavri", Date(1000)}));
    std::string text = testing::readFileText(library.url);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(Json::parse(text)[0]["url"], "file:///home/u/P/Trip.kavri");
    EXPECT_EQ(library.load(), rows);
}

TEST(RecentProjectLibrary, KeepsOneRowPerStandardizedDocumentAtTheFront) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    StudioProject a = projectNamed("A"), b = projectNamed("B");
    library.record(a, "/u/P/./Doc.kavri", std::nullopt, Date(1));
    library.record(b, "/u/Q/B.kavri", std::nullopt, Date(2));
    // Date(1) and Date(3) name one document in two spellings. The later call replaces the first
    // row instead of adding a third, and moves the document ahead of B.
    auto rows = library.record(a, "/u/P/Doc.kavri", std::nullopt, Date(3));

    EXPECT_EQ(urls(rows), (std::vector<std::string>{"/u/P/Doc.kavri", "/u/Q/B.kavri"}));
    EXPECT_EQ(rows[0].opened, Date(3));
    EXPECT_EQ(library.load(), rows);
}

TEST(RecentProjectLibrary, ReplacedDocumentLeavesTheListWhileOtherDocumentsOfTheProjectStay) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    StudioProject project = projectNamed("Trip");
    library.record(project, "/u/Old/Trip.kavri", std::nullopt, Date(1));
    library.record(project, "/u/Copy/Trip.kavri", std::nullopt, Date(2));
    // The third argument names the document being replaced. Its detour through ".." standardizes
    // to /u/Old/Trip.kavri, which matches the first row and removes it. The Copy row has the same
    // project id yet stays, so rows are matched by document and not by project.
    auto rows = library.record(project, "/u/Desktop/Trip_Kavri/Trip.kavri", std::string("/u/Old/../Old/Trip.kavri"), Date(3));

    EXPECT_EQ(urls(rows), (std::vector<std::string>{"/u/Desktop/Trip_Kavri/Trip.kavri", "/u/Copy/Trip.kavri"}));
}

TEST(RecentProjectLibrary, KeepsTheTwelveNewestRows) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    for (int i = 1; i <= 13; ++i)
        library.record(projectNamed("P" + std::to_string(i)), "/u/P" + std::to_string(i) + ".kavri", std::nullopt, Date(i));
    auto rows = library.load();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().url, "/u/P13.kavri");
    EXPECT_EQ(rows.back().url, "/u/P2.kavri") << "the oldest row was dropped";

    // A hand-written file of 20 rows in mixed order loads as the 12 newest, newest first; equal
    // dates keep their order in the file.
    Json many = Json::array();
    // Since 7 and 20 share no factor, (i * 7) % 20 gives each date from 0 to 19 once, out of
    // order. Date 19 falls to i = 17, so the Tie row added last shares its date with H17 and must
    // come second.
    for (int i = 0; i < 20; ++i) many.push_back(storedRow("file:///u/H" + std::to_string(i) + ".kavri", (i * 7) % 20));
    many.push_back(storedRow("file:///u/Tie.kavri", 19));
    writeJson(library, many);
    rows = library.load();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].opened, Date(19));
    EXPECT_EQ(rows[1].url, "/u/Tie.kavri");
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i].opened, rows[i - 1].opened);
    // Two rows of date 19 and one each for 18 down to 9 make twelve, so 9 is the oldest date kept.
    EXPECT_EQ(rows.back().opened, Date(9));
}

TEST(RecentProjectLibrary, LoadsUnusableFilesAsAnEmptyListAndDropsRowsOfWebAddresses) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    Json good = storedRow("file:///u/A.kavri", 5);
    Json web = storedRow("https://example.com/A.kavri", 6);
    Json noName = good;
    noName.erase("name");
    Json badWorkspace = good;
    badWorkspace["workspace"] = "photo";

    // A web address costs only its own row, even though that row is the newer one. The cases below
    // differ: there one bad row discards the good row beside it too.
    writeJson(library, Json::array({good, web}));
    EXPECT_EQ(urls(library.load()), (std::vector<std::string>{"/u/A.kavri"}));

    struct Case { Json content; const char* why; };
    const Case cases[] = {
        {Json::array({good, noName}), "one row without its name empties the list"},
        {Json::array({good, badWorkspace}), "an unknown workspace empties the list"},
        {Json::object(), "not an array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        writeJson(library, c.content);
        EXPECT_TRUE(library.load().empty());
    }
    std::ofstream(library.url, std::ios::trunc) << "[{";
    EXPECT_TRUE(library.load().empty()) << "not JSON";
}

TEST(RecentProjectLibrary, LoadsAFilePastTheLimitAsEmptyAndRecordingWritesAFreshOne) {
    ScopedAppFolders scope;
    RecentProjectLibrary library = libraryIn(scope);
    std::string text = Json::array({storedRow("file:///u/A.kavri", 5)}).dump();
    // The limit is inclusive: a file of exactly kMaxBytes still loads, and one byte more gives an
    // empty list. The larger size must come last, because the record call after the loop needs the
    // oversized file in place.
    for (std::int64_t size : {RecentProjectLibrary::kMaxBytes, RecentProjectLibrary::kMaxBytes + 1}) {
        SCOPED_TRACE(size);
        std::filesystem::create_directories(scope.folders().applicationSupport);
        // Trailing spaces are valid JSON whitespace, so both files hold the same row and size
        // alone decides the result. The subtraction is unsigned and relies on kMaxBytes being no
        // smaller than the text.
        std::ofstream(library.url, std::ios::binary | std::ios::trunc)
            << text << std::string(static_cast<std::size_t>(size) - text.size(), ' ');
        EXPECT_EQ(library.load().size(), size == RecentProjectLibrary::kMaxBytes ? 1u : 0u);
    }
    auto rows = library.record(projectNamed("B"), "/u/B.kavri", std::nullopt, Date(9));
    EXPECT_EQ(urls(rows), (std::vector<std::string>{"/u/B.kavri"}));
    EXPECT_EQ(library.load(), rows);
}

TEST(RecentProjectLibrary, RecordingThrowsWhenTheFolderCannotBeMade) {
    testing::TemporaryFolder folder;
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's permissions are.
    std::string blocker = folder.write("blocker", "a file where the folder should be").string();
    RecentProjectLibrary library{blocker + "/" + kRecentProjectsFileName};
    EXPECT_ANY_THROW(library.record(projectNamed("A"), "/u/A.kavri"));
}

}  // namespace
}  // namespace kavri
