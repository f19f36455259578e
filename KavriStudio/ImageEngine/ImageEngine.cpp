/*
 * Decodes photo and RAW files into pictures at the origin and parses LUT tables, keeping both in
 * caches keyed by path, file date and size, so a changed file is read again. A load checks the
 * file, clamps the requested size, looks in the cache and only then decodes; with a pixel budget
 * the header is read first to choose a size that fits. Free functions around this work out sizes,
 * crops, scaled strokes and cache keys without touching engine state. Failures leave as
 * StudioError through one helper that never returns, which lets callers end without a return
 * value.
 */
#include "ImageEngine/ImageEngine.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ImageEngine/AdjustmentStageCache.hpp"
#include "Model/ProjectDocument.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri {

using imaging::Image;

namespace {

struct FileFacts {
    double modified = 0;  // seconds since 1970
    std::int64_t size = 0;
};

std::optional<FileFacts> fileFacts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // The fraction of a second is kept, so two saves within the same second normally give
    // different cache keys.
    return FileFacts{double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9, std::int64_t(st.st_size)};
}

std::string decimal(double v) {
    char text[64];
    // Seventeen significant digits are enough to tell any two different finite doubles apart, so
    // unequal settings or file dates never share a key.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

[[noreturn]] void refuse(const std::string& message) { throw StudioError(message); }

std::string named(const char* message, const MediaAsset& asset) { return std::string(message) + asset.name.str(); }

// An image file's failure in the words of the step that read it.
[[noreturn]] void refuseDecode(const imaging::ImageFileError& e, const MediaAsset& asset, const char* unreadable) {
    using Reason = imaging::ImageFileError::Reason;
    // No case needs a break, because refuse never returns. Only the tooLarge text goes out as the
    // reader wrote it; the others end with the asset's name.
    switch (e.reason()) {
    case Reason::tooLarge: refuse(e.what());
    case Reason::notRaw: refuse(named("현재 RAW 디코더가 이 카메라 파일을 지원하지 않습니다: ", asset));
    case Reason::developmentFailed: refuse(named("RAW 현상에 실패했습니다: ", asset));
    default: refuse(named(unreadable, asset));
    }
}

// The cost grows with the rounded-up size, 8 per pixel: 4000 × 3000 gives 96,000,000. It is capped
// at the cache's whole limit, so 8192 × 8192 counts as 201,326,592 instead of 536,870,912, and the
// conversion to an integer stays in range.
std::size_t sourceCost(const imaging::Rect& e) {
    double cost = std::ceil(e.width) * std::ceil(e.height) * 8;
    return std::size_t(std::min(cost, double(ImageEngine::kSourceCacheCostLimit)));
}

}  // namespace

std::shared_ptr<ImageEngine> ImageEngine::make() { return make(Options{}); }

std::shared_ptr<ImageEngine> ImageEngine::make(Options options) { return std::make_shared<ImageEngine>(std::move(options)); }

// Members are initialised in the order the class declares them. faceModel_ asks faceProvider_ for
// its identifier, so the provider must stay declared before it. Absent options are replaced here,
// which leaves the provider and services_ non-null for the engine's whole life.
ImageEngine::ImageEngine(Options options)
    : context_(imaging::ColorSpace::extendedLinearDisplayP3),
      faceProvider_(options.faceProvider ? std::move(options.faceProvider)
                                         : std::make_shared<vision::DlibFaceLandmarkProvider>()),
      faceModel_(faceProvider_->modelIdentifier()),
      sourceCache_(kSourceCacheCountLimit, kSourceCacheCostLimit),
      cubeCache_(kCubeCacheCountLimit),
      stageCache_(std::make_unique<AdjustmentStageCache>(kStageCacheCountLimit, kStageCacheCostLimit)),
      liquifyRegion_(options.liquifyRegion),
      liquifyPreparation_(kLiquifyPreparationDelay, std::move(options.liquifyPreparationArm)),
      services_(options.services ? std::move(options.services) : std::make_shared<const ImageEngineServices>()) {}

// Defined here and not in the header, because the header only forward-declares
// AdjustmentStageCache and unique_ptr needs the complete type to delete it.
ImageEngine::~ImageEngine() = default;

std::size_t ImageEngine::cachedStageCount() const { return stageCache_->count(); }
void ImageEngine::clearStageCache() { stageCache_->clear(); }

// Sizes and limits.

