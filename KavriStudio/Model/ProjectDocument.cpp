#include "Model/ProjectDocument.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Model/ProjectDocumentText.hpp"
#include "Model/ProjectValidation.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/JsonPrinter.hpp"
#include "Platform/Foundation/JsonView.hpp"

namespace kavri {

void from_json(const JsonView& j, StudioProject& v);  // beside the project's from_json

namespace {

namespace fs = std::filesystem;
using Components = std::vector<std::string>;

// Path components, the root "/" counted as one; empty components (a trailing slash) dropped.
Components componentsOf(const fs::path& path) {
    Components parts;
    for (const fs::path& part : path)
        if (!part.empty()) parts.push_back(part.string());
    return parts;
}

fs::path pathOf(const Components& parts) {
    fs::path path;
    for (const std::string& part : parts) path /= part;
    return path;
}

// Absolute, with "." and ".." removed by text alone; symbolic links are left as they are.
fs::path standardized(const fs::path& path) {
    std::error_code error;
    fs::path absolute = path.is_absolute() ? path : fs::absolute(path, error);
    if (error) absolute = path;
    return pathOf(componentsOf(absolute.lexically_normal()));
}

// Standardized, then the symbolic links of the part that exists resolved; the rest is kept.
fs::path resolved(const fs::path& path) {
    const fs::path standard = standardized(path);
    std::error_code error;
    fs::path real = fs::weakly_canonical(standard, error);
    return error ? standard : pathOf(componentsOf(real));
}

// The same file: device and inode equal, following links; false when either cannot be examined.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

bool conflicts(const fs::path& destination, bool destinationExists, const fs::path& candidate) {
    const fs::path location = resolved(candidate);
    return location == destination || (destinationExists && sameFile(destination, location));
}

// The asset's path relative to the document's folder when the file lies strictly inside the
// root, else nothing:
//   root /u/P, document /u/P/Sub/Doc.kavri, asset /u/P/Media/x.mov  ->  ../Media/x.mov
std::optional<std::string> pathInsideRoot(const Components& root, const Components& folder, const std::string& path) {
    const Components parts = componentsOf(resolved(path));
    if (parts.size() <= root.size() || !std::equal(root.begin(), root.end(), parts.begin())) return std::nullopt;
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), parts.begin(), parts.end());
    const auto common = static_cast<std::size_t>(mismatch.first - folder.begin());
    Components relative(folder.size() - common, "..");
    relative.insert(relative.end(), parts.begin() + static_cast<std::ptrdiff_t>(common), parts.end());
    std::string joined;
    for (const std::string& part : relative) joined += (joined.empty() ? "" : "/") + part;
    return joined;
}

void storeRelativeToDocument(StudioProject& project, const std::string& mediaRoot, const std::string& destination) {
    const Components root = componentsOf(resolved(mediaRoot));
    const Components folder = componentsOf(resolved(standardized(destination).parent_path()));
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        const MediaAsset& asset = project.assets[i];
        if (!fs::path(asset.path).is_absolute()) continue;
        const std::optional<std::string> relative = pathInsideRoot(root, folder, asset.path);
        if (!relative) continue;
        MediaAsset& stored = project.assets.mutableAt(i);
        stored.path = *relative;
        stored.bookmark.reset();
    }
}

// Stored relative paths become absolute against the document's folder ("..": climbs out of it).
// A bookmark cannot be made on Linux, so a relative-path asset is left without one.
void resolveRelativePaths(StudioProject& project, const fs::path& documentFolder) {
    for (std::size_t i = 0; i < project.assets.size(); ++i) {
        const MediaAsset& asset = project.assets[i];
        if (fs::path(asset.path).is_absolute()) continue;
        if (asset.path.empty()) throw StudioError(kEmptyMediaPathMessage);
        MediaAsset& stored = project.assets.mutableAt(i);
        stored.path = standardized(documentFolder / asset.path).string();
        stored.bookmark.reset();
    }
}

}  // namespace

StudioProject decodeProjectDocumentText(std::string_view text) {
    return json::decodeParsedText<StudioProject>(text, ProjectDocument::kMaxDepth);
}

StudioProject ProjectDocument::read(const std::string& path) {
    std::error_code error;
    const fs::path given = fs::path(path).is_absolute() ? fs::path(path) : fs::absolute(path, error);
    const Bytes bytes = readRegularFile(given.string(), kMaxBytes, kProjectDocumentTooLargeMessage);
    StudioProject project = decodeProjectDocumentText(bytes.view());
    validate(project);
    resolveRelativePaths(project, standardized(given).parent_path());
    return project;
}

void ProjectDocument::write(StudioProject project, const std::string& destination,
                            const std::optional<std::string>& mediaRoot) {
    validate(project);
    checkSaveDestination(destination, project);
    raiseSchemaVersion(project);
    if (mediaRoot) storeRelativeToDocument(project, *mediaRoot, destination);
    const std::string text = json::printedDocument(project);
    writeFileAtomically(fs::path(destination), std::string_view(text));
}

void ProjectDocument::checkSaveDestination(const std::string& destination, const StudioProject& project) {
    const fs::path target = resolved(destination);
    std::error_code error;
    const bool targetExists = fs::exists(target, error) && !error;
    for (const MediaAsset& asset : project.assets) {
        // A bookmark is opaque bytes here and names no location, so only the paths are candidates.
        if (!asset.path.empty() && conflicts(target, targetExists, asset.path))
            throw StudioError(kSaveOverMediaMessage);
        if (asset.originalPath && fs::path(*asset.originalPath).is_absolute() &&
            conflicts(target, targetExists, *asset.originalPath))
            throw StudioError(kSaveOverMediaMessage);
    }
}

std::string resolvedURL(const MediaAsset& asset) { return asset.path; }

}  // namespace kavri
