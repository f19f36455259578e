#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Model/ManagedProjectManifest.hpp"
#include "Model/StudioProject.hpp"
#include "Platform/Dispatch/CancellationToken.hpp"

namespace kavri {

struct ManagedSaveState;

// Keeps each managed project in a folder of its own directly inside `root`: the document, a copy
// of every media file in "영상", "음원" and "사진", and the hidden manifest. It holds no state
// between saves: everything it knows about a folder is on disk.
struct ManagedProjectStorage {
    // The folder holding every managed project folder, standardized with links resolved.
    std::string root;
    // Called with the source and the finished temporary copy before the copy is checked (tests
    // change the source here to show that such a copy is refused).
    std::function<void(const std::string& source, const std::string& temporaryCopy)> afterMediaCopied;
    // Whether a file a document names is media of the asset's kind, asked before it is copied
    // into the folder. Empty: the file's own headers decide (isMediaOfKind).
    std::function<bool(const std::string& path, MediaKind kind)> sourceIsMedia;

    struct SavedProject {
        StudioProject project;  // the given project with media paths inside the folder
        std::string url;        // the document inside the folder
        // Assets whose file could not be found or read as media of their kind, in project order:
        // they are kept as they stood (offline) and the rest of the project is saved.
        std::vector<Uuid> offlineAssets;
    };

    struct FoundFolder {
        std::string folder;  // links resolved
        ManagedProjectManifest manifest;
    };

    struct CopiedMedia {
        std::int64_t size = -1;        // bytes of the copy; -1 when unknown
        std::optional<Date> modified;  // the source's modification date before the copy
    };

    // A storage over the user's desktop folder.
    static ManagedProjectStorage onDesktop();

    // Writes the project into its folder (found, made or renamed), copying media into it; an
    // asset without a readable file stays offline rather than stopping the save. A failure after
    // the folder was touched undoes this save's changes. Throws validation, file system and media
    // errors, or dispatch::Cancelled when the token is cancelled at a check.
    SavedProject save(const StudioProject& project, const std::optional<std::string>& documentURL,
                      const dispatch::CancellationToken& cancellation = {}) const;

    // The folder that belongs to the project, by its document's folder first and then by the
    // manifests of the folders in the root. Never throws.
    std::optional<FoundFolder> findProjectFolder(const Uuid& projectID, const std::optional<std::string>& documentURL) const;
    // The folder's manifest when the folder lies directly in the root and the manifest belongs
    // to the project. Never throws.
    std::optional<FoundFolder> readManifest(const std::string& folder, const Uuid& projectID) const;
    // name + "_Kavri", else name + " 2_Kavri", " 3_Kavri", … : the first that does not exist.
    std::string uniqueFolderURL(const std::string& name) const;


    // The asset's current file: its stored path (in the moved folder when this save renamed the
    // folder), else an intact recorded copy of its original, else the stored path.
    std::string locateMedia(const MediaAsset& asset, const std::optional<std::string>& movedFrom,
                            const std::string& folder, const ManagedProjectManifest& manifest) const;
    // A probe of the file's headers says it is media of the kind: a movie with a picture track, a
    // file with a sound track, a picture by its signature, a camera RAW file its reader opens.
    // Never throws.
    static bool isMediaOfKind(const std::string& path, MediaKind kind);
    static bool storedCopyIsIntact(const ManagedCopyRecord& record, const std::string& folder);
    // The path, else "base N.ext" (N = 2, 3, …) in the same folder: the first that does not exist.
    static std::string uniqueFileURL(const std::string& path);
    // Copies a regular file through a hidden temporary file beside the destination (a reflink
    // clone where the file system offers one, else a stream) and keeps it only when the source
    // did not change meanwhile. The destination must not exist; the source is only read.
    CopiedMedia copyMedia(const std::string& source, const std::string& destination,
                          const dispatch::CancellationToken& cancellation = {}) const;

private:
    void placeAsset(std::size_t index, ManagedSaveState& state, const dispatch::CancellationToken& cancellation) const;
};

inline constexpr const char* kManagedFolderSuffix = "_Kavri";
inline constexpr const char* kUntitledProjectName = "제목 없음";
inline constexpr std::size_t kManagedNameByteLimit = 180;
inline constexpr std::size_t kManagedExtensionByteLimit = 32;
inline constexpr std::int64_t kMediaCopyPieceBytes = 4'194'304;
inline constexpr const char* kMediaCopyTemporaryPrefix = ".kavri-copy-";

inline constexpr const char* kMediaFolderUnusableMessage = "프로젝트 미디어 폴더를 사용할 수 없습니다: ";
inline constexpr const char* kStoredMediaChangedMessage = "프로젝트 미디어 크기가 변경되었습니다. 원본을 다시 연결하세요: ";
inline constexpr const char* kMediaSourceMissingMessage = "미디어 원본을 찾거나 읽지 못했습니다: ";
inline constexpr const char* kMediaSourceUnreadableMessage = "미디어 원본을 읽을 수 없습니다.";
inline constexpr const char* kOutsideProjectFolderMessage = "프로젝트 폴더 밖에는 저장할 수 없습니다: ";
inline constexpr const char* kMediaChangedDuringCopyMessage =
    "복사 중 미디어가 변경되었습니다. 파일 저장이 끝난 뒤 다시 가져오세요.";

// The media subfolder of a kind: "영상" (video), "음원" (audio), "사진" (image and RAW).
std::string mediaSubfolderName(MediaKind kind);

// Refuses (StudioError kOutsideProjectFolderMessage + name) a file about to be written that does
// not lie inside the folder once its links are resolved.
void requireInsideProjectFolder(const std::string& path, const std::string& folder, const std::string& name);

}  // namespace kavri
