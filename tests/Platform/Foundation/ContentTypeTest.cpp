/*
 * Checks the lookup of a content type by filename extension in a table of lines holding a weight,
 * a type, a glob and optional flags. Each test writes its own table or names a path that is not
 * one, so the system's table plays no part.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/ContentType.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(ContentType, ReadsTheFirstMatchingGlobOfTheTable) {
    testing::TemporaryFolder folder;
    // The broken line stands before the PNG entry, so finding image/png shows that a malformed
    // line is skipped and does not end the reading.
    const auto globs = folder.write("globs2",
                                    "# comment\n"
                                    "80:text/vtt:*.vtt\n"
                                    "50:text/x-other-vtt:*.vtt\n"
                                    "50:application/x-subrip:*.SRT:cs\n"
                                    "broken line\n"
                                    "50:image/png:*.png\n");
    struct Case { const char* extension; std::optional<std::string> expected; const char* why; };
    for (const Case& c : {
             Case{"vtt", "text/vtt", "the first line of the table wins"},
             Case{"srt", "application/x-subrip", "letter case and flags are ignored"},
             Case{"PNG", "image/png", "the asked extension is folded too"},
             Case{"mov", std::nullopt, "unknown extension"},
             Case{"", std::nullopt, "no extension"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(contentTypeForFilenameExtension(c.extension, globs.string()), c.expected);
    }
}

TEST(ContentType, KnowsNothingWithoutATable) {
    testing::TemporaryFolder folder;
    // An unreadable table gives the same answer as an unknown extension, so callers need no error
    // handling.
    EXPECT_EQ(contentTypeForFilenameExtension("srt", (folder / "missing").string()), std::nullopt);
    EXPECT_EQ(contentTypeForFilenameExtension("srt", folder.path().string()), std::nullopt) << "a folder";
}

}  // namespace
}  // namespace kavri
