/*
 * Turns the folder a user picked into the folder that holds the model files, and checks later that
 * it is still the same one. A folder with its own "config.json" is taken as it is; otherwise its
 * "snapshots" folder must hold exactly one version folder. attachBookmark notes the device and
 * inode of the picked folder, and access compares them before a later use. The layout check
 * applies to the repository form and does nothing for a plain model folder.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Speech/LocalCaptionASRRecords.hpp"

namespace kavri {

namespace {

constexpr const char* kChooseModelMessage = "로컬 Whisper 모델 폴더를 선택하세요.";
constexpr const char* kModelOrSnapshotsMessage = "모델 파일 또는 snapshots가 있는 폴더를 선택하세요.";
constexpr const char* kTooManyEntriesMessage = "모델 버전이 많습니다. snapshots 안의 사용할 폴더를 선택하세요.";
constexpr const char* kNoVersionMessage = "모델 버전 폴더를 찾을 수 없습니다.";
constexpr const char* kSeveralVersionsMessage = "모델 버전이 여러 개입니다. snapshots 안의 사용할 폴더를 선택하세요.";
constexpr const char* kVersionFolderMessage = "선택한 모델 버전 폴더를 다시 확인하세요.";
constexpr const char* kOutsideRepositoryMessage = "모델 설정이 선택한 저장소 밖에 있습니다. 해당 모델 폴더를 직접 선택하세요.";
constexpr const char* kChooseAgainMessage = "음성 모델 폴더를 다시 선택하세요.";
constexpr const char* kFolderChangedMessage = "음성 모델 폴더가 변경되었습니다. 다시 선택하세요.";

// The bookmark of a folder on this system: the device and inode it had, as text.
std::optional<std::string> folderMark(const std::string& path) {
    // Device 2049 and inode 131 give "2049:131". A different folder put at the same path normally
    // has another inode, so the text no longer matches.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return std::to_string(std::uint64_t(status.st_dev)) + ":" + std::to_string(std::uint64_t(status.st_ino));
}

// Closes the stream on every way out of the listing, including the throws; closedir also closes
// the descriptor given to fdopendir.
struct Directory {
    DIR* stream = nullptr;
    ~Directory() {
        if (stream) ::closedir(stream);
    }
};

std::string resolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    // A path that cannot be resolved is compared in its written form, tidied but with links left
    // in.
    return error ? path.lexically_normal().string() : resolved.string();
}

}  // namespace

LocalCaptionModelSelection LocalCaptionModelSelection::resolving(const std::filesystem::path& chosen) {
    const std::string text = chosen.string();
    if (text.empty() || text.front() != '/' || text == "/" || containsControlOrFormatScalar(text))
        throw StudioError(kChooseModelMessage);
    std::filesystem::path root = chosen.lexically_normal();
    // "/m/" still ends in a slash after normalizing and has no file name; taking its parent gives
    // "/m".
    if (root.has_filename() == false && root.string().size() > 1) root = root.parent_path();

    struct stat status {};
    // lstat looks at the entry itself, so a "config.json" that is a link is enough to choose the
    // plain form.
    if (::lstat((root / "config.json").c_str(), &status) == 0)
        return {root.string(), root.string(), false, std::nullopt, false};
    // Only a missing file leads on to "snapshots"; denied access, for one, is reported instead of
    // being read as a repository.
    if (errno != ENOENT) throwPosixError((root / "config.json").string());

    int fd;
    // O_NOFOLLOW refuses a "snapshots" that is itself a link, and an open interrupted by a signal
    // is tried again.
    do fd = ::open((root / "snapshots").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw StudioError(kModelOrSnapshotsMessage);
    Directory directory;
    directory.stream = ::fdopendir(fd);
    if (!directory.stream) {
        // The code is saved first because close may change errno. The descriptor is closed by
        // hand, as a failed fdopendir does not take it over.
        const int code = errno;
        ::close(fd);
        throw PosixError(code, (root / "snapshots").string());
    }
    std::vector<std::string> versions;
    std::size_t handled = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno beforehand is what
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(directory.stream);
        if (!entry) {
            if (errno != 0) throwPosixError((root / "snapshots").string());
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Files and links count towards the limit as well as folders. Exactly kSnapshotEntryLimit
        // entries are handled, and one more is refused.
        if (handled == kSnapshotEntryLimit) throw StudioError(kTooManyEntriesMessage);
        ++handled;
        struct stat entryStatus {};
        // Links are not followed, so a link to a folder does not count as a version.
        if (::fstatat(::dirfd(directory.stream), name.c_str(), &entryStatus, AT_SYMLINK_NOFOLLOW) != 0)
            throwPosixError(name);
        if (S_ISDIR(entryStatus.st_mode)) versions.push_back(name);
    }
    if (versions.empty()) throw StudioError(kNoVersionMessage);
    if (versions.size() > 1) throw StudioError(kSeveralVersionsMessage);
    LocalCaptionModelSelection selection{root.string(), (root / "snapshots" / versions.front()).string(), true,
                                         std::nullopt, false};
    selection.validateRepositoryLayout();
    return selection;
}

void LocalCaptionModelSelection::validateRepositoryLayout() const {
    if (!isRepository) return;
    const std::filesystem::path root = std::filesystem::path(selectedRootPath).lexically_normal();
    const std::filesystem::path model = std::filesystem::path(modelPath).lexically_normal();
    // The version must be a direct child of "snapshots", not something deeper.
    if (model.parent_path() != root / "snapshots") throw StudioError(kVersionFolderMessage);
    // The closing slash keeps "/m-old" from passing as a part of "/m". Resolving the links first
    // lets "config.json" point elsewhere within the repository, but not out of it.
    const std::string prefix = resolvedPath(root) + "/";
    for (const std::string& resolved : {resolvedPath(model), resolvedPath(model / "config.json")})
        if (resolved.compare(0, prefix.size(), prefix) != 0) throw StudioError(kOutsideRepositoryMessage);
}

void LocalCaptionModelSelection::attachBookmark() {
    const std::optional<std::string> mark = folderMark(selectedRootPath);
    // With no mark, or one over the limit, the selection stays as it was.
    if (!mark || mark->size() > kBookmarkLimit) return;
    bookmark = Bytes(*mark);
    scopedBookmark = false;
}

LocalCaptionModelSelection::Access LocalCaptionModelSelection::access() const {
    if (!bookmark) return {selectedRootPath, false};
    if (bookmark->size() > kBookmarkLimit) throw StudioError(kChooseAgainMessage);
    const std::optional<std::string> mark = folderMark(selectedRootPath);
    if (!mark || *mark != bookmark->view()) throw StudioError(kFolderChangedMessage);
    return {selectedRootPath, true};
}

}  // namespace kavri
