#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/AtomicFile.hpp"
#include "support/ActingAsOrdinaryUser.hpp"
#include "support/FileSizeCap.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::readFileText;
using testing::TemporaryFolder;

// Sorted because a directory iterator gives names in no fixed order. Names with a leading dot are
// listed too, so a hidden temporary would not go unnoticed.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives 0 when the call returns normally, so comparing with an errno also proves that it threw.
// Exceptions of unrelated types pass through and fail the test.
template <class F>
int posixErrnoOf(F&& call) {
    try {
        call();
    } catch (const PosixError& e) {
        return e.errnoValue();
    }
    return 0;
}

TEST(AtomicFile, CreatesAndReplacesAFileLeavingNoTemporaryBehind) {
    TemporaryFolder folder;
    auto target = folder / "Defaults.json";
    writeFileAtomically(target, std::string_view("{\"a\":1}"));
    EXPECT_EQ(readFileText(target), "{\"a\":1}");
    ::chmod(target.c_str(), 0640);
    writeFileAtomically(target, Bytes(std::string_view("{}")));
    EXPECT_EQ(readFileText(target), "{}");
    // Replacing by rename puts a new file under the name, so the 0640 set above survives only if
    // the old mode is carried over to it.
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
    // Empty content is a valid write: it leaves a file of 0 bytes and does not remove the file or
    // fail.
    writeFileAtomically(target, std::string_view());
    EXPECT_EQ(std::filesystem::file_size(target), 0u);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Defaults.json"});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileWholeAndRemovesTheTemporary) {
    TemporaryFolder folder;
    auto target = folder.write("Project.kavri", "old content");
    int error = 0;
    {
        // The 10,000 bytes do not fit under the cap of 4,096, so the write fails with EFBIG once
        // it has already begun. The error is kept in an outer variable so that the checks run
        // after the cap is lifted.
        testing::FileSizeCap cap(4096);
        error = posixErrnoOf([&] { writeFileAtomically(target, std::string(10'000, 'n')); });
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readFileText(target), "old content");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Project.kavri"});
}

TEST(AtomicFile, RefusesDestinationsItCannotReplace) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "taken" / "inner");
    struct Case { std::filesystem::path target; int error; const char* why; };
    // A missing parent folder is reported and not created, which the listing at the end confirms.
    for (const Case& c : {Case{folder / "missing" / "a.json", ENOENT, "folder does not exist"},
                          Case{folder / "taken", EISDIR, "a folder holds the name"}}) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(posixErrnoOf([&] { writeFileAtomically(c.target, std::string_view("x")); }), c.error);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken" / "inner"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, ReplacesTheFileALinkNamesAndKeepsTheLink) {
    namespace fs = std::filesystem;
    TemporaryFolder folder;
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "links");
    struct Case { const char* link; fs::path target; const char* why; };
    // The order of the rows matters. "relative.kavri" and "chain.kavri" both end at real/a.kavri,
    // and each write stores the link's own name, so a.kavri must finish with the text of the later
    // row, "chain.kavri".
    const Case cases[] = {
        {"relative.kavri", "../real/a.kavri", "a relative target counts from the link's folder"},
        {"absolute.kavri", folder / "real" / "b.kavri", "an absolute target"},
        {"chain.kavri", "relative.kavri", "a link to a link"},
        {"dangling.kavri", "../real/new.kavri", "a link to nothing yet creates its target"},
    };
    folder.write("real/a.kavri", "old a");
    folder.write("real/b.kavri", "old b");
    for (const Case& c : cases) fs::create_symlink(c.target, folder / "links" / c.link);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const fs::path link = folder / "links" / c.link;
        writeFileAtomically(link, std::string_view(c.link));
        EXPECT_TRUE(fs::is_symlink(link));
        // The stored target must stay the same text, so a relative link remains relative.
        EXPECT_EQ(fs::read_symlink(link), c.target);
        EXPECT_EQ(readFileText(link), c.link);
    }
    EXPECT_EQ(readFileText(folder / "real" / "a.kavri"), "chain.kavri");
    EXPECT_EQ(readFileText(folder / "real" / "b.kavri"), "absolute.kavri");
    // Both folders are listed because a temporary could be left beside the link or beside the file
    // it names.
    EXPECT_EQ(namesIn(folder / "real"), (std::vector<std::string>{"a.kavri", "b.kavri", "new.kavri"}));
    EXPECT_EQ(namesIn(folder / "links"), (std::vector<std::string>{"absolute.kavri", "chain.kavri", "dangling.kavri", "relative.kavri"}));

    // Two links that name each other never reach a file, so following them has to end with ELOOP
    // and not run forever.
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(posixErrnoOf([&] { writeFileAtomically(folder / "loop-a", std::string_view("x")); }), ELOOP);
}