bool isUsableExtent(const imaging::Rect& r) {
    return !r.isInfinite() && !r.isEmpty() && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

int fittedPhotoPixelSize(std::optional<int> maxPixelSize, std::int64_t budget, double width, double height) {
    if (budget <= 0 || !std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0))
        refuse(kPictureSizeInvalidMessage);
    const double longer = std::max(width, height);
    // Rounding the longer side up lets a fractional size still reach full scale, since f is capped
    // at 1. A maximum below 1 ends up as 1 through the lower bound of hi.
    const double cap = std::min<double>(maxPixelSize ? *maxPixelSize : ImageEngine::kMaxPictureSide, std::ceil(longer));
    auto fits = [&](double n) {
        double f = std::min(n / longer, 1.0);
        return std::ceil(width * f) * std::ceil(height * f) <= double(budget);
    };
    // Binary search over whole sizes; it works because the pixel count never falls as n grows. For
    // 4096 × 2048 and a budget of 2,097,152, the first middle is 2049, which needs 2049 × 1025 and
    // fails, so hi becomes 2048; lo then climbs to 2048, which needs exactly 2048 × 1024.
    std::int64_t lo = 1, hi = std::int64_t(std::max(cap, 1.0));
    if (!fits(double(lo))) return 1;
    while (lo < hi) {
        // The middle rounds up. With lo = 5 and hi = 6, rounding down would test 5 again and the
        // loop would never end.
        std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (fits(double(mid))) lo = mid;
        else hi = mid - 1;
    }
    return int(lo);
}

