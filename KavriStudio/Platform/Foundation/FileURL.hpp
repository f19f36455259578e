#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri {

// Files are reached by path on Linux; a "file://" URL text is only the form some records store.

// The absolute "file://" URL text of an absolute path; every byte outside the unreserved set and
// "/" is percent-encoded (blanks, non-ASCII names).
std::string fileURLText(std::string_view path);

// The path named by a "file://" URL text (empty or "localhost" host, percent-decoded); nothing for
// any other text, a plain path included.
std::optional<std::string> pathOfFileURL(std::string_view text);

// The path with "." components removed and ".." climbed lexically, without a trailing separator
// (the root stays "/"). Symbolic links are not resolved.
std::string standardizedPath(std::string_view path);

// The standardized path with the symbolic links of its existing leading part resolved; a path
// that cannot be resolved stays standardized.
std::string resolvedPath(std::string_view path);

}  // namespace kavri
