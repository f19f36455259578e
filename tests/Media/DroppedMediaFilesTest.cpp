/*
 * Follows dropped URL text on its way to loaded assets: one URL is decoded, the list of dropped
 * items is read, the file on disk is checked, and the list is loaded. Refusals are compared by
 * their message through studioErrorText, so a test pins which rule refused the input and not just
 * that something threw. The two URL tests need no files, while the other two build files, links
 * and a subfolder in a temporary folder of their own. Cancellation is the one refusal told by
 * exception type instead of text.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Media/DroppedMediaFiles.hpp"
#include "Media/MediaAssetProbe.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "support/StudioErrorText.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using testing::studioErrorText;

TEST(DroppedMediaFiles, AcceptsOnlyLocalFileURLsAndDecodesThemStrictly) {
    struct Case {
        const char* url;
        const char* path;  // nullptr: refused as not local
    };
    for (const Case& c : {
             // The accepted forms are an empty host, the exact host localhost, an upper-case
             // scheme, no authority at all, and percent-escaped UTF-8, where %ED%81%B4 decodes to
             // the three bytes of 클.
             Case{"file:///home/me/a.mov", "/home/me/a.mov"},
             Case{"file://localhost/home/me/a.mov", "/home/me/a.mov"},
             Case{"FILE:///tmp/x", "/tmp/x"},
             Case{"file:/tmp/no-authority", "/tmp/no-authority"},
             Case{"file:///tmp/%ED%81%B4%EB%A6%BD%20one.mov", "/tmp/클립 one.mov"},
             Case{"file://server/share/a.mov", nullptr},
             Case{"file://LOCALHOST/a.mov", nullptr},
             Case{"file://localhost", nullptr},
             Case{"file:///a.mov?x=1", nullptr},
             Case{"file:///a.mov#frag", nullptr},
             Case{"file://", nullptr},
             Case{"file:relative/a.mov", nullptr},
             Case{"https://example.com/a.mov", nullptr},
             Case{"/plain/path.mov", nullptr},
             Case{"file:///a%2", nullptr},
             Case{"file:///a%zz", nullptr},
             Case{"file:///a%00b", nullptr},
             Case{"file:///a%2Fb", nullptr},
             Case{"file:///a b", nullptr},
             Case{"file:///클립.mov", nullptr},
         }) {
        SCOPED_TRACE(c.url);
        if (c.path) {
            EXPECT_EQ(validateLocalFileURL(c.url), c.path);
        } else {
            // One message covers remote hosts, other schemes, bare paths and bad escapes alike. An
            // escaped slash or zero byte is refused too, since decoding it would change where the
            // path splits or ends.
            EXPECT_EQ(studioErrorText([&] { validateLocalFileURL(c.url); }), kNotLocalFileURLMessage);
        }
    }
}

TEST(DroppedMediaFiles, ReadsOneToSixtyFourItemsEachWithALocalFileURL) {
    const std::vector<std::optional<std::string>> sixtyFour(64, std::string("file:///m/a.mov"));
    EXPECT_EQ(readDroppedMediaFileURLs(sixtyFour).size(), 64u);
    std::vector<std::optional<std::string>> sixtyFive = sixtyFour;
    sixtyFive.push_back(std::string("file:///m/b.mov"));
    const std::string longest = "file:///" + std::string(kMaximumDroppedURLBytes - 8, 'a');
    struct Case {
        const char* why;
        std::vector<std::optional<std::string>> items;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {"no items", {}, kDroppedFileCountMessage},
             {"sixty-five items", sixtyFive, kDroppedFileCountMessage},
             {"an item without a file URL", {std::string("file:///m/a.mov"), std::nullopt}, kDroppedItemMessage},
             {"an empty URL", {std::string()}, kDroppedItemMessage},
             {"a URL over the byte limit", {longest + "a"}, kDroppedItemMessage},
             {"a remote file", {std::string("file://nas/a.mov")}, kNotLocalFileURLMessage},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(studioErrorText([&] { readDroppedMediaFileURLs(c.items); }), c.message);
    }
    EXPECT_EQ(readDroppedMediaFileURLs({longest}).front(), longest) << "exactly the limit is read";
}

TEST(DroppedMediaFiles, ChecksThatEachDroppedFileIsAReadableNonEmptyRegularFile) {
    testing::TemporaryFolder folder;
    const auto real = folder.write("real.mov", "data");
    std::filesystem::create_symlink(real, folder / "link.mov");
    folder.write("empty.mov", "");
    std::filesystem::create_directory(folder / "folder.app");
    const auto locked = folder.write("locked.mov", "data");
    ::chmod(locked.c_str(), 0);
    // Mode 0 stops an ordinary user, but root can read the file anyway, so the locked case at the
    // end runs only where the permission has an effect.
    const bool rootReadsAnything = ::access(locked.c_str(), R_OK) == 0;

    EXPECT_EQ(validateDroppedMediaFile(fileURLText(real.string())), real.string());
    EXPECT_EQ(validateDroppedMediaFile(fileURLText((folder / "link.mov").string())), real.string())
        << "links are resolved";
    // Nothing named x exists in the folder, so x/.. has to be collapsed as text; opening the path
    // as it stands would fail on x.
    EXPECT_EQ(validateDroppedMediaFile(fileURLText((folder / "x/../real.mov").string())), real.string());
    struct Case {
        const char* name;
        std::string message;
    };
    // Something that exists but cannot serve as media, such as an empty file or a folder, is told
    // apart from a path with nothing behind it.
    for (const Case& c : {Case{"empty.mov", kUnreadableDroppedFileMessage},
                          Case{"folder.app", kUnreadableDroppedFileMessage},
                          Case{"missing.mov", kLocalMediaNotFoundMessage}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(studioErrorText([&] { validateDroppedMediaFile(fileURLText((folder / c.name).string())); }),
                  c.message);
    }
    if (!rootReadsAnything) {
        EXPECT_EQ(studioErrorText([&] { validateDroppedMediaFile(fileURLText(locked.string())); }),
                  kUnreadableDroppedFileMessage);
    }
}

TEST(DroppedMediaFiles, LoadsEachFileOnceInOrderAndStopsAtTheFirstBadOne) {
    testing::TemporaryFolder folder;
    const auto a = folder.write("a.mov", "a");
    const auto b = folder.write("b.mov", "b");
    std::filesystem::create_symlink(a, folder / "alias.mov");
    folder.write("empty.mov", "");
    std::vector<std::string> loaded;
    // Records each path it is asked for, so a test can see which files were read and in what
    // order, even when the whole call throws.
    const auto load = [&](const std::string& path) {
        loaded.push_back(path);
        MediaAsset asset;
        asset.path = path;
        return asset;
    };
    dispatch::CancellationSource running;
    const auto url = [&](const char* name) { return fileURLText((folder / name).string()); };

    // alias.mov links to a.mov, so duplicates are judged after links are resolved: b, a, alias, a
    // comes down to two loads, b and then a, each in the place where it first appeared.
    const auto assets = loadDroppedMediaAssets({url("b.mov"), url("a.mov"), url("alias.mov"), url("a.mov")}, load,
                                               running.token());
    EXPECT_EQ(loaded, (std::vector<std::string>{b.string(), a.string()}));
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].path, b.string());

    loaded.clear();
    // a.mov is already loaded when empty.mov is refused, so files are checked one by one between
    // loads and not all up front.
    EXPECT_EQ(studioErrorText([&] { loadDroppedMediaAssets({url("a.mov"), url("empty.mov"), url("b.mov")}, load, running.token()); }),
              kUnreadableDroppedFileMessage);
    EXPECT_EQ(loaded, std::vector<std::string>{a.string()}) << "nothing after the bad file is read";

    // The limits of one and sixty-four hold here as well, and they count URLs before duplicates
    // merge: 65 copies of a.mov are refused although they would make one asset.
    EXPECT_EQ(studioErrorText([&] { loadDroppedMediaAssets({}, load, running.token()); }), kDroppedFileCountMessage);
    EXPECT_EQ(studioErrorText([&] { loadDroppedMediaAssets(std::vector<std::string>(65, url("a.mov")), load, running.token()); }),
              kDroppedFileCountMessage);

    dispatch::CancellationSource cancelled;
    cancelled.cancel();
    // The refused run above left a.mov in the list, which would spoil the check that a cancelled
    // token stops the work before the first load.
    loaded.clear();
    EXPECT_THROW(loadDroppedMediaAssets({url("a.mov")}, load, cancelled.token()), dispatch::Cancelled);
    EXPECT_TRUE(loaded.empty());
}

}  // namespace
}  // namespace kavri