bool photoRectFitsPixelBudget(std::int64_t budget, const imaging::Rect& r) {
    if (budget <= 0 || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
        return false;
    // An empty rectangle counts as 0 pixels and passes, so loadSource tests isUsableExtent first.
    return std::ceil(r.width) * std::ceil(r.height) <= double(budget);
}

imaging::ColorSpace previewColorSpace(const StudioProject& project) {
    if (!project.colorSettings) return imaging::ColorSpace::displayP3;
    switch (project.colorSettings->imagePreviewProfile) {
    case ImagePreviewProfile::displayP3: return imaging::ColorSpace::displayP3;
    case ImagePreviewProfile::rec709: return imaging::ColorSpace::bt709;
    case ImagePreviewProfile::sRGB: return imaging::ColorSpace::sRGB;
    }
    // Reached only when the stored profile matches none of the cases above.
    return imaging::ColorSpace::displayP3;
}

Image applyImageCrop(const Image& image, const std::optional<ImageCrop>& crop) {
    if (!crop || !crop->isValid()) return image;
    imaging::Rect e = image.extent();
    kavri::Rect r = crop->pixelRect(e.width, e.height);
    // A crop that covers no pixels is ignored like an invalid one, and the picture keeps its
    // extent and position.
    if (!(r.width > 0) || !(r.height > 0)) return image;
    // The crop's rectangle has its origin at the bottom left; the picture runs downwards.
    double top = e.y + (e.height - r.y - r.height);
    // Example: in a picture 100 high, a crop with y = 10 and height 30 measured from the bottom
    // starts at row 60 from the top.
    imaging::Rect pixels{e.x + r.x, top, r.width, r.height};
    return image.cropped(pixels).translated(-pixels.x, -pixels.y);
}

std::optional<int> layerDecodeSize(const MediaAsset& asset, const std::optional<ImageCrop>& crop,
                                   std::optional<int> size) {
    if (!size) return std::nullopt;
    if (!crop || !crop->isValid() || asset.width <= 0 || asset.height <= 0) return size;
    double d = std::max(crop->width * asset.width, crop->height * asset.height);
    double m = std::max(asset.width, asset.height);
    if (!(d > 0)) return size;
    // Example: a 6000 × 4000 asset cropped to half its width and height has d = 3000 and m = 6000,
    // so a request for 1000 decodes at 2000 and the cropped part comes out 1000 long. Limiting to
    // m avoids asking for more than the file holds.
    double r = std::ceil(std::min({std::max(*size, 1) * m / d, m, double(ImageEngine::kMaxPictureSide)}));
    return int(std::min(std::max(r, double(*size)), double(ImageEngine::kMaxPictureSide)));
}

std::vector<LiquifyStroke> scaledLiquifyStrokes(const ImageLayer& layer) {
    double a = layer.liquifyAmount.value_or(1);
    // A non-finite amount passes both tests, so the strokes come back as stored. The scaling below
    // works on a copy: at 0.5 a strength of 0.8 becomes 0.4 and the layer is unchanged.
    if (std::isfinite(a) && a <= 0) return {};
    std::vector<LiquifyStroke> strokes = layer.strokes.toVector();
    if (std::isfinite(a) && a < 1)
        for (LiquifyStroke& s : strokes) s.strength *= a;
    return strokes;
}

bool needsRetouchDetection(const ImageLayer& layer) {
    if (layer.detailRetouch && layer.detailRetouch->hasAdjustments()) return true;
    if (!layer.retouchStrokes) return false;
    return std::any_of(layer.retouchStrokes->begin(), layer.retouchStrokes->end(), [](const RetouchStroke& s) {
        return s.mode == RetouchBrushMode::heal && !s.source && s.autoSource.value_or(false);
    });
}

std::optional<RetouchPreviewKey> retouchPreviewKey(const Image& source, const Adjustments& adjustments,
                                                   const std::vector<LiquifyStroke>& strokes) {
    imaging::Rect e = source.extent();
    if (e.isInfinite() || e.width * e.height > 4'194'304) return std::nullopt;
    std::string strokesText, adjustmentsText;
    try {
        strokesText = json::encode(strokes).dump();
        adjustmentsText = json::encode(adjustments).dump();
    } catch (const std::exception&) {
        // Edits that cannot be encoded give no key rather than a partial one that could match
        // other edits.
        return std::nullopt;
    }
    RetouchPreviewKey key{source, {}, {}};
    auto base64 = [](const std::string& s) { return base64Encode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
    // Holds just the eye and jaw settings and the strokes, so moving another slider changes
    // adjustmentsKey but not this one. Base64 text contains no "|", which keeps the parts
    // distinct.
    key.detectionKey = decimal(adjustments.eyeEnhancement) + "|" + decimal(adjustments.jawSlimming) + "|" + base64(strokesText);
    key.adjustmentsKey = base64(adjustmentsText);
    if (adjustments.lutPath) {
        std::optional<FileFacts> facts = fileFacts(adjustments.lutPath->str());
        if (!facts) return std::nullopt;
        // The path is already within the encoded adjustments; size and date make the key change
        // when the LUT file is rewritten in place.
        key.adjustmentsKey += "|" + std::to_string(facts->size) + "|" + decimal(facts->modified);
    }
    return key;
}

void adoptPhotoCanvasSize(StudioProject& project, const MediaAsset& asset) {
    // An existing layer or photo canvas ends the call, so a repeated call cannot overwrite the
    // first size.
    if (!project.layers.empty() || project.imageCanvas) return;
    if (asset.kind != MediaKind::image && asset.kind != MediaKind::raw) return;
    auto inRange = [](std::int64_t v) { return v >= 1 && v <= ImageEngine::kMaxPictureSide; };
    if (!inRange(asset.width) || !inRange(asset.height)) return;
    bool onlySound = true;
    for (const TimelineClip& clip : project.clips) {
        if (clip.mediaRole == TimelineMediaRole::audio) continue;
        if (!clip.mediaRole) {
            // A clip without a role is judged by its asset's kind, and one whose asset is not
            // found counts as not sound. With no clips at all, onlySound stays true and the
            // sequence takes the photo's size.
            const MediaAsset* a = project.asset(clip.assetID);
            if (a && a->kind == MediaKind::audio) continue;
        }
        onlySound = false;
        break;
    }
    if (onlySound) {
        project.canvasWidth = asset.width;
        project.canvasHeight = asset.height;
    }
    project.imageCanvas = ImageCanvas{asset.width, asset.height};
}

// Sources.

Image ImageEngine::loadSource(const MediaAsset& asset, std::optional<int> maxPixelSize,
                              const std::optional<Adjustments>& development, std::optional<std::int64_t> pixelBudget) {
    if (asset.kind != MediaKind::image && asset.kind != MediaKind::raw) refuse(named("사진 또는 RAW 미디어가 필요합니다: ", asset));
    // Bookmarks name no location on Linux: the stored path is the file.
    const std::string path = asset.path;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) refuse(named("원본 파일을 찾지 못했습니다: ", asset));
    FileFacts facts{double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) * 1e-9, std::int64_t(st.st_size)};
    // Clamped before the key is built, so requests for 20000 and 16384 share one entry. It also
    // keeps 0 free to mean no maximum in the key.
    if (maxPixelSize) maxPixelSize = std::clamp(*maxPixelSize, 1, kMaxPictureSide);
    const bool raw = asset.kind == MediaKind::raw;
    std::string key = path + "|" + (raw ? "raw" : "image") + "|" + decimal(facts.modified) + "|" + std::to_string(facts.size) +
                      "|" + std::to_string(maxPixelSize.value_or(0)) + "|" + std::to_string(pixelBudget.value_or(0));
    // Missing development is written as 6500 and 0, the same values for which decodeSource sets no
    // white balance, so both cases share one entry.
    if (raw)
        key += "|" + decimal(development ? development->temperature : 6500) + "|" + decimal(development ? development->tint : 0);
    if (std::optional<Image> cached = sourceCache_.get(key)) {
        // A budget of 0 has the same key as no budget. This check turns the cached picture down,
        // and the decode then refuses the budget.
        if (!pixelBudget || photoRectFitsPixelBudget(*pixelBudget, cached->extent())) return *cached;
    }
    Image picture = decodeSource(asset, path, maxPixelSize, development, pixelBudget);
    imaging::Rect e = picture.extent();
    if (!isUsableExtent(e)) refuse(kPictureSizeInvalidMessage);
    // The size was fitted from the header, so the decoded extent is measured again. A refused
    // picture never reaches the cache.
    if (pixelBudget && !photoRectFitsPixelBudget(*pixelBudget, e)) refuse("디코딩된 사진이 미리보기 크기 제한을 넘습니다.");
    if (e.x != 0 || e.y != 0) picture = picture.translated(-e.x, -e.y);
    sourceCache_.insert(key, picture, sourceCost(e));
    return picture;
}

