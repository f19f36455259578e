#pragma once

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

enum class ImageExportFormat { jpeg, png, tiff };
KAVRI_ENUM(ImageExportFormat, {ImageExportFormat::jpeg, "jpeg"}, {ImageExportFormat::png, "png"},
           {ImageExportFormat::tiff, "tiff"})

enum class ExportColorProfile { sRGB, displayP3, adobeRGB1998 };
KAVRI_ENUM(ExportColorProfile, {ExportColorProfile::sRGB, "sRGB"}, {ExportColorProfile::displayP3, "displayP3"},
           {ExportColorProfile::adobeRGB1998, "adobeRGB1998"})

enum class ImageExportSize { original, longEdge, fitBounds };
KAVRI_ENUM(ImageExportSize, {ImageExportSize::original, "original"}, {ImageExportSize::longEdge, "longEdge"},
           {ImageExportSize::fitBounds, "fitBounds"})

enum class ExportMatte { white, black };
KAVRI_ENUM(ExportMatte, {ExportMatte::white, "white"}, {ExportMatte::black, "black"})

// How a photo project is written to a picture file.
struct ImageExportSettings {
    ImageExportFormat format = ImageExportFormat::jpeg;
    double quality = 0.95;  // JPEG compression quality, 0…1
    int bitDepth = 8;       // 8 or 16 bits per channel (16 not for JPEG)
    ExportColorProfile colorProfile = ExportColorProfile::sRGB;
    ImageExportSize size = ImageExportSize::original;
    int longEdge = 2560;  // pixels, for longEdge
    int width = 1920;     // bounding box, for fitBounds
    int height = 1080;
    bool allowUpscale = false;  // longEdge and fitBounds may enlarge
    double dpi = 300;
    bool preserveAlpha = true;  // PNG and TIFF keep transparency
    ExportMatte matte = ExportMatte::white;  // what transparency is flattened onto

    struct PixelSize {
        int width = 0;
        int height = 0;
        friend bool operator==(const PixelSize&, const PixelSize&) = default;
    };

    // Throws StudioError: a bit depth other than 8 or 16 (or 16 for JPEG), then quality, DPI,
    // the three sizes and the colour profile.
    void validate() const;
    // The output size for a source of width × height pixels: validated first; scale 1 for
    // original, longEdge ÷ the longer side, or the smaller fit into width × height (at most 1
    // unless enlarging is allowed); rounded halves away from zero, at least 1, at most 16,384.
    PixelSize outputSize(int sourceWidth, int sourceHeight) const;

    friend bool operator==(const ImageExportSettings&, const ImageExportSettings&) = default;
};

void to_json(Json& j, const ImageExportSettings& v);
void from_json(const Json& j, ImageExportSettings& v);

}  // namespace kavri
