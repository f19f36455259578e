#include "Model/ManagedProjectPaths.hpp"

#include <algorithm>
#include <optional>
#include <sys/stat.h>
#include <vector>

#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kUntitled = "제목 없음";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is malformed
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// One scalar of a name as cleaning sees it: its cleaned UTF-8 form, the bytes it spans in the
// name, and whether trimming drops it. A malformed byte stands for U+FFFD.
struct CleanedScalar {
    std::string_view form;
    std::size_t length = 1;
    bool blank = false;
};

CleanedScalar cleanedScalarAt(std::string_view text) {
    const std::size_t length = sequenceLength(text);
    if (length == 0) return {kReplacementCharacter, 1, false};
    const std::string_view piece = text.substr(0, length);
    if (piece == "/" || piece == "\\" || piece == ":" || containsControlOrFormatScalar(piece)) return {"_", length, false};
    return {piece, length, isBlank(piece)};
}

// The text split into its scalars' UTF-8 forms.
std::vector<std::string_view> scalarPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t length = std::max<std::size_t>(sequenceLength(text), 1);
        pieces.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return pieces;
}

// The longest prefix of whole characters (grapheme clusters) within the byte limit. A scalar
// starts a new character exactly when it raises the character count of the prefix.
std::string prefixWithinBytes(std::string_view text, std::size_t byteLimit) {
    if (text.size() <= byteLimit) return std::string(text);
    std::string prefix, boundary;
    std::size_t characters = 0;
    for (std::string_view piece : scalarPieces(text)) {
        std::string extended = prefix;
        extended += piece;
        const std::size_t count = graphemeCount(extended);
        if (count > characters) boundary = prefix;
        if (extended.size() > byteLimit) return count > characters ? prefix : boundary;
        prefix = std::move(extended);
        characters = count;
    }
    return prefix;
}

// The cleaned and trimmed name cut within the byte limit; none when it is empty, "." or "..".
// Only the limit's worth of the name and one scalar more is kept (the scalar that decides the
// cut); past that the text is only looked at for where trailing blanks begin.
std::optional<std::string> cleanedName(std::string_view text, std::size_t byteLimit) {
    while (!text.empty()) {
        const CleanedScalar scalar = cleanedScalarAt(text);
        if (!scalar.blank) break;
        text.remove_prefix(scalar.length);
    }
    std::string kept;
    std::size_t keptBeforeBlanks = 0;
    while (!text.empty() && kept.size() <= byteLimit) {
        const CleanedScalar scalar = cleanedScalarAt(text);
        kept += scalar.form;
        text.remove_prefix(scalar.length);
        if (!scalar.blank) keptBeforeBlanks = kept.size();
    }
    bool goesOn = false;
    while (!text.empty() && !goesOn) {
        const CleanedScalar scalar = cleanedScalarAt(text);
        goesOn = !scalar.blank;
        text.remove_prefix(scalar.length);
    }
    if (!goesOn) {
        kept.resize(keptBeforeBlanks);
        if (kept.empty() || kept == "." || kept == "..") return std::nullopt;
    }
    return prefixWithinBytes(kept, byteLimit);
}

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::string standard = standardizedPath(path);
    if (!standard.empty() && standard[0] == '/') parts.emplace_back("/");
    std::size_t start = 0;
    while (start < standard.size()) {
        std::size_t end = standard.find('/', start);
        if (end == std::string::npos) end = standard.size();
        if (end > start) parts.emplace_back(standard.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool statAt(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

}  // namespace

std::string sanitizedFileName(std::string_view text, std::string_view fallback, std::size_t byteLimit) {
    std::optional<std::string> name = cleanedName(text, byteLimit);
    if (!name) name = cleanedName(fallback, byteLimit);
    return !name || name->empty() ? std::string(kUntitled) : *name;
}

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool isInsideFolder(std::string_view path, std::string_view folder) {
    std::vector<std::string> folderParts = components(folder), pathParts = components(path);
    if (folderParts.size() >= pathParts.size()) return false;
    for (std::size_t i = 0; i < folderParts.size(); ++i)
        if (folderParts[i] != pathParts[i]) return false;
    return true;
}

std::string relativePathInFolder(std::string_view path, std::string_view folder) {
    std::vector<std::string> folderParts = components(folder), pathParts = components(path);
    std::string out;
    for (std::size_t i = folderParts.size(); i < pathParts.size(); ++i) {
        if (!out.empty()) out += '/';
        out += pathParts[i];
    }
    return out;
}

bool isRegularFileAt(const std::string& path) {
    struct stat info {};
    return statAt(path, info) && S_ISREG(info.st_mode);
}

bool isDirectoryAt(const std::string& path) {
    struct stat info {};
    return statAt(path, info) && S_ISDIR(info.st_mode);
}

bool existsAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace kavri
