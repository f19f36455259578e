#include "Platform/Foundation/FileURL.hpp"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "Platform/Foundation/BoundedFileReader.hpp"
#include "Platform/Foundation/Errors.hpp"

namespace kavri {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string fileURLText(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> pathOfFileURL(std::string_view text) {
    if (text.size() < 5) return std::nullopt;
    std::string scheme(text.substr(0, 5));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tested here because filePathOfLocation would return a plain path unchanged instead of
    // refusing it.
    if (scheme != "file:") return std::nullopt;
    try {
        return filePathOfLocation(text);
    } catch (const StudioError&) {
        return std::nullopt;
    }
}

std::string standardizedPath(std::string_view path) {
    if (path.empty()) return {};
    // "/a/./b/../c/" becomes "/a/c".
    return withoutTrailingSeparator(std::filesystem::path(path).lexically_normal().string());
}

std::string resolvedPath(std::string_view path) {
    // ".." is removed before links are resolved, so "/x/link/.." becomes "/x", whatever the link
    // points to.
    std::string standard = standardizedPath(path);
    if (standard.empty()) return standard;
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(standard, error);
    if (error) return standard;
    return withoutTrailingSeparator(resolved.lexically_normal().string());
}

}  // namespace kavri
