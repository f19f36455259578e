/*
 * Checks how the application's folders are derived from environment variables, from the desktop's
 * user-dirs.dirs file and from a scoped override. Most tests hand in a map instead of the real
 * environment, so the expected paths can be written out in full. The file's parser is first tested
 * on plain text and then through a real file found by way of XDG_CONFIG_HOME.
 */
#include <gtest/gtest.h>

#include <map>

#include "Platform/Foundation/AppFolders.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri {
namespace {

using Environment = std::map<std::string, std::string>;

// A name absent from the map reads as unset (nullopt), while an empty entry reads as an empty
// string. That lets the tests tell an unset variable from an empty one.
AppFolders foldersOf(const Environment& environment) {
    return AppFolders::fromEnvironment([&](const std::string& name) -> std::optional<std::string> {
        auto it = environment.find(name);
        if (it == environment.end()) return std::nullopt;
        return it->second;
    });
}

TEST(AppFolders, FollowsTheXdgVariablesAndTheirDefaults) {
    testing::TemporaryFolder home;  // holds no user-dirs.dirs, so the desktop is the default
    // The row that sets XDG_CONFIG_HOME also points below this folder, so the settings of the
    // account running the test cannot change the expected desktop.
    std::filesystem::path h = home.path();
    struct Case { Environment environment; AppFolders expected; const char* why; };
    for (const Case& c : {
             Case{{{"HOME", h}},
                  {h, h / ".local/share/KAVRI Studio", h / ".cache/KAVRI", h / ".config/KAVRI Studio", h / "Desktop", h / "Videos", "/tmp"},
                  "defaults under the home folder"},
             Case{{{"HOME", h}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}, {"XDG_CONFIG_HOME", h / "cfg"},
                   {"TMPDIR", "/var/tmp"}},
                  {h, "/d/KAVRI Studio", "/c/KAVRI", h / "cfg/KAVRI Studio", h / "Desktop", h / "Videos", "/var/tmp"},
                  "absolute variables"},
             Case{{{"HOME", h}, {"XDG_DATA_HOME", "relative/data"}, {"XDG_CACHE_HOME", ""}, {"TMPDIR", "tmp"}},
                  {h, h / ".local/share/KAVRI Studio", h / ".cache/KAVRI", h / ".config/KAVRI Studio", h / "Desktop", h / "Videos", "/tmp"},
                  "relative or empty variables are ignored"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(foldersOf(c.environment), c.expected);
    }
    // The value depends on the account running the test, so only its presence is checked.
    EXPECT_FALSE(foldersOf({}).home.empty()) << "the account entry stands in for HOME";
}

TEST(AppFolders, TakesTheDesktopFromTheUserDirsFile) {
    const std::filesystem::path home = "/home/u";
    struct Case { std::string text; std::optional<std::filesystem::path> expected; const char* why; };
    // The value must be quoted and either absolute or start with $HOME followed by a slash.
    // "$HOME/" has to give /home/u without a trailing slash, because the two spellings compare
    // unequal as paths. A line that fails these rules gives nullopt, which leaves the choice of a
    // default to the caller.
    for (const Case& c : {
             Case{"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/바탕 화면\"\n",
                  home / "바탕 화면", "relative to home"},
             Case{"  XDG_DESKTOP_DIR = \"/data/desk\"", std::filesystem::path("/data/desk"), "absolute, spaces around ="},
             Case{"XDG_DESKTOP_DIR=\"$HOME/\"", home, "home itself"},
             Case{"XDG_DESKTOP_DIR=\"$HOME/a \\\"b\\\"\"", home / "a \"b\"", "escaped quotes"},
             Case{"XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"$HOME/Two\"", home / "Two", "the later line wins"},
             Case{"XDG_DESKTOP_DIR=$HOME/Desk", std::nullopt, "unquoted"},
             Case{"XDG_DESKTOP_DIR=\"Desk\"", std::nullopt, "relative path"},
             Case{"XDG_DESKTOP_DIR=\"$HOMEX/Desk\"", std::nullopt, "not the HOME variable"},
             Case{"XDG_DESKTOP_DIR=\"$HOME/Desk", std::nullopt, "unterminated quote"},
             Case{"#XDG_DESKTOP_DIR=\"/x\"\nXDG_DESKTOP_DIRX=\"/y\"", std::nullopt, "comment and other key"},
         }) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(desktopFolderFromUserDirs(c.text, home), c.expected);
    }

    testing::TemporaryFolder config;
    config.write("user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_VIDEOS_DIR=\"$HOME/동영상\"\n");
    // HOME and XDG_CONFIG_HOME point to different places on purpose: the file is found through the
    // second, but $HOME inside it expands to the first.
    auto folders = foldersOf({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(folders.desktop, home / "Bureau");
    EXPECT_EQ(folders.videos, home / "동영상");
    config.write("user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(foldersOf({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config.path().string()}}).videos, home / "Videos")
        << "a file without the key names the default";
}

TEST(AppFolders, AnOverrideReplacesTheProcessFoldersUntilItIsCleared) {
    AppFolders fromEnvironment = AppFolders::current();
    {
        testing::ScopedAppFolders scoped;
        EXPECT_EQ(AppFolders::current(), scoped.folders());
        // Without this check, an override that changed nothing would pass the comparison after the
        // scope as well.
        EXPECT_NE(AppFolders::current(), fromEnvironment);
    }
    EXPECT_EQ(AppFolders::current(), fromEnvironment);
}

}  // namespace
}  // namespace kavri
