/*
 * Turns a relative resource name into the path of a readable file below a resource folder. The
 * name is checked as text first; then the roots are tried in order, with links resolved to prove
 * that the file really lies below the root. The default root comes from the location of the
 * running executable, so the current directory plays no part.
 */
#include "Platform/Foundation/StudioResourceAnchor.hpp"

#include <algorithm>
#include <set>
#include <unistd.h>

namespace kavri {

namespace {

bool isAcceptedRelativePath(std::string_view path) {
    // The length 3 is explicit because the literal contains a NUL, where a view made from the
    // pointer alone would end.
    if (path.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('/', start);
        // "a//b" gives "a", then an empty piece, and is refused.
        std::string_view piece = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// Whether `inner` lies strictly inside `outer` (both resolved, normal paths).
bool liesStrictlyInside(const std::filesystem::path& outer, const std::filesystem::path& inner) {
    // Compares whole components, so "/a/bc" is not inside "/a/b", as a string prefix test would
    // have it.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i)
        if (i == inner.end() || *o != *i) return false;
    // Equal paths leave nothing over and do not count as inside.
    return i != inner.end();
}

}  // namespace

std::optional<std::filesystem::path> StudioResourceAnchor::findResource(std::string_view relativePath,
                                                                        const std::vector<std::filesystem::path>& roots) {
    if (!isAcceptedRelativePath(relativePath)) return std::nullopt;
    std::set<std::filesystem::path> visited;
    for (const std::filesystem::path& root : roots) {
        if (!root.is_absolute()) continue;
        std::error_code error;
        std::filesystem::path realRoot = std::filesystem::canonical(root, error);
        if (error || !visited.insert(realRoot).second) continue;
        std::filesystem::path candidate = (root / std::filesystem::path(relativePath)).lexically_normal();
        // canonical() fails for a missing file, which moves the search on to the next root.
        std::filesystem::path realCandidate = std::filesystem::canonical(candidate, error);
        if (error || !liesStrictlyInside(realRoot, realCandidate)) continue;
        if (!std::filesystem::is_regular_file(realCandidate, error) || error) continue;
        if (::access(realCandidate.c_str(), R_OK) != 0) continue;
        return candidate;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> StudioResourceAnchor::resourceRoots() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return {};
    // "/opt/x/bin/app" gives "/opt/x/share/kavri-studio".
    return {(executable.parent_path().parent_path() / kResourceFolder).lexically_normal()};
}

std::optional<std::filesystem::path> StudioResourceAnchor::resourceURL(std::string_view relativePath) {
    return findResource(relativePath, resourceRoots());
}

}  // namespace kavri
