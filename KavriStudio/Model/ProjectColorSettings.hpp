#pragma once

#include <optional>
#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

// The signal in which video is previewed and exported.
enum class VideoColorMode { rec709, hlg, pq };
KAVRI_ENUM(VideoColorMode, {VideoColorMode::rec709, "rec709"}, {VideoColorMode::hlg, "hlg"}, {VideoColorMode::pq, "pq"})

// The profile in which photos are previewed on screen.
enum class ImagePreviewProfile { displayP3, rec709, sRGB };
KAVRI_ENUM(ImagePreviewProfile, {ImagePreviewProfile::displayP3, "displayP3"}, {ImagePreviewProfile::rec709, "rec709"},
           {ImagePreviewProfile::sRGB, "sRGB"})

// Colour description of a video signal, as the code points of ITU-T H.273 that codecs and
// containers carry (the values FFmpeg's AVColorPrimaries, AVColorTransferCharacteristic and
// AVColorSpace use), so the video engine and the export writer tag frames and files with them.
enum class VideoColorPrimaries { itu709 = 1, itu2020 = 9 };
enum class VideoTransferFunction { itu709 = 1, smpteST2084PQ = 16, itu2100HLG = 18 };
enum class VideoYCbCrMatrix { itu709 = 1, itu2020 = 9 };

// Colour spaces the image engine renders photo previews in; the imaging layer makes them.
enum class ColorSpaceName { displayP3, itur709, sRGB, extendedLinearDisplayP3 };
KAVRI_ENUM(ColorSpaceName, {ColorSpaceName::displayP3, "displayP3"}, {ColorSpaceName::itur709, "itur709"},
           {ColorSpaceName::sRGB, "sRGB"}, {ColorSpaceName::extendedLinearDisplayP3, "extendedLinearDisplayP3"})

// Picker label of a video signal.
std::string_view title(VideoColorMode mode);
constexpr bool isHDR(VideoColorMode mode) { return mode != VideoColorMode::rec709; }
// Primaries and matrix depend only on whether the signal is HDR; the transfer function tells HLG from PQ.
constexpr VideoColorPrimaries colorPrimaries(VideoColorMode mode) {
    return isHDR(mode) ? VideoColorPrimaries::itu2020 : VideoColorPrimaries::itu709;
}
constexpr VideoTransferFunction transferFunction(VideoColorMode mode) {
    switch (mode) {
        case VideoColorMode::hlg: return VideoTransferFunction::itu2100HLG;
        case VideoColorMode::pq: return VideoTransferFunction::smpteST2084PQ;
        case VideoColorMode::rec709: break;
    }
    return VideoTransferFunction::itu709;
}
constexpr VideoYCbCrMatrix yCbCrMatrix(VideoColorMode mode) {
    return isHDR(mode) ? VideoYCbCrMatrix::itu2020 : VideoYCbCrMatrix::itu709;
}

// Picker label of a photo preview profile.
std::string_view title(ImagePreviewProfile profile);
constexpr ColorSpaceName colorSpaceName(ImagePreviewProfile profile) {
    switch (profile) {
        case ImagePreviewProfile::rec709: return ColorSpaceName::itur709;
        case ImagePreviewProfile::sRGB: return ColorSpaceName::sRGB;
        case ImagePreviewProfile::displayP3: break;
    }
    return ColorSpaceName::displayP3;
}

// The working space of photos and of the built-in film looks' colour cubes.
inline constexpr ColorSpaceName kPhotoWorkingColorSpace = ColorSpaceName::extendedLinearDisplayP3;

// The project's video output signal and photo preview profile.
struct ProjectColorSettings {
    VideoColorMode videoColorMode = VideoColorMode::rec709;
    ImagePreviewProfile imagePreviewProfile = ImagePreviewProfile::displayP3;
    friend bool operator==(const ProjectColorSettings&, const ProjectColorSettings&) = default;
};

// A project without stored settings reads as the defaults everywhere.
inline ProjectColorSettings effectiveColorSettings(const std::optional<ProjectColorSettings>& stored) {
    return stored.value_or(ProjectColorSettings{});
}

// Both keys are always written; on reading a missing or null key takes its default, while an
// unknown raw value fails.
void to_json(Json& j, const ProjectColorSettings& v);
void from_json(const Json& j, ProjectColorSettings& v);

}  // namespace kavri
