#pragma once

// The picture files read and written through OpenImageIO, libheif and LibRaw. The libraries and
// the more than two hundred shared libraries they bring cost about half a second to load, so they
// live in a module of their own (libkavri_pictures.so beside the platform library), loaded the first time a picture is
// read or written instead of when the application starts. JPEG files are read without it
// (ImageFileDecoding.hpp: readJpegFile), unless their metadata needs it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/ModuleLoader.hpp"
#include "Platform/Imaging/EncodedPicture.hpp"
#include "Platform/Imaging/GreyscalePng.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri::imaging::detail {

// The module's entry points; each does what the public function of the same name in ImageFile,
// EncodedPicture or GreyscalePng does for pictures that are neither RAW nor (where said) HEIF.
struct PictureLibrary {
    ImageMetadata (*readImageMetadata)(const std::string& path);                            // not HEIF
    DecodedImage (*readImage)(const std::string& path, const ImageReadOptions& options);    // not HEIF
    std::optional<DecodedImage> (*readEmbeddedPreview)(const std::string& path, const ImageReadOptions& options);
    // The camera and exposure facts of an EXIF block laid out as TIFF; none when it does not decode.
    std::optional<ImageMetadata> (*cameraFactsOfExif)(const std::vector<std::uint8_t>& exif);
    void (*writeImage)(const Image& image, const ImageContext& context, const std::string& path, const ImageWriteOptions& options);
    bool (*isPictureFile)(const std::string& path);
    // formatFileName: a file name whose extension names the format the bytes were found to hold.
    std::optional<EncodedPicture> (*decodeEncodedPicture)(const std::uint8_t* data, std::size_t size, const char* formatFileName,
                                                          int maxSide, long long maxPixels);
    bool (*writePictureAsPng)(const EncodedPicture& picture, const std::string& path);
    // The pixels of an 8-bit greyscale PNG whose header was checked already and gave this size.
    std::optional<GreyscalePngPixels> (*decodeGreyscalePng)(const std::uint8_t* data, std::size_t size, int width, int height);
    // HEIF and RAW files (ImageFileDecoding.hpp's readers of the same names).
    ImageMetadata (*heifFileMetadata)(const std::string& path, std::vector<std::uint8_t>* exif);
    DecodedImage (*decodeHeifFile)(const std::string& path, ImageMetadata metadata, const ImageReadOptions& options);
    bool (*holdsHeif)(const std::string& path);
    ImageMetadata (*rawFileMetadata)(const std::string& path);
    std::optional<DecodedImage> (*rawFilePreview)(const std::string& path, const ImageReadOptions& options);
    DecodedImage (*developRawFile)(const std::string& path, const RawDevelopOptions& develop, const ImageReadOptions& options);
};

// Loads the module on the first call (any thread); none when it cannot be loaded, which each
// caller reports as it reports a file it cannot read or write.
const PictureLibrary* pictureLibrary();

}  // namespace kavri::imaging::detail

// The module's one exported symbol (weak in the shared build: see ModuleLoader.hpp).
extern "C" KAVRI_MODULE_ENTRY_POINT const kavri::imaging::detail::PictureLibrary* kavriPictureLibrary();
