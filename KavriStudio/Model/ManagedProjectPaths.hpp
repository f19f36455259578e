#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavri {

// Path rules of the managed project folder. Paths are compared by whole components, exactly.

// The name used for folders, documents and media copies: control and format characters, "/",
// "\" and ":" become "_", blanks are trimmed at both ends, "", "." and ".." take the fallback, and
// the result is cut to whole characters within `byteLimit` bytes of UTF-8 ("제목 없음" when
// nothing is left).
std::string sanitizedFileName(std::string_view text, std::string_view fallback, std::size_t byteLimit);

// Not empty, not absolute, and no ".." component.
bool isSafeRelativePath(std::string_view path);

// True when the standardized path lies strictly below the standardized folder (a folder is not
// inside itself). Callers resolve links first when a link must not lead out of the folder.
bool isInsideFolder(std::string_view path, std::string_view folder);

// The components of the standardized path after those of the standardized folder, joined by "/".
std::string relativePathInFolder(std::string_view path, std::string_view folder);

// A fresh look at the file system (links followed): false when the path cannot be examined.
bool isRegularFileAt(const std::string& path);
bool isDirectoryAt(const std::string& path);
bool existsAt(const std::string& path);  // anything, a dangling link included

}  // namespace kavri
