/*
 * Takes dropped file URL texts to media assets in two stages. readDroppedMediaFileURLs checks
 * count, length and URL form without looking at the disk; loadDroppedMediaAssets then checks each
 * file itself and hands its resolved path to `load`. Both go through validateLocalFileURL, so the
 * second stage does not rely on the first having run. A refusal leaves as an exception, so the
 * caller gets the whole list or none of it.
 */
#include "Media/DroppedMediaFiles.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <unordered_set>

#include "Media/MediaAssetProbe.hpp"
#include "Platform/Foundation/Bytes.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

namespace {

[[noreturn]] void failNotLocal() { throw StudioError(kNotLocalFileURLMessage); }

// The URL's path part percent-decoded; raw bytes that a URL never holds unescaped (controls,
// blanks, non-ASCII) and escapes of NUL or "/" are refused rather than guessed at.
std::string decodedPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c <= 0x20 || c >= 0x7F) failNotLocal();
        if (c != '%') {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Each digit is bounds-checked, so an escape cut off by the end of the text, as in "/a%4",
        // is refused. For "%41" the digits 4 and 1 give 4 * 16 + 1 = 65, the letter "A".
        const int high = i + 1 < path.size() ? hexDigitValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? hexDigitValue(path[i + 2]) : -1;
        if (high < 0 || low < 0) failNotLocal();
        const char decoded = static_cast<char>(high * 16 + low);
        // A decoded NUL would end the path early at the c_str() calls further on, and a decoded
        // "/" would split one name into two.
        if (decoded == '\0' || decoded == '/') failNotLocal();
        out.push_back(decoded);
        // With the loop's own step this passes the whole escape, so decoded text is not decoded
        // again: "%2541" gives "%41".
        i += 2;
    }
    return out;
}

}  // namespace

std::string validateLocalFileURL(std::string_view url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size()) failNotLocal();
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) failNotLocal();
    std::string_view rest = url.substr(kScheme.size());
    // Searched before decoding, so a file name may still hold these characters as "%3F" and "%23".
    if (rest.find_first_of("?#") != std::string_view::npos) failNotLocal();
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) failNotLocal();
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") failNotLocal();
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') failNotLocal();
    return decodedPath(rest);
}

std::vector<std::string> readDroppedMediaFileURLs(const std::vector<std::optional<std::string>>& items) {
    if (items.empty() || items.size() > kMaximumDroppedFiles) throw StudioError(kDroppedFileCountMessage);
    std::vector<std::string> urls;
    for (const std::optional<std::string>& item : items) {
        if (!item || item->empty() || item->size() > kMaximumDroppedURLBytes) throw StudioError(kDroppedItemMessage);
        validateLocalFileURL(*item);
        urls.push_back(*item);
    }
    return urls;
}

std::string validateDroppedMediaFile(std::string_view url) {
    const std::string resolved = resolvedPath(validateLocalFileURL(url));
    struct stat info {};
    if (::stat(resolved.c_str(), &info) != 0) {
        // What kept the file from being looked at is said as it is: a folder the user cannot
        // enter is neither a folder nor an empty file.
        if (errno == ENOENT || errno == ENOTDIR) throw StudioError(kLocalMediaNotFoundMessage);
        throw StudioError(fileSystemMessage(errno));
    }
    const bool regular = S_ISREG(info.st_mode);
    if (!regular || info.st_size < 1 || ::access(resolved.c_str(), R_OK) != 0)
        throw StudioError(kUnreadableDroppedFileMessage);
    return resolved;
}

std::vector<MediaAsset> loadDroppedMediaAssets(const std::vector<std::string>& urls,
                                               const std::function<MediaAsset(const std::string& path)>& load,
                                               const dispatch::CancellationToken& cancellation) {
    if (urls.empty() || urls.size() > kMaximumDroppedFiles) throw StudioError(kDroppedFileCountMessage);
    std::vector<MediaAsset> assets;
    std::unordered_set<std::string> seen;
    for (const std::string& url : urls) {
        cancellation.throwIfCancelled();
        std::string path = validateDroppedMediaFile(url);
        // Compares resolved paths, not URL texts, so two spellings of one path count as one and
        // the first keeps its place. Hard links have different paths and are both loaded.
        if (!seen.insert(path).second) continue;
        assets.push_back(load(path));
    }
    return assets;
}

}  // namespace kavri
