/*
 * Matches file names to the subtitle chooser by content type, not by extension text: a name passes
 * when the lookup gives its extension a type the chooser also accepts. The overloads without a
 * lookup delegate to those with one, so chooser and drop test follow the same rule.
 */
#include "Media/SubtitleFileTypes.hpp"

#include <algorithm>
#include <filesystem>

#include "Platform/Foundation/ContentType.hpp"

namespace kavri {

std::vector<std::string> subtitleImportContentTypes(const ContentTypeLookup& lookup) {
    std::vector<std::string> types;
    for (const char* extension : {"srt", "vtt"}) {
        if (auto type = lookup(extension)) types.push_back(std::move(*type));
    }
    types.emplace_back(kPlainTextContentType);
    return types;
}

std::vector<std::string> subtitleImportContentTypes() {
    return subtitleImportContentTypes([](std::string_view extension) { return contentTypeForFilenameExtension(extension); });
}

bool isSubtitleImportFile(const std::string& fileName, const ContentTypeLookup& lookup) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    const std::size_t dot = name.rfind('.');
    // With no dot, or a dot at the end, there is no extension to look up. "talk.ko.srt" is judged
    // by "srt" alone.
    if (dot == std::string::npos || dot + 1 == name.size()) return false;
    const std::optional<std::string> type = lookup(std::string_view(name).substr(dot + 1));
    if (!type) return false;
    // Plain text is in the list, so other extensions of that type pass too.
    const std::vector<std::string> accepted = subtitleImportContentTypes(lookup);
    return std::ranges::find(accepted, *type) != accepted.end();
}

bool isSubtitleImportFile(const std::string& fileName) {
    return isSubtitleImportFile(fileName, [](std::string_view extension) { return contentTypeForFilenameExtension(extension); });
}

}  // namespace kavri
