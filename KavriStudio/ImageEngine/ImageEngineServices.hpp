#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Captions/CaptionStyle.hpp"
#include "Color/AdvancedColorSettings.hpp"
#include "Effects/EditorEffect.hpp"
#include "Masks/LayerMask.hpp"
#include "Platform/Imaging/Image.hpp"
#include "Retouch/PhotoFaceAdjustmentValues.hpp"
#include "Retouch/RetouchStroke.hpp"

namespace kavri {

// What the detail retouch keys its cached detections by between preview renders.
struct RetouchPreviewKey {
    imaging::Image source;       // the layer's source picture, before adjustments
    std::string detectionKey;    // eye enhancement, jaw slimming and the liquify strokes
    std::string adjustmentsKey;  // the adjustments, and the LUT file's size and date
};

// Renderers of other areas that a photo or clip render passes through. The engine asks
// `provides` before it renders a picture that needs one: a feature nobody provides makes the
// layer fail with kUnsupportedEditMessage and the feature's name, rather than render without it.
// Each default below is therefore never reached while `provides` answers false.
class ImageEngineServices {
public:
    enum class Feature { advancedColor, portrait, detailRetouch, effects, masks, textLayers };

    virtual ~ImageEngineServices() = default;
    virtual bool provides(Feature) const { return false; }

    // Film looks by recipe id; a known id wins over the built-in looks. Default: none known.
    virtual bool hasFilmLook(const std::string&) const { return false; }
    virtual imaging::Image applyFilmLook(const imaging::Image& image, const std::string&) const { return image; }
    virtual imaging::Image applyAdvancedColor(const imaging::Image& image, const AdvancedColorSettings&) const { return image; }
    // `source` is the unadjusted picture faces are found in; amounts are clamped to 0…1.
    virtual imaging::Image applyPortrait(const imaging::Image& image, const imaging::Image& source,
                                         const std::optional<PhotoFaceAdjustmentValues>&, double time, double skin,
                                         double eyes, double jaw) const {
        return image;
    }
    virtual imaging::Image renderDetailRetouch(const imaging::Image& image, const DetailRetouchSettings&,
                                               const std::vector<RetouchStroke>&,
                                               const std::optional<RetouchPreviewKey>&) const {
        return image;
    }
    // Throws StudioError when an enabled effect cannot be rendered.
    virtual void validateEffects(const std::vector<EditorEffect>&) const {}
    // Still pictures: time 0, no output size, 24 frames per second.
    virtual imaging::Image renderEffects(const imaging::Image& image, const std::vector<EditorEffect>&) const { return image; }
    virtual imaging::Image applyMasks(const imaging::Image& image, const std::vector<LayerMask>&) const { return image; }
    // One mask's own adjustments applied to the whole picture.
    virtual imaging::Image applyMaskAdjustments(const imaging::Image& image, const MaskAdjustments&) const { return image; }
    // The mask's overlay colour over `rect` where the mask selects the picture, clear elsewhere.
    virtual imaging::Image maskOverlay(const LayerMask&, const imaging::Image&, const imaging::Rect&) const {
        return imaging::Image::empty();
    }
    // The text picture of a text layer at width × height pixels; throws when it cannot be drawn.
    virtual imaging::Image textImage(const CaptionStyle&, int width, int height) const { return imaging::Image::empty(); }
};

inline constexpr const char* kUnsupportedEditMessage = "아직 렌더링할 수 없는 편집이 있습니다: ";

// The Korean name of a feature, as the refusal shows it.
inline const char* featureName(ImageEngineServices::Feature f) {
    switch (f) {
    case ImageEngineServices::Feature::advancedColor: return "고급 색상";
    case ImageEngineServices::Feature::portrait: return "인물 보정";
    case ImageEngineServices::Feature::detailRetouch: return "세부 리터치";
    case ImageEngineServices::Feature::effects: return "효과";
    case ImageEngineServices::Feature::masks: return "마스크";
    case ImageEngineServices::Feature::textLayers: return "텍스트 레이어";
    }
    return "";
}

}  // namespace kavri
