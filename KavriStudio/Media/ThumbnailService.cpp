/*
 * Turns photos, RAW files and video frames into bounded sRGB pictures. A request is queued by
 * thumbnail() and done by make(), which checks its arguments, builds a key from the file's
 * attributes and answers from the cache, or else goes through still() or videoFrame(), both of
 * which end in normalized(). The open decoders and their order list carry no lock, so make() must
 * not run twice at once on one service.
 */
#include "Media/ThumbnailService.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Platform/AV/FrameReader.hpp"
#include "Platform/AV/MediaProbe.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Foundation/FileURL.hpp"
#include "Platform/Imaging/GeometryFilters.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

namespace {

constexpr std::size_t kOpenVideoDecoders = 4;
// Embedded previews are always good enough for small requests.
constexpr int kAnyPreviewBelow = 257;

// The shortest text that reads back as the same double, so different times never share a key.
// Whole numbers gain ".0" (5 gives "5.0"); the search for "e" and "n" leaves exponents, "inf" and
// "nan" as they are.
std::string shortestDecimal(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string out(text, end);
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

// A changed modification time or size gives a new key, so pictures of the older file are no longer
// found and simply age out of the cache. The time must stay the last part, because make() cuts it
// off at the last "|" to get the decoder key. A file that cannot be examined throws here, before
// any decoding.
std::string cacheKey(const std::string& path, MediaKind kind, int maxPixelSize, double time) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throwPosixError(path);
    const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    return path + "|" + std::string(toString(kind)) + "|" + shortestDecimal(modified) + "|" +
           std::to_string(static_cast<long long>(info.st_size)) + "|" + std::to_string(maxPixelSize) + "|" +
           shortestDecimal(time);
}

// At least 1, so that the short side of a very long picture does not vanish: 4000 × 3 scaled by
// 0.064 gives 256 × 1, not 256 × 0.
int roundedSide(double value) { return std::max(1, static_cast<int>(std::lround(value))); }

// Scales a decoded picture (extent at the origin) so that its longer side is at most
// maxPixelSize, and renders it as premultiplied 8-bit sRGB.
Thumbnail normalized(const imaging::Image& picture, int width, int height, int maxPixelSize) {
    if (width < 1 || height < 1 || width > kMaxThumbnailSourceSide || height > kMaxThumbnailSourceSide)
        throw StudioError(kThumbnailSourceSizeMessage);
    // The cap at 1 prevents enlarging. A 6000 × 4000 picture asked at 256 gets the scale 0.04267
    // and becomes 256 × 171; a 100 × 50 one stays as it is and skips the filter below.
    const double scale = std::min(double(maxPixelSize) / std::max(width, height), 1.0);
    const int outWidth = roundedSide(width * scale);
    const int outHeight = roundedSide(height * scale);
    const imaging::Image scaled = scale < 1 ? imaging::lanczosScaleTransform(picture, float(scale)) : picture;
    // Built on first use and kept for later calls.
    static const imaging::ImageContext context;
    imaging::Bitmap bitmap = context.render(scaled, imaging::Rect{0, 0, double(outWidth), double(outHeight)},
                                            imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB, true);
    // The pixels are moved, not copied, into a shared constant buffer, so the cache entry and the
    // caller's picture can point at the same bytes.
    return Thumbnail{outWidth, outHeight, std::make_shared<const std::vector<std::uint8_t>>(std::move(bitmap.data))};
}

Thumbnail normalized(const imaging::DecodedImage& decoded, int maxPixelSize) {
    const imaging::Rect extent = decoded.image.extent();
    return normalized(decoded.image, roundedSide(extent.width), roundedSide(extent.height), maxPixelSize);
}

}  // namespace

ThumbnailService& ThumbnailService::shared() {
    static ThumbnailService service;
    return service;
}

ThumbnailService::ThumbnailService() : cache_(kThumbnailCacheCount, kThumbnailCacheBytes) {}

ThumbnailService::~ThumbnailService() = default;

dispatch::Task<Thumbnail> ThumbnailService::thumbnail(const MediaAsset& asset, int maxPixelSize, double time,
                                                      std::function<void(dispatch::Outcome<Thumbnail>)> completion) {
    // The asset is captured by value because the caller's reference may be gone when the job runs.
    // The service itself is captured as a bare pointer and has to outlive its jobs.
    return dispatch::Task<Thumbnail>::run(
        worker_,
        [this, asset, maxPixelSize, time](const dispatch::CancellationToken& token) {
            return make(asset, maxPixelSize, time, token);
        },
        std::move(completion));
}

Thumbnail ThumbnailService::make(const MediaAsset& asset, int maxPixelSize, double time,
                                 const dispatch::CancellationToken& token) {
    if (maxPixelSize < 1 || maxPixelSize > kMaxThumbnailSize) throw StudioError(kThumbnailSizeMessage);
    if (!std::isfinite(time) || time < 0 || time > kMaxThumbnailTime) throw StudioError(kThumbnailTimeMessage);
    if (asset.kind == MediaKind::audio) throw StudioError(kThumbnailAudioMessage);
    token.throwIfCancelled();
    const bool isVideo = asset.kind == MediaKind::video;
    // Only videos have a time. Setting it to 0 for stills lets requests at different times share
    // one cache entry, and "-0.0" would otherwise make a second key for the first frame.
    if (!isVideo || time == 0) time = 0;  // also turns -0 into 0
    // Accepts a file URL or a plain path; both forms lead to the same key.
    const std::string path = standardizedPath(pathOfFileURL(asset.path).value_or(asset.path));
    const std::string key = cacheKey(path, asset.kind, maxPixelSize, time);
    if (std::optional<Thumbnail> cached = cache_.get(key)) return *cached;
    // Decoders are kept per file version and output size: the key without its time.
    Thumbnail made = isVideo ? videoFrame(path, key.substr(0, key.rfind('|')), maxPixelSize, time)
                             : still(asset, path, maxPixelSize);
    // A request cancelled during the decode throws here, so its finished picture is neither cached
    // nor returned.
    token.throwIfCancelled();
    // The cost is the byte count of the pixels: 256 × 171 × 4 = 175,104.
    cache_.insert(key, made, made.rgba->size());
    return made;
}

