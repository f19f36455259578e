#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace kavri {

// The read-only files shipped with the application (the brand picture, worker scripts, …). They
// lie in "share/kavri-studio" beside the folder of the executable: "<prefix>/bin" and
// "<prefix>/share/kavri-studio" when installed, "build/bin" (or "build/tests") and
// "build/share/kavri-studio" in the build tree.
struct StudioResourceAnchor {
    static constexpr std::string_view kResourceFolder = "share/kavri-studio";

    // The file at a relative path ("KavriMoon.svg", "LocalAI/worker.py") in the application's
    // resource folder, or nothing.
    static std::optional<std::filesystem::path> resourceURL(std::string_view relativePath);

    // The first root that holds a readable regular file at the relative path, as that root joined
    // with the path (links not resolved). Refused without touching the file system: an empty
    // piece (empty path, leading, trailing or doubled "/"), a "." or ".." piece, and "\", ":" or
    // NUL anywhere. A root or file that resolves (through links) to a place outside its root, a
    // folder, an unreadable file and any file-system error skip that root; a root reached twice
    // is examined once.
    static std::optional<std::filesystem::path> findResource(std::string_view relativePath,
                                                             const std::vector<std::filesystem::path>& roots);

    // The resource folders of this process, nearest first.
    static std::vector<std::filesystem::path> resourceRoots();
};

}  // namespace kavri
