#include "Media/MediaAssetProbe.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>

#include "Media/MediaFileTypes.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Foundation/UnicodeScalars.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

namespace {

std::string lowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The path of an absolute path or a local "file://" URL; nothing for any other location.
std::optional<std::string> localPath(const std::string& location) {
    if (auto path = pathOfFileURL(location)) return path;
    if (location.starts_with("/")) return location;
    return std::nullopt;
}

int truncated(double value) { return static_cast<int>(std::trunc(value)); }

MediaAsset pictureAsset(MediaAsset asset, const std::string& path, bool isRaw, const PictureDecoder& decodePicture) {
    asset.kind = isRaw ? MediaKind::raw : MediaKind::image;
    PictureExtent extent = decodePicture(path, isRaw);
    asset.width = truncated(extent.width);
    asset.height = truncated(extent.height);
    return asset;
}

// The display size of a video track: its stored size through the track transform, as the
// bounding box of the turned rectangle.
void applyDisplaySize(MediaAsset& asset, const av::VideoTrackInfo& track) {
    const AffineTransform& t = track.preferredTransform;
    asset.width = truncated(std::abs(t.a * track.width) + std::abs(t.c * track.height));
    asset.height = truncated(std::abs(t.b * track.width) + std::abs(t.d * track.height));
}

MediaAsset movieAsset(MediaAsset asset, const std::string& path) {
    av::MediaInfo info = av::probeMedia(path);
    double seconds = info.duration.isNumeric() ? info.duration.seconds() : 0;
    if (!std::isfinite(seconds) || seconds <= 0) throw StudioError(kNoDurationMessage);
    asset.duration = seconds;
    if (!info.videoTracks.empty()) {
        asset.kind = MediaKind::video;
        applyDisplaySize(asset, info.videoTracks.front());
        asset.hasAudio = !info.audioTracks.empty();
    } else if (!info.audioTracks.empty()) {
        asset.kind = MediaKind::audio;
        asset.hasAudio = true;
    } else {
        throw StudioError(kUnsupportedMediaMessage);
    }
    return asset;
}

}  // namespace

bool isRawExtension(const std::string& lowerCaseExtension) {
    const std::vector<std::string>& raw = rawFileExtensions();
    return std::find(raw.begin(), raw.end(), lowerCaseExtension) != raw.end();
}

MediaAsset makeMediaAsset(const std::string& location, const PictureDecoder& decodePicture) {
    std::optional<std::string> path = localPath(location);
    struct stat info {};
    if (!path || ::stat(path->c_str(), &info) != 0) throw StudioError(kLocalMediaNotFoundMessage);
    // Documents hold paths as JSON text, which is UTF-8: a path that is not could never be saved.
    if (!unicodeScalars(*path)) throw StudioError(kNameNotUtf8Message);

    std::filesystem::path file(*path);
    std::string extension = file.extension().string();
    extension = lowerCased(extension.empty() ? extension : extension.substr(1));
    const bool isRaw = isRawExtension(extension);
    // Content first (a JPEG named ".jfif" or ".mov" is a picture), the name second.
    const std::vector<std::string>& pictures = pictureFileExtensions();
    const bool isImage = !isRaw && (imaging::isPictureFile(*path) ||
                                    std::find(pictures.begin(), pictures.end(), extension) != pictures.end());

    MediaAsset asset;
    asset.id = Uuid::random();
    asset.name = file.filename().string();
    asset.path = *path;
    // Bookmarks have no counterpart here: the asset reaches its file by path.
    asset.bookmark.reset();
    asset.width = 0;
    asset.height = 0;
    asset.duration = 0;
    if (isRaw || isImage) return pictureAsset(std::move(asset), *path, isRaw, decodePicture);
    return movieAsset(std::move(asset), *path);
}

MediaAsset makeMediaAsset(const std::string& location) { return makeMediaAsset(location, measurePicture); }

PictureExtent measurePicture(const std::string& path, bool) {
    // The header reader takes RAW files by their extension, the same list the probe uses.
    imaging::ImageMetadata metadata = imaging::readImageMetadata(path);
    // The same pixel limit the decoder applies, so that no picture is taken in that cannot be shown.
    if (std::int64_t(metadata.pixelWidth) * metadata.pixelHeight > imaging::kDefaultMaxPixelCount)
        throw imaging::ImageFileError(imaging::ImageFileError::Reason::tooLarge, "사진 크기가 지원 범위를 넘습니다.");
    return PictureExtent{double(metadata.orientedWidth()), double(metadata.orientedHeight())};
}

MediaAsset refreshedAsset(const MediaAsset& record, MediaAsset reading) {
    reading.id = record.id;
    reading.name = record.name;
    reading.binID = record.binID;
    reading.originalPath = record.originalPath;
    reading.culling = record.culling;
    if (!reading.bookmark) reading.bookmark = record.bookmark;
    return reading;
}

}  // namespace kavri
