#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// The shared MIME database's main glob table; every desktop's file choosers read it.
inline constexpr const char* kSharedMimeGlobsPath = "/usr/share/mime/globs2";

// The content type (MIME type) that the shared MIME database gives files ending in ".extension"
// (compared without letter case), or none when the table is missing, too large or has no such
// glob. The table is read whole, bounded to 4 MiB.
std::optional<std::string> contentTypeForFilenameExtension(std::string_view extension,
                                                           const std::string& globsPath = kSharedMimeGlobsPath);

inline constexpr const char* kPlainTextContentType = "text/plain";

}  // namespace kavri
