/*
 * Reads colour, codec and bit depth of a video file's first track and caches the result by file
 * identity. A request takes the file's signature, looks in the cache, and on a miss runs the
 * loader and takes the signature again before storing. The cache map and the recency list change
 * together under one mutex, while file access happens outside it.
 */
#include "Media/SourceSignalInfoReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Media/MediaAssetProbe.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/FileURL.hpp"

namespace kavri {

namespace {

// An unspecified value gives no tag, which keeps "not stated" apart from a known standard; the two
// functions below do the same.
std::optional<std::string> primariesTag(av::ColorPrimaries p) {
    switch (p) {
        case av::ColorPrimaries::bt709: return "ITU_R_709_2";
        case av::ColorPrimaries::bt2020: return "ITU_R_2020";
        case av::ColorPrimaries::displayP3: return "P3_D65";
        case av::ColorPrimaries::smpte170m: return "SMPTE_C";
        case av::ColorPrimaries::bt470bg: return "EBU_3213";
        case av::ColorPrimaries::unspecified: break;
    }
    return std::nullopt;
}

std::optional<std::string> transferTag(av::TransferFunction t) {
    switch (t) {
        case av::TransferFunction::bt709: return "ITU_R_709_2";
        case av::TransferFunction::hlg: return "ITU_R_2100_HLG";
        case av::TransferFunction::pq: return "SMPTE_ST_2084_PQ";
        case av::TransferFunction::srgb: return "IEC_sRGB";
        case av::TransferFunction::linear: return "Linear";
        case av::TransferFunction::smpte170m: return "SMPTE_170M";
        case av::TransferFunction::unspecified: break;
    }
    return std::nullopt;
}

std::optional<std::string> matrixTag(av::YCbCrMatrix m) {
    switch (m) {
        case av::YCbCrMatrix::bt709: return "ITU_R_709_2";
        case av::YCbCrMatrix::bt2020: return "ITU_R_2020";
        case av::YCbCrMatrix::smpte170m:
        // Both of these matrices share the BT.601 tag.
        case av::YCbCrMatrix::bt470bg: return "ITU_R_601_4";
        case av::YCbCrMatrix::unspecified: break;
    }
    return std::nullopt;
}

// Counts from the Unix epoch: 2 s and 5 ns become 2000000005.
std::int64_t nanoseconds(const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

SourceSignalDescriptor SourceSignalDescriptor::project(VideoColorMode mode) {
    SourceSignalDescriptor d;
    const bool sdr = mode == VideoColorMode::rec709;
    d.primaries = sdr ? "ITU_R_709_2" : "ITU_R_2020";
    // Any mode other than rec709 and hlg is tagged as PQ.
    d.transfer = sdr ? "ITU_R_709_2" : (mode == VideoColorMode::hlg ? "ITU_R_2100_HLG" : "SMPTE_ST_2084_PQ");
    d.matrix = sdr ? "ITU_R_709_2" : "ITU_R_2020";
    d.fullRange = false;
    d.bitsPerComponent = 10;  // the compositor works in 10 bits in every mode
    return d;
}

SourceSignalInfoReader& SourceSignalInfoReader::shared() {
    // Built on the first call; the language makes that initialization thread-safe.
    static SourceSignalInfoReader reader;
    return reader;
}

SourceSignalInfoReader::SourceSignalInfoReader(Loader loader) : loader_(std::move(loader)) {}

SourceFileSignature SourceSignalInfoReader::fileSignature(const std::string& path) {
    const std::string resolved = resolvedPath(standardizedPath(path));
    struct statx info {};
    // With flags 0 statx follows symbolic links, so the signature describes the target file.
    if (::statx(AT_FDCWD, resolved.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        // These two codes mean that nothing exists at the path. Other failures, such as denied
        // access, get the general message.
        if (errno == ENOENT || errno == ENOTDIR) throw StudioError(kLocalMediaNotFoundMessage);
        throw StudioError(kSignalUnavailableMessage);
    }
    // Directories, devices and empty files are refused before any probing.
    if (!S_ISREG(info.stx_mode) || info.stx_size == 0) throw StudioError(kSignalUnavailableMessage);
    SourceFileSignature s;
    s.path = resolved;
    // Major number in the upper 32 bits, minor in the lower: device 8:1 becomes 0x800000001.
    s.device = (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    s.inode = info.stx_ino;
    s.size = info.stx_size;
    s.modifiedNanoseconds = nanoseconds(info.stx_mtime);
    // Not every file system records a creation time, so the field is set only when the returned
    // mask reports it.
    if (info.stx_mask & STATX_BTIME) s.createdNanoseconds = nanoseconds(info.stx_btime);
    return s;
}

SourceSignalInfo SourceSignalInfoReader::loadSignalInfo(const std::string& path) {
    av::MediaInfo media;
    try {
        media = av::probeMedia(path);
    } catch (const UserFacingError&) {
        // Already carries text meant for the user, so it passes unchanged; other exceptions become
        // the general message.
        throw;
    } catch (const std::exception&) {
        throw StudioError(kSignalUnavailableMessage);
    }
    if (media.videoTracks.empty()) throw StudioError(kSignalUnavailableMessage);
    const av::VideoTrackInfo& first = media.videoTracks.front();
    SourceSignalDescriptor d;
    d.codec = first.codec;
    d.primaries = primariesTag(first.colorTags.primaries);
    d.transfer = transferTag(first.colorTags.transfer);
    d.matrix = matrixTag(first.colorTags.matrix);
    // An unspecified range leaves fullRange untouched instead of recording it as not full.
    if (first.colorTags.range != av::ColorRange::unspecified) d.fullRange = first.colorTags.range == av::ColorRange::full;
    // A depth outside 1 to 64, such as 0, is treated as unknown.
    if (first.bitsPerComponent >= 1 && first.bitsPerComponent <= 64) d.bitsPerComponent = first.bitsPerComponent;
    // Only the first track is described, but the count covers all video tracks.
    return {{d}, static_cast<int>(media.videoTracks.size())};
}

void SourceSignalInfoReader::touch(const SourceFileSignature& signature) {
    // Callers hold mutex_. Removing first keeps one entry per signature: touching A in A, B, C
    // gives B, C, A. A leftover duplicate could later evict an entry still in use.
    recent_.remove(signature);
    recent_.push_back(signature);
}

SourceSignalInfo SourceSignalInfoReader::info(const MediaAsset& asset, const dispatch::CancellationToken& cancellation) {
    cancellation.throwIfCancelled();
    if (asset.kind != MediaKind::video) throw StudioError(kSignalNotVideoMessage);
    // This signature is the cache key, so an edited file misses its old entry, which then ages
    // out.
    const SourceFileSignature before = fileSignature(asset.path);
    {
        // The lock ends with this block, so a slow load does not hold up other requests. Two
        // requests missing on the same file may therefore both load it, and the later one
        // overwrites the entry.
        std::lock_guard lock(mutex_);
        if (auto hit = cache_.find(before); hit != cache_.end()) {
            cancellation.throwIfCancelled();
            touch(before);
            return hit->second;
        }
    }
    SourceSignalInfo read = loader_(asset.path);
    cancellation.throwIfCancelled();
    // A file altered during the load would otherwise be cached under a signature that does not
    // match what was read.
    if (fileSignature(asset.path) != before) throw StudioError(kSignalChangedMessage);
    std::lock_guard lock(mutex_);
    cache_[before] = read;
    touch(before);
    // The front is the least recently used signature; map and list must lose the same one to stay
    // in step.
    while (recent_.size() > kCacheCount) {
        cache_.erase(recent_.front());
        recent_.pop_front();
    }
    return read;
}

}  // namespace kavri
