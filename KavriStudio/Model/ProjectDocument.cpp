#include "Model/ProjectDocument.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "Model/ProjectDocumentText.hpp"
#include "Model/ProjectValidation.hpp"
#include "Model/SchemaVersion.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/BoundedFileReader.hpp"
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

// Prints `value` at the end of `out` as it stands `depth` levels deep in a document (two spaces
// a level): what dump(2) gives for it, with every line after the first indented further, printed
// straight into `out` without a text of its own.
void appendPrinted(std::string& out, const Json& value, unsigned depth) {
    nlohmann::detail::serializer<Json> printer(nlohmann::detail::output_adapter<char>(out), ' ',
                                               Json::error_handler_t::strict);
    printer.dump(value, /*pretty_print=*/true, /*ensure_ascii=*/false, /*indent_step=*/2, /*current_indent=*/2 * depth);
}

// The clips of the document's "clips" list, each encoded and printed in its place, separated as
// the list separates them. The clips are independent, so runs of them are encoded and printed at
// once on the worker threads, each run into a text of its own; the texts follow in clip order.
// A failure is that of the first run that fails, whichever thread met it first.
std::vector<std::string> printedClipRuns(const CowList<TimelineClip>& clips) {
    constexpr std::size_t kClipsPerRun = 16;
    const std::size_t runs = (clips.size() + kClipsPerRun - 1) / kClipsPerRun;
    std::vector<std::string> texts(runs);
    std::vector<std::exception_ptr> failures(runs);
    // Isolated: a caller waiting here (the interface thread, a queue holding a lock) runs only
    // these runs meanwhile, never unrelated work of the same threads.
    tbb::this_task_arena::isolate([&] {
        tbb::parallel_for(std::size_t(0), runs, [&](std::size_t run) {
            try {
                std::string& out = texts[run];
                const std::size_t end = std::min(clips.size(), (run + 1) * kClipsPerRun);
                for (std::size_t i = run * kClipsPerRun; i < end; ++i) {
                    out += i > 0 ? ",\n    " : "    ";
                    appendPrinted(out, json::encode(clips[i]), 2);
                }
            } catch (...) {
                failures[run] = std::current_exception();
            }
        });
    });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    return texts;
}

// The document text json::writeDocument(json::encode(project)) gives, made without the tree of
// the whole document: the project is encoded with its clips left out and printed key by key, and
// the clips are encoded and printed in their place (printedClipRuns), so that every tree built
// stays small. Nothing when the project cannot be written: the whole-document writer then names
// why.
std::optional<std::string> streamedDocumentText(const StudioProject& project) {
    StudioProject rest = project;
    rest.clips = {};
    try {
        const Json head = json::encode(rest);
        if (!head.is_object() || head.empty()) return std::nullopt;
        const std::vector<std::string> clipRuns = printedClipRuns(project.clips);
        std::size_t clipBytes = 0;
        for (const std::string& text : clipRuns) clipBytes += text.size();
        std::string out;
        out.reserve(clipBytes + 4096);
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : head.get_ref<const Json::object_t&>()) {
            if (!first) out += ",\n";
            first = false;
            out += "  ";
            appendPrinted(out, Json(key), 0);
            out += ": ";
            if (key != "clips" || project.clips.empty()) {
                appendPrinted(out, value, 1);
                continue;
            }
            out += "[\n";
            for (const std::string& text : clipRuns) out += text;
            out += "\n  ]";
        }
        out += "\n}";
        return out;
    } catch (const JsonEncodingError&) {
        return std::nullopt;
    } catch (const Json::type_error&) {
        return std::nullopt;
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
    std::optional<std::string> streamed = streamedDocumentText(project);
    const std::string text = streamed ? std::move(*streamed) : json::writeDocument(json::encode(project));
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
