#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri {

// The content type the system gives a file-name extension, or none when it knows none.
using ContentTypeLookup = std::function<std::optional<std::string>(std::string_view extension)>;

// The content types the subtitle file chooser accepts, in this order: the SRT type and the
// WebVTT type where the system knows them, then plain text.
std::vector<std::string> subtitleImportContentTypes(const ContentTypeLookup& lookup);

// The same from the shared MIME database.
std::vector<std::string> subtitleImportContentTypes();

// Whether the content type of a file's name (by its extension) is one the subtitle chooser
// accepts: what a drop of a file onto the caption editor takes.
bool isSubtitleImportFile(const std::string& fileName, const ContentTypeLookup& lookup);
bool isSubtitleImportFile(const std::string& fileName);

}  // namespace kavri
