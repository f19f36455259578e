/*
 * Sends each picture request to the built-in JPEG reader or to the picture library. A RAW file
 * name is tested first and settles the route whatever the content; other files are told apart by
 * content, JPEG before HEIF. A JPEG the built-in reader gives no result for falls through to the
 * library, so the library is looked up only once that path has failed. Reading, developing and
 * writing refuse with a reason when there is no library.
 */
#include "Platform/Imaging/ImageFile.hpp"

#include <algorithm>
#include <filesystem>

#include "Platform/Imaging/ImageFileDecoding.hpp"
#include "Platform/Imaging/PictureLibrary.hpp"

namespace kavri::imaging {

namespace {

// The dereference relies on refuse() not returning, so callers get a usable reference or an
// exception.
const detail::PictureLibrary& libraryOr(ImageFileError::Reason reason) {
    const detail::PictureLibrary* library = detail::pictureLibrary();
    if (!library) detail::refuse(reason);
    return *library;
}

// libheif gives the upright size and the profile; the camera and exposure fields come from the
// EXIF block, while its orientation is left out, since libheif has already turned the picture.
ImageMetadata heifMetadata(const std::string& path) {
    std::vector<std::uint8_t> exif;
    ImageMetadata m = libraryOr(ImageFileError::Reason::unreadable).heifFileMetadata(path, &exif);
    // Missing or unparsable EXIF is no failure: the size and profile already read are still
    // returned.
    if (exif.empty()) return m;
    std::optional<ImageMetadata> camera = libraryOr(ImageFileError::Reason::unreadable).cameraFactsOfExif(exif);
    if (!camera) return m;
    m.make = camera->make;
    m.model = camera->model;
    m.lens = camera->lens;
    m.isoSpeed = camera->isoSpeed;
    m.focalLength = camera->focalLength;
    m.fNumber = camera->fNumber;
    m.exposureTime = camera->exposureTime;
    return m;
}

}  // namespace

// The six numbers give x' = a·x + c·y + tx and y' = b·x + d·y + ty; the translation brings the
// turned picture back to the origin. For 8 with w = 400, h = 300, (x, y) becomes (y, 400 − x), so
// the stored corner (400, 0) lands on (0, 0) and the result is 300 × 400. Values outside 2...8 get
// the default transform.
AffineTransform orientationTransform(int o, int w, int h) {
    double W = w, H = h;
    switch (o) {
    case 2: return {-1, 0, 0, 1, W, 0};
    case 3: return {-1, 0, 0, -1, W, H};
    case 4: return {1, 0, 0, -1, 0, H};
    case 5: return {0, 1, 1, 0, 0, 0};
    case 6: return {0, 1, -1, 0, H, 0};
    case 7: return {0, -1, -1, 0, H, W};
    case 8: return {0, -1, 1, 0, 0, W};
    default: return {};
    }
}

bool isRawFileName(const std::string& path) {
    static const char* const kRaw[] = {".dng", ".cr2", ".cr3", ".crw", ".nef", ".nrw", ".arw", ".srf", ".sr2", ".raf",
                                       ".orf", ".rw2", ".pef", ".srw", ".x3f", ".3fr", ".iiq", ".erf", ".mos", ".mrw", ".raw", ".rwl"};
    std::string ext = std::filesystem::path(path).extension().string();
    // Taking unsigned char matters: std::tolower is undefined for negative values, which non-ASCII
    // bytes can be as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kRaw), std::end(kRaw), [&](const char* e) { return ext == e; });
}

// JPEG files are read without the picture module unless their metadata needs it.
ImageMetadata readImageMetadata(const std::string& path) {
    if (!isRawFileName(path) && detail::holdsJpeg(path))
        if (std::optional<ImageMetadata> m = detail::readJpegFileMetadata(path)) return std::move(*m);
    const detail::PictureLibrary& library = libraryOr(ImageFileError::Reason::unreadable);
    if (isRawFileName(path)) return library.rawFileMetadata(path);
    if (library.holdsHeif(path)) return heifMetadata(path);
    return library.readImageMetadata(path);
}

DecodedImage readImage(const std::string& path, const ImageReadOptions& options) {
    if (!isRawFileName(path) && detail::holdsJpeg(path))
        if (std::optional<DecodedImage> d = detail::readJpegFile(path, options)) return std::move(*d);
    const detail::PictureLibrary& library = libraryOr(ImageFileError::Reason::unreadable);
    if (isRawFileName(path)) return library.developRawFile(path, {}, options);
    if (library.holdsHeif(path)) return library.decodeHeifFile(path, heifMetadata(path), options);
    return library.readImage(path, options);
}

std::optional<DecodedImage> readEmbeddedPreview(const std::string& path, const ImageReadOptions& options) {
    // Once the JPEG header has been read, the thumbnail lookup's answer is final; the library is
    // asked only when that header gave nothing.
    if (!isRawFileName(path) && detail::holdsJpeg(path))
        if (std::optional<ImageMetadata> m = detail::readJpegFileMetadata(path))
            return detail::exifThumbnailPreview(path, m->orientation, options);
    const detail::PictureLibrary& library = libraryOr(ImageFileError::Reason::unreadable);
    if (isRawFileName(path)) return library.rawFilePreview(path, options);
    return library.readEmbeddedPreview(path, options);
}

// The file name is not checked here, unlike in readImage.
DecodedImage developRaw(const std::string& path, const RawDevelopOptions& develop, const ImageReadOptions& options) {
    return libraryOr(ImageFileError::Reason::unreadable).developRawFile(path, develop, options);
}

void writeImage(const Image& image, const ImageContext& context, const std::string& path, const ImageWriteOptions& options) {
    libraryOr(ImageFileError::Reason::uncreatable).writeImage(image, context, path, options);
}

// Answers false without the library instead of throwing, even for a JPEG that readImage could
// still read.
bool isPictureFile(const std::string& path) {
    const detail::PictureLibrary* library = detail::pictureLibrary();
    return library && library->isPictureFile(path);
}

}  // namespace kavri::imaging
