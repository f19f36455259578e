#include "Model/ManagedProjectPaths.hpp"

#include <sys/stat.h>
#include <vector>

#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"

namespace kavri {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kUntitled = "제목 없음";

// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view s) {
    auto lead = static_cast<unsigned char>(s[0]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0;
    return unicodeScalars(s.substr(0, length)) ? length : 0;
}

// The text split into its scalars' UTF-8 forms; a malformed byte stands for U+FFFD.
std::vector<std::string> scalarPieces(std::string_view text) {
    std::vector<std::string> pieces;
    while (!text.empty()) {
        std::size_t length = sequenceLength(text);
        pieces.emplace_back(length ? text.substr(0, length) : kReplacementCharacter);
        text.remove_prefix(length ? length : 1);
    }
    return pieces;
}

std::string trimmedBlanks(const std::vector<std::string>& pieces) {
    std::size_t first = 0, last = pieces.size();
    while (first < last && isBlank(pieces[first])) ++first;
    while (last > first && isBlank(pieces[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) out += pieces[i];
    return out;
}

// The longest prefix of whole characters (grapheme clusters) within the byte limit. A scalar
// starts a new character exactly when it raises the character count of the prefix.
std::string prefixWithinBytes(std::string_view text, std::size_t byteLimit) {
    if (text.size() <= byteLimit) return std::string(text);
    std::vector<std::string> pieces = scalarPieces(text);
    std::string prefix, boundary;
    std::size_t characters = 0;
    for (const std::string& piece : pieces) {
        std::size_t count = graphemeCount(prefix + piece);
        if (count > characters) boundary = prefix;
        if (prefix.size() + piece.size() > byteLimit) {
            return count > characters ? prefix : boundary;
        }
        prefix += piece;
        characters = count;
    }
    return prefix;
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
    std::vector<std::string> pieces = scalarPieces(text);
    for (std::string& piece : pieces)
        if (piece == "/" || piece == "\\" || piece == ":" || containsControlOrFormatScalar(piece)) piece.assign(1, '_');
    std::string name = trimmedBlanks(pieces);
    if (name.empty() || name == "." || name == "..") name = std::string(fallback);
    name = prefixWithinBytes(name, byteLimit);
    return name.empty() ? std::string(kUntitled) : name;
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
