#pragma once

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Model/ManagedProjectStorage.hpp"
#include "support/ScopedAppFolders.hpp"
#include "support/TemporaryFolder.hpp"

namespace kavri::testing {

// A desktop-rooted storage in temporary application folders, with media sources under home.
struct ManagedProjectFixture {
    ScopedAppFolders scope;
    // The sources these tests write are a few placeholder bytes, so the storage takes any file
    // for media here; the media check itself is tested with real files.
    ManagedProjectStorage storage = [] {
        ManagedProjectStorage s = ManagedProjectStorage::onDesktop();
        s.sourceIsMedia = [](const std::string&, MediaKind) { return true; };
        return s;
    }();

    std::string desktop() const { return storage.root; }
    std::string home() const { return scope.folders().home.string(); }

    // Writes a source file with a fixed modification time (seconds since the Unix epoch).
    std::string writeSource(const std::string& relative, const std::string& content, long mtime = 1'700'000'000) const {
        std::filesystem::path path = scope.folders().home / "Media" / relative;
        std::filesystem::create_directories(path.parent_path());
        writeFile(path.string(), content);
        setModified(path.string(), mtime);
        return path.string();
    }

    static void writeFile(const std::string& path, const std::string& content) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }

    static void setModified(const std::string& path, long mtime) {
        struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }

    // The names in a folder, hidden ones included, sorted.
    static std::vector<std::string> entries(const std::string& folder) {
        std::vector<std::string> names;
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline MediaAsset assetAt(const std::string& path, MediaKind kind, const std::string& name = "clip") {
    MediaAsset asset;
    asset.name = name;
    asset.path = path;
    asset.kind = kind;
    return asset;
}

inline StudioProject projectWith(const std::string& name, const std::vector<MediaAsset>& assets = {}) {
    StudioProject project;
    project.name = name;
    project.assets = CowList<MediaAsset>(assets);
    return project;
}

}  // namespace kavri::testing