TEST(AtomicFile, WritesEveryNameTheFileSystemAllows) {
    TemporaryFolder folder;
    struct Case { std::string name; const char* why; };
    std::string korean;
    for (int i = 0; i < 70; ++i) korean += "가";
    std::string longest;
    // Each syllable takes 3 bytes in UTF-8, so 83 × 3 + 6 for ".kavri" = 255, the usual longest
    // name in bytes. A temporary name made by adding to the target's name would be too long here
    // and the write would fail.
    for (int i = 0; i < 83; ++i) longest += "가";
    const Case cases[] = {
        {korean + ".kavri", "70 Korean syllables"},
        {longest + ".kavri", "exactly 255 bytes"},
        {std::string(255, 'a'), "255 ASCII letters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_LE(c.name.size(), 255u);
        writeFileAtomically(folder / c.name, std::string_view("saved"));
        EXPECT_EQ(readFileText(folder / c.name), "saved");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{c.name}) << "no temporary file left behind";
        // Removed so that the next round's listing again holds a single name.
        std::filesystem::remove(folder / c.name);
    }
}

// The file itself is writable, but its folder is not. Replacing needs a new entry in the folder,
// so the write must fail with EACCES and must not fall back to overwriting the file in place.
TEST(AtomicFile, RefusesAFolderWithoutWritePermission) {
    TemporaryFolder folder;
    auto target = folder.write("a.json", "old");
    ::chmod(target.c_str(), 0644);
    ::chmod(folder.path().c_str(), 0555);
    {
        // The superuser passes permission checks regardless of mode bits, so the refusal can only
        // be seen with those rights given up.
        testing::ActingAsOrdinaryUser user;
        ASSERT_TRUE(user.permissionsBind()) << "could not give up the superuser's rights";
        EXPECT_EQ(posixErrnoOf([&] { writeFileAtomically(target, std::string_view("new")); }), EACCES);
    }
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(readFileText(target), "old");
}

TEST(AtomicFile, MovesToAFreeNameAndRefusesATakenOne) {
    TemporaryFolder folder;
    auto source = folder.write("render.tmp", "new render");
    moveUnlessTaken(source, folder / "render.wav");
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(readFileText(folder / "render.wav"), "new render");

    std::filesystem::create_directory(folder / "Folder");
    for (const char* taken : {"render.wav", "Folder"}) {
        SCOPED_TRACE(taken);
        // Written anew for each taken name. A refused move must leave its source in place with its
        // content.
        auto other = folder.write("other.tmp", "other render");
        try {
            moveUnlessTaken(other, folder / taken);
            FAIL() << "moved over a taken name";
        } catch (const NameTakenError& e) {
            EXPECT_EQ(e.errnoValue(), EEXIST);
        }
        EXPECT_EQ(readFileText(other), "other render");
    }
    EXPECT_EQ(readFileText(folder / "render.wav"), "new render");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Folder"));

    // Folders move under the same rule as files.
    std::filesystem::create_directory(folder / "Staging");
    moveUnlessTaken(folder / "Staging", folder / "Module");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Module"));
    EXPECT_EQ(posixErrnoOf([&] { moveUnlessTaken(folder / "missing", folder / "x"); }), ENOENT);
}

