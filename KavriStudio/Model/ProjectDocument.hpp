#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Model/StudioProject.hpp"

namespace kavri {

// The project document: one JSON file (extension "kavri") holding a StudioProject. Locations are
// file-system paths; media paths are absolute in memory and may be stored relative to the
// document's folder on disk.
//
// Bookmarks have no counterpart on Linux: an asset's `bookmark` is kept as opaque bytes that
// never replace its visible path. Reading keeps the bytes of an absolute-path asset, and clears
// them (making none) for an asset whose stored path was relative.
struct ProjectDocument {
    static constexpr std::int64_t kMaxBytes = 50'000'000;
    // Deeper than any project the model can hold; hostile nesting is refused before decoding.
    static constexpr std::size_t kMaxDepth = 64;

    // Reads, decodes and validates the document at `path` and makes relative media paths
    // absolute against the document's folder. Throws the reader's, decoder's or validation's
    // error, or StudioError "미디어 경로가 비어 있습니다."; nothing is returned on failure.
    static StudioProject read(const std::string& path);

    // Validates, refuses a destination that is one of the project's media files, raises the
    // schema version of the written copy and writes it atomically (pretty-printed, keys sorted).
    // With a media root (the managed project folder), media strictly inside the root are stored
    // relative to the document's folder, without their bookmark. The destination's folder must
    // exist. The caller's project is not changed.
    static void write(StudioProject project, const std::string& destination,
                      const std::optional<std::string>& mediaRoot = std::nullopt);

    // Refuses (StudioError) a destination that is one of the project's media files: the same path
    // once standardized with symbolic links resolved, or the same file (device and inode,
    // following links), for each asset's path and absolute originalPath. Every writer of a
    // document or output file calls it first.
    static void checkSaveDestination(const std::string& destination, const StudioProject& project);
};

// The path by which the asset's media file is reached. On Linux this is always its path:
// stored bookmark bytes are never resolved.
std::string resolvedURL(const MediaAsset& asset);

inline constexpr const char* kProjectDocumentTooLargeMessage = "프로젝트 문서가 너무 큽니다.";
inline constexpr const char* kEmptyMediaPathMessage = "미디어 경로가 비어 있습니다.";
inline constexpr const char* kSaveOverMediaMessage =
    "원본 미디어와 같은 위치에는 저장할 수 없습니다. 다른 파일명을 선택해 주세요.";

}  // namespace kavri
