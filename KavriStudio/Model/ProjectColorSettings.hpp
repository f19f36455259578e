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

// Picker label of a video signal.
std::string_view title(VideoColorMode mode);
constexpr bool isHDR(VideoColorMode mode) { return mode != VideoColorMode::rec709; }
// Picker label of a photo preview profile.
std::string_view title(ImagePreviewProfile profile);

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
