/*
 * Checks which folder the export panel opens in, trying the saved project's folder, then Videos,
 * then home. The file system is replaced by a set of existing folders that a callback looks up, so
 * no real folder is needed.
 */
#include <gtest/gtest.h>

#include <set>

#include "Export/ExportFiles.hpp"

namespace kavri {
namespace {

TEST(ExportPanelFolder, OpensBesideTheSavedProjectElseInVideosElseAtHome) {
    AppFolders folders;
    folders.home = "/home/u";
    folders.videos = "/home/u/동영상";
    using Folders = std::set<std::filesystem::path>;
    struct Case {
        std::optional<std::filesystem::path> project;
        Folders existing;
        std::filesystem::path expected;
        const char* why;
    };
    for (const Case& c : {
             Case{"/projects/여행/여행.kavri", {"/projects/여행", "/home/u/동영상", "/home/u"}, "/projects/여행", "a saved project"},
             Case{std::nullopt, {"/home/u/동영상", "/home/u"}, "/home/u/동영상", "an unsaved project with a Videos folder"},
             Case{std::nullopt, {"/home/u"}, "/home/u", "no Videos folder"},
             Case{"/gone/여행.kavri", {"/home/u/동영상", "/home/u"}, "/home/u/동영상", "the project's folder was removed"},
         }) {
        SCOPED_TRACE(c.why);
        // Answers from the current row alone: a path that is not in its set counts as missing,
        // which is how the last row plays a removed project folder.
        auto isFolder = [&](const std::filesystem::path& p) { return c.existing.count(p) > 0; };
        EXPECT_EQ(exportPanelFolder(c.project, folders, isFolder), c.expected);
    }
}

}  // namespace
}  // namespace kavri
