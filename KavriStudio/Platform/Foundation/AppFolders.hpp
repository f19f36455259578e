#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// The folders the application keeps its files in, following the XDG base and user directories.
// The folders are named, not created: a writer creates the one it needs.
struct AppFolders {
    std::filesystem::path home;
    std::filesystem::path applicationSupport;  // $XDG_DATA_HOME/KAVRI Studio
    std::filesystem::path caches;              // $XDG_CACHE_HOME/KAVRI
    std::filesystem::path configuration;       // $XDG_CONFIG_HOME/KAVRI Studio (user defaults)
    std::filesystem::path desktop;             // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
    std::filesystem::path videos;              // XDG_VIDEOS_DIR of user-dirs.dirs, else Videos in the home folder
    std::filesystem::path temporary;           // $TMPDIR, else /tmp

    friend bool operator==(const AppFolders&, const AppFolders&) = default;

    using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

    // The folders named by an environment; unset, empty or relative XDG variables take their
    // defaults (~/.local/share, ~/.cache, ~/.config). A missing HOME falls back to the user's
    // account entry.
    static AppFolders fromEnvironment(const EnvironmentLookup& variable);
    // The process's folders: the override when one is set, else those of the process environment
    // (read once per process).
    static AppFolders current();
    // Replaces current() for the whole process (tests); nullopt goes back to the environment.
    static void setOverride(std::optional<AppFolders> folders);
};

// The folder that a key of a user-dirs.dirs file names (XDG_VIDEOS_DIR="$HOME/…" or an
// absolute path), if the text names one.
std::optional<std::filesystem::path> userFolderFromUserDirs(std::string_view fileText, std::string_view key,
                                                            const std::filesystem::path& home);

// The desktop folder (XDG_DESKTOP_DIR) named by the text of a user-dirs.dirs file.
std::optional<std::filesystem::path> desktopFolderFromUserDirs(std::string_view fileText,
                                                               const std::filesystem::path& home);

}  // namespace kavri
