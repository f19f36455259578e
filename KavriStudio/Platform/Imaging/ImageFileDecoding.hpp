#pragma once

// The decoding steps shared by the picture readers (OpenImageIO, libjpeg, libheif, LibRaw): rows
// of stored samples are converted band by band into the working space, scaled and turned upright
// straight into the result, so that memory stays near the size of the result.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Imaging/ImageFile.hpp"

namespace kavri::imaging::detail {

[[noreturn]] void refuse(ImageFileError::Reason reason);

enum class SampleType : int { uint8, uint16, float32 };

// How the decoder hands over its rows: channels 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA),
// interleaved, rows without padding.
struct SourceFormat {
    int width = 0;
    int height = 0;
    // The picture's size before the decoder shrank it (0: width and height); the size asked for
    // follows from it.
    int fullWidth = 0;
    int fullHeight = 0;
    int channels = 3;
    SampleType sample = SampleType::uint8;
    bool premultipliedAlpha = false;  // as the decoder reports it; straight otherwise
    // The space the samples are encoded in when no usable ICC profile comes with them.
    ColorSpace encodedSpace = ColorSpace::sRGB;

    size_t bytesPerRow() const;
};

// Fills rowCount rows from firstRow; called with consecutive bands from the top. Throws
// ImageFileError for a damaged file.
using RowReader = std::function<void(int firstRow, int rowCount, std::uint8_t* rows)>;

// Reads every row of the source and returns the premultiplied working image: colour through the
// profile in metadata.iccProfile (when usable) or the encoded space, scaled to options.maxPixelSize
// and turned by the orientation when asked. 8-bit RGB at its stored size whose rows stay rows left to
// right keeps its rows as decoded, converted whenever they are read to the values half floats of them
// hold; other sources of 8 bits keep half floats, deeper ones float.
DecodedImage decodeRows(const SourceFormat& format, const RowReader& read, ImageMetadata metadata,
                        const ImageReadOptions& options);

// Refuses w × h before anything is decoded: tooLarge past the pixel limit, unreadable when empty.
void checkPixelCount(long long width, long long height, const ImageReadOptions& options);

// JPEG through libjpeg: DCT-scaled when a smaller picture is asked for; truncated files refused.
DecodedImage decodeJpeg(std::span<const std::uint8_t> bytes, ImageMetadata metadata, const ImageReadOptions& options);
DecodedImage decodeJpegFile(const std::string& path, ImageMetadata metadata, const ImageReadOptions& options);
// The JPEG thumbnail of the EXIF data in a JPEG file (IFD1), if there is one.
std::optional<std::vector<std::uint8_t>> exifThumbnail(const std::string& path);
// That thumbnail decoded and turned by the main picture's orientation; none when there is none
// or it is damaged.
std::optional<DecodedImage> exifThumbnailPreview(const std::string& path, int orientation, const ImageReadOptions& options);

// JPEG files read without the picture module: metadata from the marker segments, the same as the
// module gives. Each refuses what the module refuses (a header or start of decoding that fails or
// warns), and gives none for a file whose metadata the module must read (see jpegSegmentMetadata).
bool holdsJpeg(const std::string& path);
std::optional<ImageMetadata> readJpegFileMetadata(const std::string& path);
std::optional<DecodedImage> readJpegFile(const std::string& path, const ImageReadOptions& options);

// A marker segment before the picture data: marker 0xe0 + n for APPn, data after the length.
struct JpegMarkerSegment {
    int marker = 0;
    std::span<const std::uint8_t> data;
};
// Orientation, camera and exposure facts of the EXIF blocks (APP1) and the ICC profile split over
// APP2 segments; the size is left to the caller. None when an XMP packet names one of the facts, a
// maker note may add to them, a fact is given twice or a number as text: the module reads those.
std::optional<ImageMetadata> jpegSegmentMetadata(std::span<const JpegMarkerSegment> segments);

// HEIF through libheif, each decoded plane checked against the declared size. The metadata has
// the upright size and the profile; exif receives the EXIF block (TIFF layout) when there is one.
// These and the RAW readers live in the picture module (PictureLibrary.hpp), which calls them.
ImageMetadata heifFileMetadata(const std::string& path, std::vector<std::uint8_t>* exif = nullptr);
DecodedImage decodeHeifFile(const std::string& path, ImageMetadata metadata, const ImageReadOptions& options);
bool holdsHeif(const std::string& path);

ImageMetadata rawFileMetadata(const std::string& path);                                                // ImageFileRaw.cpp
std::optional<DecodedImage> rawFilePreview(const std::string& path, const ImageReadOptions& options);  // ImageFileRaw.cpp
DecodedImage developRawFile(const std::string& path, const RawDevelopOptions& develop, const ImageReadOptions& options);

}  // namespace kavri::imaging::detail
