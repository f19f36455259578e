/*
 * Checks the conversion between absolute paths and file URLs in both directions, and the two ways
 * of normalizing a path. Standardizing works on the text alone, while resolving follows the
 * symbolic links that exist on disk, so that part builds a real link in a temporary folder.
 */
#include "Platform/Foundation/FileURL.hpp"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

TEST(FileURL, RoundTripsPathsWithBlanksAndKoreanNames) {
    for (const char* path : {"/home/u/Doc.kavri", "/home/u/내 프로젝트/a#b%c?.kavri", "/"}) {
        SCOPED_TRACE(path);
        std::string url = fileURLText(path);
        EXPECT_EQ(url.rfind("file:///", 0), 0u);
        EXPECT_EQ(url.find(' '), std::string::npos);
        EXPECT_EQ(pathOfFileURL(url), std::string(path));
    }
    EXPECT_EQ(fileURLText("/a b"), "file:///a%20b");
}

TEST(FileURL, NamesNoPathForOtherTexts) {
    for (const char* text : {"https://example.com/a", "/plain/path", "", "file://server/share/a", "file:relative"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(pathOfFileURL(text));
    }
    // The scheme matches in either case, and localhost counts as no host, unlike "server" above.
    EXPECT_EQ(pathOfFileURL("FILE://localhost/a"), "/a");
}

TEST(FileURL, StandardizesLexicallyAndResolvesLinksOfExistingParts) {
    EXPECT_EQ(standardizedPath("/u/P/./Doc.kavri"), "/u/P/Doc.kavri");
    EXPECT_EQ(standardizedPath("/u/P/../Q/"), "/u/Q");
    EXPECT_EQ(standardizedPath("/"), "/");

    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "real");
    std::filesystem::create_directory_symlink(folder / "real", folder / "link");
    // The temporary folder may itself lie behind a link, so expected paths start from its resolved
    // form.
    std::string base = resolvedPath(folder.path().string());
    EXPECT_EQ(resolvedPath((folder / "link" / "missing.kavri").string()), base + "/real/missing.kavri");
    EXPECT_EQ(resolvedPath((folder / "link" / "." / ".." / "link").string()), base + "/real");
}

}  // namespace
}  // namespace kavri
