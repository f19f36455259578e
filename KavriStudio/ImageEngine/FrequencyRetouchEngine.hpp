#pragma once

#include <map>
#include <optional>

#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Retouch/RetouchStroke.hpp"

namespace kavri {

// Which band of the frequency separation the photo monitor shows.
enum class FrequencyPreviewMode { composite, tone, texture };

// The frequency-separation band of a layer shown instead of the composite picture.
struct FrequencyPreviewRequest {
    Uuid layerID;
    FrequencyPreviewMode mode = FrequencyPreviewMode::composite;
    double radius = 0;  // the separation radius as a fraction of the picture's shorter side
    friend bool operator==(const FrequencyPreviewRequest&, const FrequencyPreviewRequest&) = default;
};

// Frequency separation of one retouch render: a picture splits into a low band (a Gaussian blur:
// tone and colour) and a high band (the picture minus the low band: texture). A tone stroke
// smooths the low band under its coverage; a texture stroke copies the source picture's high band
// from its source spot. Strokes of one render reuse the bands the previous stroke edited.
class FrequencyRetouchEngine {
public:
    static constexpr double kMinRadius = 0.0005;
    static constexpr double kMaxRadius = 0.1;
    static constexpr double kDefaultRadius = 0.012;
    // The linear value of 50 % sRGB grey: the texture preview's level of no texture.
    static constexpr double kNeutralGrey = 0.21404114048223255;

    explicit FrequencyRetouchEngine(imaging::Image source) : source_(std::move(source)) {}

    // The retouched picture, or none when the stroke cannot apply (wrong mode, radius out of
    // range, a texture source spot missing or too near the edge). `coverage` is white where the
    // stroke acts; pixels it leaves at 0 come back exactly as in `current`.
    std::optional<imaging::Image> render(const RetouchStroke& stroke, const imaging::Image& current,
                                         const imaging::Image& coverage);
    // The low band of the source at a radius in pixels (cached per radius).
    imaging::Image lowBand(double radius);

private:
    struct Split {
        double radius = 0;
        imaging::Image low, high, smooth, output;
    };
    imaging::Image source_;
    std::map<double, imaging::Image> lowBands_;
    std::map<double, imaging::Image> highBands_;
    std::optional<Split> split_;
};

// The high band: the picture minus its low band, per unpremultiplied channel (not clamped).
imaging::Image frequencyHigh(const imaging::Image& original, const imaging::Image& low, const imaging::Rect& extent);
// The band the preview shows: the picture itself for composite; for tone its low band at radius
// r × the shorter side, for texture its high band around the neutral grey. Throws
// "분리 반경을 확인하세요." for a radius outside 0.0005…0.1 or an unusable picture.
imaging::Image frequencyPreviewImage(const imaging::Image& picture, FrequencyPreviewMode mode, double radius);

inline constexpr const char* kFrequencyLayerMessage = "미리볼 이미지 레이어를 선택하세요.";
inline constexpr const char* kFrequencyTooLargeMessage = "주파수 미리보기 크기가 지원 범위를 넘습니다.";
inline constexpr const char* kFrequencyRadiusMessage = "분리 반경을 확인하세요.";
inline constexpr const char* kFrequencyFailedMessage = "주파수 미리보기를 만들 수 없습니다.";

}  // namespace kavri
