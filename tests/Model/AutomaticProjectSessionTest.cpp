/*
 * Writes session records to disk and reads them back, covering the JSON form, the size limit,
 * replacement and the file name. In memory the record holds plain paths, and in the file they are
 * file URLs, so write() and read() convert in opposite directions. A file that cannot be used
 * gives an empty result from read() rather than an exception. Each test that touches the disk has
 * its own ScopedAppFolders.
 */
#include "Model/AutomaticProjectSession.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/ScopedAppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::ScopedAppFolders;

std::string recordPath(const ScopedAppFolders& scope, const std::string& name = kLastSessionFileName) {
    return (scope.folders().applicationSupport / name).string();
}

TEST(AutomaticProjectSession, WritesCompactJsonIntoANewFolderAndReadsItBack) {
    ScopedAppFolders scope;
    Uuid id = Uuid::random();
    AutomaticProjectSession session{"/home/u/작업 폴더/Trip.kavri", "/home/u/recovery/Recovery-1.kavri", id};
    // The two inner folders have not been created, so write() has to make them.
    std::string path = (scope.folders().applicationSupport / "Window Sessions" / "W1" / kLastSessionFileName).string();

    session.write(path);

    std::string text = testing::readFileText(path);
    EXPECT_EQ(text.find('\n'), std::string::npos) << "written compactly";
    Json stored = Json::parse(text);
    // Percent-encoding works on UTF-8 bytes: 작 becomes %EC%9E%91 and a space %20, while the
    // slashes stay.
    EXPECT_EQ(stored["projectURL"], "file:///home/u/%EC%9E%91%EC%97%85%20%ED%8F%B4%EB%8D%94/Trip.kavri");
    EXPECT_EQ(stored["recoveryURL"], "file:///home/u/recovery/Recovery-1.kavri");
    EXPECT_EQ(stored["projectID"], id.toString());

    auto back = AutomaticProjectSession::read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->projectURL, session.projectURL);
    EXPECT_EQ(back->recoveryURL, session.recoveryURL);
    EXPECT_EQ(back->projectID, id);
}

TEST(AutomaticProjectSession, LeavesOutAnAbsentDocumentAndReadsNullAsAbsent) {
    ScopedAppFolders scope;
    AutomaticProjectSession session{std::nullopt, "/r/a.kavri", Uuid::random()};
    session.write(recordPath(scope));
    // An absent project path leaves its key out instead of storing null; the hand-written file
    // below shows that null reads the same way.
    EXPECT_FALSE(Json::parse(testing::readFileText(recordPath(scope))).contains("projectURL"));
    auto back = AutomaticProjectSession::read(recordPath(scope));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->projectURL);

    std::string id = Uuid::random().toString();
    // The unknown key "extra" must not stop the record from being read.
    std::ofstream(recordPath(scope, "null.json"))
        << R"({"projectURL":null,"recoveryURL":"file:///r/b.kavri","projectID":")" << id << R"(","extra":1})";
    auto withNull = AutomaticProjectSession::read(recordPath(scope, "null.json"));
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->projectURL);
    EXPECT_EQ(withNull->recoveryURL, "/r/b.kavri");
}

TEST(AutomaticProjectSession, ReadsEveryUnusableFileAsNoRecord) {
    ScopedAppFolders scope;
    // The cases are written with a plain ofstream, which does not create missing folders.
    std::filesystem::create_directories(scope.folders().applicationSupport);
    std::string id = Uuid::random().toString();
    struct Case { std::string content; const char* why; };
    // Each object breaks one thing and is otherwise usable, so no second defect can hide a check
    // that has stopped working.
    const Case cases[] = {
        {"{not json", "not JSON"},
        {R"({"recoveryURL":"file:///r/a.kavri"})", "projectID missing"},
        {R"({"projectID":")" + id + R"("})", "recoveryURL missing"},
        {R"({"recoveryURL":"https://example.com/a","projectID":")" + id + R"("})", "not a file URL"},
        {R"({"recoveryURL":"file:///r/a.kavri","projectID":"nope"})", "malformed identifier"},
        {"[]", "not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Opening the stream empties the file, so nothing of the previous case remains.
        std::ofstream(recordPath(scope)) << c.content;
        EXPECT_FALSE(AutomaticProjectSession::read(recordPath(scope)));
    }
    EXPECT_FALSE(AutomaticProjectSession::read(recordPath(scope, "missing.json")));
    // The path exists here but is not a regular file; an exception would fail the test as well.
    EXPECT_FALSE(AutomaticProjectSession::read(scope.folders().applicationSupport.string())) << "a folder";
}

TEST(AutomaticProjectSession, TreatsARecordPastTheLimitAsAbsent) {
    ScopedAppFolders scope;
    AutomaticProjectSession session{std::nullopt, "/r/a.kavri", Uuid::random()};
    session.write(recordPath(scope));
    std::string text = testing::readFileText(recordPath(scope));
    // Padding keeps the JSON valid, so only the size decides.
    for (std::int64_t size : {AutomaticProjectSession::kMaxBytes, AutomaticProjectSession::kMaxBytes + 1}) {
        SCOPED_TRACE(size);
        // The subtraction is unsigned, so the limit must not be smaller than the record, or the
        // count of spaces would wrap to a huge number.
        std::string padded = text + std::string(static_cast<std::size_t>(size) - text.size(), ' ');
        // Binary mode keeps the byte count exact, which a limit tested to one byte depends on.
        std::ofstream(recordPath(scope), std::ios::binary | std::ios::trunc) << padded;
        // The limit is inclusive: kMaxBytes is still read, one byte more is not.
        EXPECT_EQ(AutomaticProjectSession::read(recordPath(scope)).has_value(), size == AutomaticProjectSession::kMaxBytes);
    }
}

TEST(AutomaticProjectSession, RewritingReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    ScopedAppFolders scope;
    // The first record is longer on purpose: if the second only overwrote its beginning, the old
    // tail would remain and spoil the JSON.
    AutomaticProjectSession first{"/a/very/long/path/to/a/document/that/makes/the/first/record/longer.kavri",
                                  "/r/a.kavri", Uuid::random()};
    first.write(recordPath(scope));
    AutomaticProjectSession second{std::nullopt, "/r/b.kavri", Uuid::random()};
    second.write(recordPath(scope));

    auto back = AutomaticProjectSession::read(recordPath(scope));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->recoveryURL, "/r/b.kavri");
    EXPECT_EQ(back->projectID, second.projectID);
    // One entry means the record alone; a temporary file left behind would make two.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scope.folders().applicationSupport)) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(AutomaticProjectSession, NamesTheRecordOfOneProjectByItsIdentifier) {
    // The literal is a well-formed identifier, so the result can be dereferenced without a check.
    Uuid id = *Uuid::parse("0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(recoverySessionFileName(id), "Recovery-0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9.session.json");
}

}  // namespace
}  // namespace kavri
