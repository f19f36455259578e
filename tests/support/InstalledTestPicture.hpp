#pragma once
// A photograph scripts/install-test-pictures.sh puts under tests/pictures, rendered as the store
// renders a photo layer: 8-bit sRGB.

#include <filesystem>
#include <optional>
#include <string>

#include "LocalAI/OwnImageResampling.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Platform/Imaging/ImageFile.hpp"

namespace kavri::testing {

inline std::filesystem::path installedTestPicturePath(const std::string& file) {
    return std::filesystem::path(KAVRI_SOURCE_DIR) / "tests/pictures" / file;
}

// None when it is not installed.
inline std::optional<OwnRGBA8> installedTestPicture(const std::string& file) {
    const std::filesystem::path path = installedTestPicturePath(file);
    if (!std::filesystem::exists(path)) return std::nullopt;
    const imaging::DecodedImage decoded = imaging::readImage(path.string());
    return ownReadRGBA8(
        imaging::ImageContext().render(decoded.image, decoded.image.extent(), imaging::PixelFormat::rgba8, imaging::ColorSpace::sRGB));
}

}  // namespace kavri::testing
