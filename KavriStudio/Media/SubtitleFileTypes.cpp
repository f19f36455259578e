#include "Media/SubtitleFileTypes.hpp"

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

}  // namespace kavri
