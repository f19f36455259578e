/*
 * Works out the application's folders from environment variables, the account entry and the
 * user-dirs.dirs file. The home folder is settled first because the defaults of the others, and
 * $HOME inside user-dirs.dirs, build on it; the configuration folder comes next, as it holds that
 * file. Callers get copies, either of an override guarded by a mutex or of a value computed on
 * first use.
 */
#include "Platform/Foundation/AppFolders.hpp"

#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/BoundedFileReader.hpp"

namespace kavri {

namespace {

constexpr std::int64_t kUserDirsLimit = 65'536;

std::mutex overrideMutex;
std::optional<AppFolders> processOverride;

std::optional<std::filesystem::path> absoluteVariable(const AppFolders::EnvironmentLookup& variable,
                                                      const std::string& name) {
    auto value = variable(name);
    // A relative value counts as unset; otherwise the folder would shift with the working
    // directory.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

std::filesystem::path accountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit, hence the fixed size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16'384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are checked.
    // pw_dir points into buffer and is copied into the returned path before buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::optional<std::string> processVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string_view trimmedLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The text between double quotes at the start of `s`, backslash escapes removed.
std::optional<std::string> quotedValue(std::string_view s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') return out;
        // Skipping the backslash stores the next character as it is, so an escaped quote does not
        // end the value: "a\"b" gives a"b.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        out.push_back(s[i]);
    }
    // No closing quote was found, so the value is rejected rather than cut short.
    return std::nullopt;
}

std::string userDirsText(const std::filesystem::path& configHome) {
    try {
        return std::string(readRegularFile(configHome / "user-dirs.dirs", kUserDirsLimit, "user-dirs.dirs is too large").view());
    } catch (const std::exception&) {
        return {};  // no readable file: the default folders stand
    }
}

}  // namespace

std::optional<std::filesystem::path> userFolderFromUserDirs(std::string_view fileText, std::string_view key,
                                                            const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    while (!fileText.empty()) {
        std::size_t end = fileText.find('\n');
        std::string_view line = trimmedLeft(fileText.substr(0, end));
        // After a last line without a newline the rest becomes empty, which ends the loop.
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        if (line.substr(0, key.size()) != key) continue;
        line = trimmedLeft(line.substr(key.size()));
        // The key matched only as a prefix; requiring '=' next rejects longer names, such as
        // XDG_VIDEOS_DIR2 for XDG_VIDEOS_DIR.
        if (line.empty() || line.front() != '=') continue;
        auto value = quotedValue(trimmedLeft(line.substr(1)));
        if (!value) continue;
        std::string_view v = *value;
        if (v == "$HOME" || v.substr(0, 6) == "$HOME/") {
            // Leading slashes must go, because home / "/Videos" would discard home:
            // "$HOME//Videos" leaves "Videos" to append.
            std::string_view rest = v.substr(5);
            while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
            found = rest.empty() ? home : home / rest;  // "$HOME/" alone means the home folder
        } else if (!v.empty() && v.front() == '/') {
            found = std::filesystem::path(v);
        }
        // Later lines win, as when the file is sourced by a shell.
    }
    return found;
}

std::optional<std::filesystem::path> desktopFolderFromUserDirs(std::string_view fileText,
                                                               const std::filesystem::path& home) {
    return userFolderFromUserDirs(fileText, "XDG_DESKTOP_DIR", home);
}

AppFolders AppFolders::fromEnvironment(const EnvironmentLookup& variable) {
    AppFolders f;
    // The argument of value_or is evaluated either way, so the account entry is looked up even
    // when HOME is set.
    f.home = absoluteVariable(variable, "HOME").value_or(accountHome());
    auto dataHome = absoluteVariable(variable, "XDG_DATA_HOME").value_or(f.home / ".local" / "share");
    auto cacheHome = absoluteVariable(variable, "XDG_CACHE_HOME").value_or(f.home / ".cache");
    auto configHome = absoluteVariable(variable, "XDG_CONFIG_HOME").value_or(f.home / ".config");
    f.applicationSupport = dataHome / "KAVRI Studio";
    f.caches = cacheHome / "KAVRI";
    f.configuration = configHome / "KAVRI Studio";
    const std::string userDirs = userDirsText(configHome);
    // An unreadable file gives empty text, so this and the next lookup find nothing and take their
    // defaults.
    f.desktop = desktopFolderFromUserDirs(userDirs, f.home).value_or(f.home / "Desktop");
    f.videos = userFolderFromUserDirs(userDirs, "XDG_VIDEOS_DIR", f.home).value_or(f.home / "Videos");
    f.temporary = absoluteVariable(variable, "TMPDIR").value_or("/tmp");
    return f;
}

AppFolders AppFolders::current() {
    {
        std::lock_guard lock(overrideMutex);
        // The copy is made while the lock is held, so setOverride cannot change the value halfway
        // through.
        if (processOverride) return *processOverride;
    }
    // The environment of a running process does not change; read it (and user-dirs.dirs) once.
    static const AppFolders fromProcess = fromEnvironment(processVariable);
    return fromProcess;
}

void AppFolders::setOverride(std::optional<AppFolders> folders) {
    std::lock_guard lock(overrideMutex);
    processOverride = std::move(folders);
}

}  // namespace kavri