// The preview stored in the file when it is large enough, else (photos) a decode at twice the
// size asked, else (RAW) a development within the pixel budget. The declared size is checked
// against the pixel limit before any pixel is decoded.
Thumbnail ThumbnailService::still(const MediaAsset& asset, const std::string& path, int maxPixelSize) {
    const int decodeSize = 2 * maxPixelSize;
    imaging::ImageReadOptions options;
    options.maxPixelSize = decodeSize;
    if (std::optional<imaging::DecodedImage> preview = imaging::readEmbeddedPreview(path, options)) {
        const imaging::ImageMetadata full = imaging::readImageMetadata(path);
        const int fullSide = std::max(full.pixelWidth, full.pixelHeight);
        const imaging::Rect extent = preview->image.extent();
        const double previewSide = std::max(extent.width, extent.height);
        // A file smaller than the request needs no more than its own size. With 300 asked of a
        // 280-pixel file, a 280-pixel preview will do, but a 160-pixel one falls through to a full
        // decode. Requests up to 256 take whatever preview there is.
        const int needed = fullSide > 0 && fullSide < maxPixelSize ? fullSide : maxPixelSize;
        if (maxPixelSize < kAnyPreviewBelow || needed <= previewSide) return normalized(*preview, maxPixelSize);
    }
    // Audio was refused and video sent elsewhere in make(), so what passes this line is RAW.
    if (asset.kind == MediaKind::image) return normalized(imaging::readImage(path, options), maxPixelSize);
    options.maxPixelCount = kThumbnailRawPixelBudget;
    // Half-size development (one pixel per 2 × 2 sensor block) when that still covers the decode size.
    const imaging::ImageMetadata sensor = imaging::readImageMetadata(path);
    imaging::RawDevelopOptions raw;
    // A 6000-pixel sensor side halves to 3000. That covers a request of 512 (decode size 1024) but
    // not one of 2048 (4096), which is developed in full.
    raw.halfSize = std::max(sensor.pixelWidth, sensor.pixelHeight) / 2 >= decodeSize;
    return normalized(imaging::developRaw(path, raw, options), maxPixelSize);
}

// The exact frame shown at `time`, decoded from the key frame before it by a decoder kept open
// for the file.
Thumbnail ThumbnailService::videoFrame(const std::string& path, const std::string& decoderKey, int maxPixelSize,
                                       double time) {
    const av::MediaInfo info = av::probeMedia(path);
    // A duration that is not a number becomes NaN and is refused along with times past the end. A
    // time equal to the duration is refused too, since no frame starts there.
    const double duration = info.duration.isNumeric() ? info.duration.seconds() : NAN;
    if (!std::isfinite(duration) || !(time < duration)) throw StudioError(kThumbnailPastEndMessage);
    auto found = readers_.find(decoderKey);
    if (found == readers_.end()) {
        av::FrameReaderOptions options;
        options.appliesPreferredTrackTransform = true;
        options.maximumSize = 2 * maxPixelSize;
        // Room is made before the new decoder opens, so at most four are held. Both containers
        // list the same keys; readerOrder_ keeps the order of opening, and reuse does not move a
        // key back. The map entry must go first, as its key is read from the front of the list.
        if (readers_.size() >= kOpenVideoDecoders) {
            readers_.erase(readerOrder_.front());
            readerOrder_.erase(readerOrder_.begin());
        }
        found = readers_.emplace(decoderKey, std::make_unique<av::FrameReader>(path, options)).first;
        readerOrder_.push_back(decoderKey);
    }
    // Asset times count from the file's own start, which need not be zero.
    av::VideoFrame frame = found->second->frameAt(info.startTime + av::MediaTime::fromSeconds(time, 60000));
    const av::PixelBuffer& buffer = frame.buffer;
    imaging::Bitmap bitmap;
    bitmap.width = buffer.width();
    bitmap.height = buffer.height();
    bitmap.format = imaging::PixelFormat::rgba8;
    bitmap.colorSpace = imaging::ColorSpace::sRGB;
    bitmap.data.resize(bitmap.bytesPerRow() * std::size_t(bitmap.height));
    // The decoder's bytes come as B, G, R, A, so the first and third change places. Each row's
    // start is asked for anew, because the two buffers may pad their rows differently.
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* from = buffer.row(0, y);
        std::uint8_t* to = bitmap.row(y);
        for (int x = 0; x < bitmap.width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    static const imaging::ImageContext context;
    // The frame was decoded at up to twice the size asked; this brings it down to the final size.
    return normalized(context.image(bitmap), bitmap.width, bitmap.height, maxPixelSize);
}

}  // namespace kavri
