#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Errors.hpp"
#include "Platform/Imaging/ColorFilters.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Platform/Imaging/ImageContext.hpp"

namespace kavri::imaging {

// A picture file that cannot be read, developed or written; what() is the Korean message.
class ImageFileError : public StudioError {
public:
    // `uncreatable`: the output file could not be opened; `unwritable`: encoding or writing failed.
    enum class Reason : int { unreadable, tooLarge, notRaw, developmentFailed, uncreatable, unwritable };
    ImageFileError(Reason reason, const std::string& message) : StudioError(message), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// What a file's header says; absent values were not recorded.
struct ImageMetadata {
    int pixelWidth = 0;   // as stored, before orientation
    int pixelHeight = 0;
    int orientation = 1;  // EXIF orientation 1...8
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> lens;
    std::optional<double> isoSpeed;
    std::optional<double> focalLength;   // millimetres
    std::optional<double> fNumber;
    std::optional<double> exposureTime;  // seconds
    std::vector<std::uint8_t> iccProfile;
    bool isRaw = false;

    bool operator==(const ImageMetadata&) const = default;
    // Pixel size after orientation.
    int orientedWidth() const { return orientation >= 5 ? pixelHeight : pixelWidth; }
    int orientedHeight() const { return orientation >= 5 ? pixelWidth : pixelHeight; }
};

inline constexpr long long kDefaultMaxPixelCount = 16384LL * 16384LL;
inline constexpr long long kDefaultMaxByteCount = 4LL << 30;

struct ImageReadOptions {
    // Files whose header claims more pixels are refused before any pixel is decoded.
    long long maxPixelCount = kDefaultMaxPixelCount;
    // Likewise for the bytes of the decoded result (8 a pixel from 8-bit files, 16 from deeper ones).
    long long maxByteCount = kDefaultMaxByteCount;
    // Scaled decode: the larger side of the result is at most this (never enlarged).
    std::optional<int> maxPixelSize;
    bool applyOrientation = true;
    ColorSpace workingSpace = ColorSpace::extendedLinearDisplayP3;
};

struct DecodedImage {
    // Extent (0, 0, w, h), premultiplied linear working values: half floats from 8-bit files, float
    // from deeper ones, so that no stored code is lost.
    Image image;
    ImageMetadata metadata;
};

// Maps stored pixel coordinates of a w × h picture to the displayed picture for an EXIF
// orientation, e.g. 6 (turn 90° clockwise): (x, y) → (h − y, x).
AffineTransform orientationTransform(int orientation, int width, int height);

// True for the file name extensions of camera RAW files (DNG included).
bool isRawFileName(const std::string& path);

// Whether the file's content is a picture format the image library knows by its signature
// (JPEG, PNG, TIFF, HEIF, GIF, BMP, WebP, JPEG 2000, OpenEXR, Radiance, Photoshop), whatever the
// file is named. RAW files, being TIFF-like or proprietary, are told by isRawFileName.
bool isPictureFile(const std::string& path);

// Header only: size, orientation, camera and exposure data, embedded ICC profile.
ImageMetadata readImageMetadata(const std::string& path);

// Reads JPEG, PNG, TIFF, HEIF (and RAW, developed with the defaults below). Colour comes from
// the embedded ICC profile when there is one (lcms2), otherwise sRGB (linear sRGB for float files).
DecodedImage readImage(const std::string& path, const ImageReadOptions& options = {});

// The largest preview picture embedded in the file (RAW or EXIF thumbnail), if any, decoded
// with the same options (orientation of the main picture applied).
std::optional<DecodedImage> readEmbeddedPreview(const std::string& path, const ImageReadOptions& options = {});

struct RawDevelopOptions {
    // The illuminant taken as neutral; none = the camera's own white balance.
    std::optional<WhiteBalance> whiteBalance;
    // Half-size decode: one pixel per 2 × 2 sensor block, no demosaicing.
    bool halfSize = false;
};

// Develops a camera RAW file with LibRaw into linear working values. White balance from a
// temperature and tint: the illuminant's white (whitePoint) is taken to camera RGB through the
// camera matrix, and the channel multipliers make it neutral.
DecodedImage developRaw(const std::string& path, const RawDevelopOptions& raw = {}, const ImageReadOptions& options = {});

enum class ImageFileFormat : int { jpeg, png, tiff };

struct ImageWriteOptions {
    ImageFileFormat format = ImageFileFormat::png;
    ColorSpace colorSpace = ColorSpace::sRGB;
    int bitsPerChannel = 8;      // 8 or 16 (PNG and TIFF)
    float quality = 0.9f;        // JPEG, 0...1
    bool grayscale = false;      // one 8-bit grey channel (PNG and TIFF)
    bool embedsColorProfile = true;
    int orientation = 1;         // EXIF orientation recorded with the pixels (JPEG and TIFF)
    bool writesAlpha = true;     // PNG and TIFF; JPEG never has alpha
    std::optional<double> dotsPerInch = std::nullopt;  // recorded as the resolution in both directions
    // PNG only: the quick setting (light compression, no row filters) for pictures that are mostly
    // empty and written often, such as caption frames; larger files, a fraction of the time.
    bool fastPNG = false;
    // Camera and exposure facts recorded with the pixels (JPEG and TIFF): make, model, lens, ISO,
    // focal length, f-number and exposure time; the other fields are ignored.
    std::optional<ImageMetadata> cameraFacts = std::nullopt;
    // TIFF only: the picture's date, recorded in local time as the DateTime tag. Without it the tag
    // is left empty rather than stamped with the time of writing, so that a file depends only on
    // what it was given.
    std::optional<Date> created = std::nullopt;
};

// Writes the image's extent (which must be finite) with straight alpha (JPEG has none), in the
// format of the options whatever the file name says; TIFF is LZW-compressed.
void writeImage(const Image& image, const ImageContext& context, const std::string& path, const ImageWriteOptions& options);

}  // namespace kavri::imaging