// Stands in for a system call that a file system answers with `Error`.
template <int Error>
int refuse(const char*, const char*) {
    // Follows the system call convention of -1 with the reason in errno. As a template over the
    // error, each refusal is a plain function with the same signature as ::link and fits into
    // MoveCalls.
    errno = Error;
    return -1;
}

TEST(AtomicFile, MovesUnlessTakenWhereTheFileSystemRefusesTheNoReplaceRename) {
    struct Case { MoveCalls calls; const char* why; };
    // The first call is the rename that refuses to replace, the second the hard link tried after
    // it. EINVAL, ENOSYS and ENOTSUP from the first lead on to the link; EPERM and ENOTSUP from
    // the second lead on to checking the name and renaming.
    const Case cases[] = {
        {{refuse<EINVAL>, ::link}, "the flag refused, as on network homes: link and unlink"},
        {{refuse<ENOSYS>, ::link}, "a kernel without the call"},
        {{refuse<ENOTSUP>, refuse<EPERM>}, "no hard links either, as on FUSE homes: the name checked, then renamed"},
        {{refuse<EINVAL>, refuse<ENOTSUP>}, "the file system does not support links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TemporaryFolder folder;
        auto source = folder.write("render.tmp", "new render");
        moveUnlessTaken(source, folder / "render.wav", c.calls);
        EXPECT_FALSE(std::filesystem::exists(source));
        EXPECT_EQ(readFileText(folder / "render.wav"), "new render");

        std::filesystem::create_directories(folder / "Empty");
        std::filesystem::create_symlink("nowhere", folder / "dangling");
        // A dangling link counts as taken although its target does not exist, so a check that
        // follows links would miss it and a plain rename would replace it.
        for (const char* taken : {"render.wav", "Empty", "dangling"}) {
            SCOPED_TRACE(taken);
            auto other = folder.write("other.tmp", "other render");
            EXPECT_THROW(moveUnlessTaken(other, folder / taken, c.calls), NameTakenError);
            EXPECT_EQ(readFileText(other), "other render");
        }
        EXPECT_EQ(readFileText(folder / "render.wav"), "new render");
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));

        std::filesystem::create_directories(folder / "Staging" / "inner");
        // A plain rename may replace an empty folder with another folder, so the fallback has to
        // notice the taken name before it renames.
        EXPECT_THROW(moveUnlessTaken(folder / "Staging", folder / "Empty", c.calls), NameTakenError);
        EXPECT_TRUE(std::filesystem::is_empty(folder / "Empty"));
        // Linux does not hard-link folders, so even in the rows with the real ::link a folder has
        // to arrive by another way, with its contents.
        moveUnlessTaken(folder / "Staging", folder / "Module", c.calls);
        EXPECT_TRUE(std::filesystem::is_directory(folder / "Module" / "inner"));
        EXPECT_FALSE(std::filesystem::exists(folder / "Staging"));

        EXPECT_EQ(posixErrnoOf([&] { moveUnlessTaken(folder / "missing", folder / "x", c.calls); }), ENOENT);
    }
}

TEST(AtomicFile, ReportsOtherRefusalsOfTheMoveWithoutFallingBack) {
    TemporaryFolder folder;
    auto source = folder.write("render.tmp", "new render");
    // EACCES does not mean that the call is unsupported, so it ends the move even though the real
    // ::link could have succeeded. In the next line EINVAL does lead on to the link, and the
    // link's own EACCES is then the one reported.
    EXPECT_EQ(posixErrnoOf([&] { moveUnlessTaken(source, folder / "render.wav", {refuse<EACCES>, ::link}); }), EACCES);
    EXPECT_EQ(posixErrnoOf([&] { moveUnlessTaken(source, folder / "render.wav", {refuse<EINVAL>, refuse<EACCES>}); }), EACCES);
    EXPECT_EQ(readFileText(source), "new render");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"render.tmp"});
}

}  // namespace
}  // namespace kavri
