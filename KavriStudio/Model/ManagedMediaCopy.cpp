// Placing media into a managed project folder: locating each asset's file, reusing what is
// already there, and copying the rest through a temporary file that is checked before it counts.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Model/ManagedCopyCheck.hpp"
#include "Model/ManagedProjectPaths.hpp"
#include "Model/ManagedSaveState.hpp"
#include "Model/ManagedProjectStorage.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

namespace {

namespace fs = std::filesystem;

std::string joined(const std::string& folder, const std::string& relative) { return (fs::path(folder) / relative).string(); }

bool endsWithComponentPath(const std::string& path, const std::string& relative) {
    std::string suffix = "/" + relative;
    return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Date dateOf(const struct timespec& t) {
    return Date::fromUnixSeconds(static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9);
}

bool sameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// What a fresh look at a source says; unknown when it cannot be examined.
struct SourceValues {
    bool known = false;
    bool isRegular = false;
    std::int64_t size = -1;
    std::optional<Date> modified;
};

SourceValues sourceValues(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    return {true, S_ISREG(info.st_mode), static_cast<std::int64_t>(info.st_size), dateOf(info.st_mtim)};
}

// A recorded copy that still stands in the folder for this source as it is now.
bool isReusable(const ManagedCopyRecord& record, const std::string& resolved, const SourceValues& values,
                const MediaAsset& asset, const std::string& folder) {
    bool namesSource = record.source == resolved ||
                       ((!values.known || !values.isRegular) && asset.originalPath && *asset.originalPath == record.source &&
                        endsWithComponentPath(resolved, record.relativePath));
    if (!namesSource) return false;
    if (values.known && (record.size != values.size || record.modified != values.modified)) return false;
    return isSafeRelativePath(record.relativePath) && ManagedProjectStorage::storedCopyIsIntact(record, folder) &&
           isInsideFolder(resolvedPath(joined(folder, record.relativePath)), folder);
}

// The file name of a new copy: the source's cleaned base name and extension.
std::string copyFileName(const std::string& resolved, const MediaAsset& asset) {
    fs::path source(resolved);
    std::string extension = source.extension().string();
    std::string base = sanitizedFileName(source.stem().string(), asset.name, kManagedNameByteLimit);
    if (extension.size() <= 1) return base;
    return base + "." + sanitizedFileName(extension.substr(1), "", kManagedExtensionByteLimit);
}

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Removes the temporary copy on every way out unless it was moved into place.
struct TemporaryCopy {
    std::string path;
    ~TemporaryCopy() { ::unlink(path.c_str()); }
};

void writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwPosixError("write media copy");
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void streamCopy(int from, int to, const dispatch::CancellationToken& cancellation) {
    std::vector<char> piece(static_cast<std::size_t>(kMediaCopyPieceBytes));
    for (;;) {
        cancellation.throwIfCancelled();
        ssize_t n = ::read(from, piece.data(), piece.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throwPosixError("read media source");
        }
        if (n == 0) return;
        writeAll(to, piece.data(), static_cast<std::size_t>(n));
    }
}

}  // namespace

bool ManagedProjectStorage::isMediaOfKind(const std::string& path, MediaKind kind) {
    try {
        switch (kind) {
        case MediaKind::image: return imaging::isPictureFile(path);
        case MediaKind::raw:
            if (!imaging::isRawFileName(path)) return false;
            (void)imaging::readImageMetadata(path);
            return true;
        case MediaKind::video: return !av::probeMedia(path).videoTracks.empty();
        case MediaKind::audio: return av::probeMedia(path).hasSound();
        }
    } catch (...) {
    }
    return false;
}

bool ManagedProjectStorage::storedCopyIsIntact(const ManagedCopyRecord& record, const std::string& folder) {
    struct stat info {};
    std::string copy = joined(folder, record.relativePath);
    return record.size >= 0 && ::stat(copy.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::int64_t>(info.st_size) == record.size;
}

std::vector<std::string> changedStoredCopies(const StudioProject& project, const std::string& folder,
                                             const ManagedProjectManifest& manifest) {
    std::vector<std::string> changed;
    for (const MediaAsset& asset : project.assets) {
        const std::string resolved = resolvedPath(asset.path);
        if (!isInsideFolder(resolved, folder) || !isRegularFileAt(resolved)) continue;
        const std::string relative = relativePathInFolder(resolved, folder);
        auto newest = std::find_if(manifest.copies.rbegin(), manifest.copies.rend(),
                                   [&](const ManagedCopyRecord& record) { return record.relativePath == relative; });
        if (newest == manifest.copies.rend() || ManagedProjectStorage::storedCopyIsIntact(*newest, folder)) continue;
        if (std::find(changed.begin(), changed.end(), relative) == changed.end()) changed.push_back(relative);
    }
    return changed;
}

std::string ManagedProjectStorage::uniqueFileURL(const std::string& path) {
    if (!existsAt(path)) return path;
    fs::path file(path);
    std::string base = file.stem().string(), extension = file.extension().string();
    if (extension == ".") extension.clear();
    std::string candidate;
    for (int n = 2;; ++n) {
        candidate = (file.parent_path() / (base + " " + std::to_string(n) + extension)).string();
        if (!existsAt(candidate)) return candidate;
    }
}

std::string ManagedProjectStorage::locateMedia(const MediaAsset& asset, const std::optional<std::string>& movedFrom,
                                               const std::string& folder, const ManagedProjectManifest& manifest) const {
    std::string stored = standardizedPath(asset.path);
    if (movedFrom && isInsideFolder(stored, *movedFrom)) {
        std::string candidate = joined(folder, relativePathInFolder(stored, *movedFrom));
        if (isRegularFileAt(candidate)) return candidate;
    }
    if (isRegularFileAt(stored)) return stored;
    if (asset.originalPath) {
        for (auto it = manifest.copies.rbegin(); it != manifest.copies.rend(); ++it) {
            if (it->source != *asset.originalPath || !isSafeRelativePath(it->relativePath) ||
                !endsWithComponentPath(stored, it->relativePath) || !storedCopyIsIntact(*it, folder) ||
                !isInsideFolder(resolvedPath(joined(folder, it->relativePath)), folder))
                continue;
            return joined(folder, it->relativePath);
        }
    }
    // Bookmarks are opaque bytes on Linux and name no file of their own: the stored path stands.
    return stored;
}

void ManagedProjectStorage::placeAsset(std::size_t index, ManagedSaveState& state, const dispatch::CancellationToken& cancellation) const {
    const MediaAsset asset = state.working.assets[index];
    const std::string resolved = resolvedPath(locateMedia(asset, state.movedFrom, state.folder, state.manifest));
    const bool inside = isInsideFolder(resolved, state.folder);
    std::string destination;
    if (inside && isRegularFileAt(resolved)) {
        // A file in the folder stands as it is, even a copy changed there since it was made (the
        // user's own work on it, see changedStoredCopies): relinking the original copies that anew.
        destination = resolved;
    } else if (auto earlier = state.copiedBySource.find(resolved); earlier != state.copiedBySource.end()) {
        destination = earlier->second;
    } else {
        SourceValues values = sourceValues(resolved);
        for (auto it = state.manifest.copies.rbegin(); it != state.manifest.copies.rend(); ++it) {
            if (!isReusable(*it, resolved, values, asset, state.folder)) continue;
            destination = joined(state.folder, it->relativePath);
            break;
        }
        if (destination.empty()) {
            // A document is outside input: it may name any file of the user's (a key, a password
            // store), and the folder is made to be handed on. Only media of the asset's kind is copied.
            // A file that is gone or is not media of its kind stays where the asset names it,
            // offline, so that one missing file does not stop the rest of the project's save.
            bool isMedia = values.known && values.isRegular &&
                           (sourceIsMedia ? sourceIsMedia(resolved, asset.kind) : isMediaOfKind(resolved, asset.kind));
            if (!isMedia) {
                state.offlineAssets.push_back(asset.id);
                return;
            }
            std::string subfolder = joined(state.folder, mediaSubfolderName(asset.kind));
            destination = uniqueFileURL(joined(subfolder, copyFileName(resolved, asset)));
            requireInsideProjectFolder(destination, state.folder, asset.name.str());
            CopiedMedia copied = copyMedia(resolved, destination, cancellation);
            state.copiesMade.push_back(destination);
            state.manifest.copies.push_back(
                {resolved, copied.size, copied.modified, relativePathInFolder(destination, state.folder)});
        }
        state.copiedBySource[resolved] = destination;
    }

    MediaAsset& placed = state.working.assets.mutableAt(index);
    placed.path = destination;
    if (!placed.originalPath && !inside) placed.originalPath = resolved;
    // A bookmark would name the copy; Linux has none, so the path alone reaches it.
    placed.bookmark.reset();
}

ManagedProjectStorage::CopiedMedia ManagedProjectStorage::copyMedia(const std::string& source, const std::string& destination,
                                                                    const dispatch::CancellationToken& cancellation) const {
    TemporaryCopy temporary{(fs::path(destination).parent_path() / (kMediaCopyTemporaryPrefix + Uuid::random().toString())).string()};
    cancellation.throwIfCancelled();

    struct stat before {};
    if (::stat(source.c_str(), &before) != 0) throwPosixError("examine media source");
    if (!S_ISREG(before.st_mode)) throw StudioError(kMediaSourceUnreadableMessage);
    // Non-blocking, so that a source swapped for a pipe or device since the check cannot hang the
    // open; the descriptor is examined again before a byte is read.
    Descriptor from{::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (from.fd < 0) throwPosixError("open media source");
    struct stat opened {};
    if (::fstat(from.fd, &opened) != 0) throwPosixError("examine media source");
    if (!S_ISREG(opened.st_mode)) throw StudioError(kMediaSourceUnreadableMessage);

    {
        Descriptor to{::open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (to.fd < 0) throwPosixError("create media copy");
        if (::ioctl(to.fd, FICLONE, from.fd) != 0) streamCopy(from.fd, to.fd, cancellation);
        if (::fsync(to.fd) != 0) throwPosixError("flush media copy");
        // A clone or stream gets its own date; the copy carries the source's, as a copy should.
        struct stat current {};
        if (::fstat(from.fd, &current) == 0) {
            struct timespec times[2] = {{0, UTIME_OMIT}, current.st_mtim};
            ::futimens(to.fd, times);
        }
    }
    if (afterMediaCopied) afterMediaCopied(source, temporary.path);
    cancellation.throwIfCancelled();

    struct stat after {}, copied {};
    if (::stat(source.c_str(), &after) != 0) throwPosixError("examine media source");
    if (::stat(temporary.path.c_str(), &copied) != 0) throwPosixError("examine media copy");
    if (before.st_size != after.st_size || !sameTime(before.st_mtim, after.st_mtim) || copied.st_size != before.st_size)
        throw StudioError(kMediaChangedDuringCopyMessage);

    moveUnlessTaken(temporary.path, destination);
    return CopiedMedia{static_cast<std::int64_t>(copied.st_size), dateOf(before.st_mtim)};
}

}  // namespace kavri
