/*
 * Gives the picker labels of the colour enums and the JSON form of ProjectColorSettings, written
 * as raw enum names rather than labels.
 */
#include "Model/ProjectColorSettings.hpp"

namespace kavri {

std::string_view title(VideoColorMode mode) {
    switch (mode) {
        case VideoColorMode::rec709: return "SDR · Rec.709";
        case VideoColorMode::hlg: return "HDR · Rec.2100 HLG";
        case VideoColorMode::pq: return "HDR · Rec.2100 PQ";
    }
    // Reached only by a value outside the enumerators, whose label is then empty.
    return {};
}

std::string_view title(ImagePreviewProfile profile) {
    switch (profile) {
        case ImagePreviewProfile::displayP3: return "SDR · Display P3";
        case ImagePreviewProfile::rec709: return "SDR · Rec.709";
        case ImagePreviewProfile::sRGB: return "SDR · sRGB";
    }
    return {};
}

void to_json(Json& j, const ProjectColorSettings& v) {
    j = Json::object();
    json::put(j, "videoColorMode", v.videoColorMode);
    json::put(j, "imagePreviewProfile", v.imagePreviewProfile);
}

void from_json(const Json& j, ProjectColorSettings& v) {
    json::requireObject(j);
    // The fallbacks match the struct's member initializers, so an empty JSON object reads as equal
    // to a default-constructed ProjectColorSettings.
    v.videoColorMode = json::optional<VideoColorMode>(j, "videoColorMode").value_or(VideoColorMode::rec709);
    v.imagePreviewProfile =
        json::optional<ImagePreviewProfile>(j, "imagePreviewProfile").value_or(ImagePreviewProfile::displayP3);
}

}  // namespace kavri
