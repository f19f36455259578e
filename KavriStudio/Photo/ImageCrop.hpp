#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/JsonCoding.hpp"
#include "Values/Rect.hpp"

namespace kavri {

// The crop of a photo layer in fractions of its source picture, y measured downwards from
// the top. A layer without a crop shows its whole picture (the full crop 0, 0, 1, 1).
struct ImageCrop {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    std::optional<double> aspectRatio;  // width ÷ height in source pixels; absent when free

    // Clamps a normalised rectangle (y downwards) into the picture: each side 0.001…1, the
    // origin pushed inside. The ratio is carried over and not applied to the rectangle.
    static ImageCrop clamped(Rect rect, std::optional<double> aspectRatio);

    bool isValid() const;
    // The whole-pixel rectangle of the crop in a width × height picture, origin at the bottom
    // left; the zero rectangle for an invalid crop or an unusable picture size.
    Rect pixelRect(double imageWidth, double imageHeight) const;

    friend bool operator==(const ImageCrop&, const ImageCrop&) = default;
};

// The fixed ratio choices, "a:b" standing for a ÷ b.
inline constexpr std::array<std::string_view, 7> kPhotoCropRatioPresets = {"1:1", "4:5", "5:4", "2:3",
                                                                            "3:2", "16:9", "9:16"};

// The title of the ratio menu: "자유 비율" without a ratio, a preset's text when the ratio is
// that preset's, else the ratio as "1.85:1".
std::string photoCropRatioTitle(const std::optional<ImageCrop>& crop);

void to_json(Json& j, const ImageCrop& v);
void from_json(const Json& j, ImageCrop& v);

}  // namespace kavri