Image ImageEngine::decodeSource(const MediaAsset& asset, const std::string& path, std::optional<int> maxPixelSize,
                                const std::optional<Adjustments>& development, std::optional<std::int64_t> pixelBudget) {
    const bool raw = asset.kind == MediaKind::raw;
    imaging::ImageReadOptions read;
    read.maxPixelCount = imaging::kDefaultMaxPixelCount;
    read.workingSpace = context_.workingColorSpace();
    if (raw && !imaging::isRawFileName(path)) refuse(named("RAW 센서 파일이 아닙니다: ", asset));
    if (pixelBudget) {
        // The header tells the stored size before any pixel is decoded; the size is fitted to the budget.
        imaging::ImageMetadata header;
        try {
            header = imaging::readImageMetadata(path);
        } catch (const imaging::ImageFileError& e) {
            refuseDecode(e, asset, "사진을 읽지 못했습니다: ");
        }
        if (header.pixelWidth <= 0 || header.pixelHeight <= 0) refuse(named("사진 크기를 읽지 못했습니다: ", asset));
        // Uses the oriented size, in which a quarter turn swaps the sides. The result replaces the
        // caller's maximum and is the one bound passed to the reader.
        maxPixelSize = fittedPhotoPixelSize(maxPixelSize, *pixelBudget, header.orientedWidth(), header.orientedHeight());
    }
    read.maxPixelSize = maxPixelSize;
    try {
        if (raw) {
            imaging::RawDevelopOptions develop;
            // NaN also differs from 6500, so it enters this branch and is replaced by the neutral
            // value below.
            if (development && (development->temperature != 6500 || development->tint != 0)) {
                double t = development->temperature, n = development->tint;
                imaging::WhiteBalance wb;
                wb.temperature = float(std::isfinite(t) ? std::clamp(t, 2000.0, 50000.0) : 6500.0);
                wb.tint = float(std::isfinite(n) ? std::clamp(n, -150.0, 150.0) : 0.0);
                develop.whiteBalance = wb;
            }
            return imaging::developRaw(path, develop, read).image;
        }
        return imaging::readImage(path, read).image;
    } catch (const imaging::ImageFileError& e) {
        refuseDecode(e, asset, maxPixelSize ? "사진을 읽지 못했습니다: " : "사진 형식 또는 파일을 읽지 못했습니다: ");
    }
}

std::shared_ptr<const ImageEngine::Cube> ImageEngine::cube(const std::string& path) {
    std::optional<FileFacts> facts = fileFacts(path);
    if (!facts) refuse(kLutUnreadableMessage);
    // Tested before parsing, so an oversized file is never read; a file exactly at the limit is
    // refused too.
    if (facts->size >= LutCube::kFileSizeLimit) refuse(kLutTooLargeMessage);
    const std::string key = path + "|" + std::to_string(facts->size) + "|" + decimal(facts->modified);
    if (auto cached = cubeCache_.get(key)) return *cached;
    // Two threads that miss together may both parse the file and end up with equal tables. Callers
    // share ownership, so a table dropped from the cache lives until its last user lets go.
    auto parsed = std::make_shared<const Cube>(readCubeFile(path));
    cubeCache_.insert(key, parsed);
    return parsed;
}

}  // namespace kavri
