/*
 * Decides for each asset whether its file can serve it, and remembers the verdict by path and kind
 * with the file version it holds for. check() sends each asset through serves(), which opens the
 * file every time but reads headers only when no verdict for that version is stored. The stored
 * verdicts are shared between calls and guarded by the mutex.
 */
#include "Media/MediaFileStatus.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {
namespace {

// Whether the headers are those of `kind`; a reader's refusal answers no.
bool holdsKind(const std::string& path, MediaKind kind) {
    try {
        if (kind == MediaKind::image || kind == MediaKind::raw) {
            imaging::readImageMetadata(path);
            return true;
        }
        const av::MediaInfo info = av::probeMedia(path);
        // A movie with sound passes as audio too, while a file with sound alone fails as video.
        return kind == MediaKind::video ? !info.videoTracks.empty() : !info.audioTracks.empty();
    } catch (const UserFacingError&) {
        return false;
    }
}

}  // namespace

MediaFileStatus::Check MediaFileStatus::check(const std::vector<MediaAsset>& assets) {
    Check check;
    for (const MediaAsset& asset : assets) {
        bool changed = false;
        const std::optional<FileVersion> version = serves(asset, changed);
        if (!version) {
            check.offline.insert(asset.id);
            continue;
        }
        check.versions.emplace(asset.id, *version);
        if (changed) check.changed.insert(asset.id);
    }
    return check;
}

std::optional<FileVersion> MediaFileStatus::serves(const MediaAsset& asset, bool& changed) {
    // Opened as this user: permission binds the effective user, which a bare access test does not ask.
    const int fd = ::open(asset.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Asks the open descriptor, so the facts belong to the file just opened even if the path is
    // replaced meanwhile.
    const bool examined = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!examined || !S_ISREG(info.st_mode)) return std::nullopt;
    const FileVersion version = fileVersionOf(info);
    const auto key = std::make_pair(asset.path, asset.kind);
    {
        // Released before the headers are read, so a slow file does not hold up other threads; two
        // may read the same file, and the later verdict stands.
        std::lock_guard lock(mutex_);
        if (auto found = verdicts_.find(key); found != verdicts_.end()) {
            if (found->second.version == version) return found->second.serves ? std::optional(version) : std::nullopt;
            changed = true;
        }
    }
    const bool holds = holdsKind(asset.path, asset.kind);
    std::lock_guard lock(mutex_);
    verdicts_[key] = Verdict{version, holds};
    return holds ? std::optional(version) : std::nullopt;
}

}  // namespace kavri
