#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ImageEngine/AutoHealSourceEngine.hpp"
#include "ImageEngine/FrequencyRetouchEngine.hpp"
#include "ImageEngine/ImageEngineServices.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Retouch/RetouchStroke.hpp"

namespace kavri {

// Renders a photo layer's precision retouching onto its picture: the eye and iris settings on
// the detected eyes, then the brush strokes in paint order. Every stroke copies from the picture
// as it was before the strokes, so strokes never feed one another. Nothing here fails: a stage or
// stroke that cannot apply is left out and the picture passes on.
class DetailRetouchEngine {
public:
    using Image = imaging::Image;
    using Colour = std::array<double, 4>;  // premultiplied red, green, blue, alpha
    // The eyes of an 8-bit RGBA sRGB picture; none when detection failed.
    using EyeDetector = std::function<std::optional<std::vector<DetailEyeRegion>>(const imaging::Bitmap&)>;
    struct EyeMasks {
        Image sclera;
        Image iris;
    };

    static constexpr std::size_t kDetectionCountLimit = 4;
    static constexpr std::size_t kDetectionCostLimit = 134'217'728;

    explicit DetailRetouchEngine(EyeDetector eyeDetector);

    // The retouched picture; the picture itself when there is nothing to do.
    Image render(const Image& picture, const DetailRetouchSettings& settings, const std::vector<RetouchStroke>& strokes,
                 const std::optional<RetouchPreviewKey>& identity);

    // The eye stage: redness and whitening of the sclera, then the iris adjustments.
    Image applyEyeSettings(const Image& picture, const DetailRetouchSettings& sanitized, const std::optional<RetouchPreviewKey>& identity);
    // The masks of each detected eye, cached per source picture, source key and extent.
    std::vector<EyeMasks> eyeMasks(const Image& picture, const std::optional<RetouchPreviewKey>& identity);
    // One stroke over `current`, copying from `base`.
    Image renderStroke(const RetouchStroke& stroke, const Image& current, const Image& base,
                       const std::optional<AutoHealSourceEngine::Atlas::SourceMatch>& patch, FrequencyRetouchEngine* frequency);
    std::optional<Colour> areaAverage(const Image& picture, const imaging::Rect& rect) const;
    std::optional<Colour> ringAverage(const Image& picture, Point centre, double radius) const;

    // The picture at most 1600 pixels on its longer side as 8-bit sRGB.
    std::optional<imaging::Bitmap> detectionPicture(const Image& picture) const;
    // One eye rasterised over the extent; none for an eye that does not hold together.
    static std::optional<EyeMasks> masksForEye(const DetailEyeRegion& region, const imaging::Rect& extent);
    // The sclera kernel on one unpremultiplied colour.
    static imaging::Color scleraPixel(imaging::Color c, float redness, float whitening);


private:
    struct Detection {
        std::weak_ptr<const imaging::ImageNode> source;
        std::vector<EyeMasks> masks;
    };
    EyeDetector eyeDetector_;
    mutable std::mutex detectionLock_;
    LruCache<std::string, std::shared_ptr<const Detection>> previewDetections_{kDetectionCountLimit, kDetectionCostLimit};
    AutoHealSourceEngine autoHeal_;
    imaging::ImageContext context_;
};

// The stroke's selection as a grey coverage over the extent (white where the stroke may act);
// none when the selection is not valid.
std::optional<imaging::Image> selectionCoverageImage(const RetouchSelectionCoverage& selection, const imaging::Rect& extent);

}  // namespace kavri
