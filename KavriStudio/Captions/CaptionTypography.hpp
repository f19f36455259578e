#pragma once

#include <string_view>

#include "Layers/ImageLayerStyles.hpp"
#include "Platform/Foundation/JsonCoding.hpp"

namespace kavri {

enum class CaptionTypographyWeight { regular, medium, semibold, bold, heavy };
KAVRI_ENUM(CaptionTypographyWeight, {CaptionTypographyWeight::regular, "regular"},
           {CaptionTypographyWeight::medium, "medium"}, {CaptionTypographyWeight::semibold, "semibold"},
           {CaptionTypographyWeight::bold, "bold"}, {CaptionTypographyWeight::heavy, "heavy"})

// The weight trait of the font on the −1…1 scale (0 regular).
double fontWeightTrait(CaptionTypographyWeight weight);

// How a caption's or text layer's letters look. Lengths are points of a frame 1080 pixels high,
// scaled by frame height ÷ 1080 when drawn; colours are opaque sRGB with separate opacities.
struct CaptionTypography {
    using Weight = CaptionTypographyWeight;

    Text fontFamily;  // empty: the system interface font
    Weight weight = Weight::regular;
    bool italic = false;
    double tracking = 0;
    double lineSpacing = 1.35;  // multiple of the font size
    RGBColor fill{1, 1, 1};
    double fillOpacity = 1;
    bool strokeEnabled = true;
    double strokeWidth = 2.5;  // percent of the font size
    RGBColor stroke{0, 0, 0};
    double strokeOpacity = 0.85;
    bool shadowEnabled = true;
    RGBColor shadow{0, 0, 0};
    double shadowOpacity = 0.7;
    double shadowX = 0;
    double shadowY = 1;
    double shadowBlur = 2;
    RGBColor backgroundColor{0, 0, 0};
    double backgroundOpacity = 0.62;
    double backgroundPadding = 6;
    double backgroundRadius = 0;

    friend bool operator==(const CaptionTypography&, const CaptionTypography&) = default;

    // Throws StudioError with kCaptionTypographyMessage at the first value out of range, whether
    // or not the stroke, shadow or box is switched on.
    void validate() const;
};

inline constexpr const char* kCaptionTypographyMessage = "텍스트의 글꼴 또는 스타일 수치를 확인하세요.";

// Whether any Unicode scalar of the text is a control or format character (Cc, Cf).
bool containsControlCharacter(std::string_view text);

void to_json(Json& j, const CaptionTypography& v);
void from_json(const Json& j, CaptionTypography& v);

}  // namespace kavri
