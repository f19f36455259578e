#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Model/MediaAsset.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

// Files dropped onto the timeline from the file manager arrive as "file://" URL texts, one per
// dragged item. Everything here refuses with StudioError carrying the Korean message below.

// The URL texts of the dragged items in their order; each item gives its file URL text, or nothing
// when it carries none. 1 to kMaximumDroppedFiles items, each text at most kMaximumDroppedURLBytes
// and a local file URL.
std::vector<std::string> readDroppedMediaFileURLs(const std::vector<std::optional<std::string>>& items);

// The path named by a local file URL: scheme "file", host absent, empty or exactly "localhost", an
// absolute path, no query or fragment, every "%" escape well formed and none of them a NUL or "/".
// Throws kNotLocalFileURLMessage otherwise.
std::string validateLocalFileURL(std::string_view url);

// The checked URL's path standardised with its symbolic links resolved, naming an existing,
// readable regular file of at least one byte. A missing file is kLocalMediaNotFoundMessage; a
// file that cannot be looked at (a folder on its path the user may not enter) fails with the
// system's reason in words (fileSystemMessage).
std::string validateDroppedMediaFile(std::string_view url);

// Reads the files (URL texts, in import order) into new assets with `load`, each file checked
// first; a file reached twice (directly or through a link) is read once. One unreadable file stops
// the whole reading with its error; a cancelled token throws dispatch::Cancelled before each file.
// Blocks while it reads: callers run it off the main thread.
std::vector<MediaAsset> loadDroppedMediaAssets(const std::vector<std::string>& urls,
                                               const std::function<MediaAsset(const std::string& path)>& load,
                                               const dispatch::CancellationToken& cancellation);

inline constexpr std::size_t kMaximumDroppedFiles = 64;
inline constexpr std::size_t kMaximumDroppedURLBytes = 16384;
inline constexpr const char* kDroppedFileCountMessage = "한 번에 1~64개의 미디어 파일을 놓을 수 있습니다.";
inline constexpr const char* kDroppedItemMessage = "파일 관리자의 로컬 미디어 파일을 놓아 주세요.";
inline constexpr const char* kNotLocalFileURLMessage = "로컬 파일 URL만 타임라인에 놓을 수 있습니다.";
inline constexpr const char* kUnreadableDroppedFileMessage =
    "읽을 수 있는 미디어 파일을 선택하세요. 폴더나 빈 파일은 지원하지 않습니다.";

}  // namespace kavri
