// The picture colour picking reads: one layer alone, fitted into the scaled canvas.

#include <algorithm>
#include <cmath>

#include "ImageEngine/ImageEngine.hpp"

namespace kavri {

// The picture a mask's colour grading receives: the masks before it in the list as the photo
// render applies them, then the mask's other adjustments over the whole picture.
imaging::Image ImageEngine::maskGradingInput(const ImageLayer& layer, const Uuid& maskID, const Image& picture) const {
    const std::vector<LayerMask> masks = layer.masks ? layer.masks->toVector() : std::vector<LayerMask>{};
    const auto mask = std::find_if(masks.begin(), masks.end(), [&](const LayerMask& m) { return m.id == maskID; });
    if (mask == masks.end()) throw StudioError(kNoSelectedMaskMessage);
    if (!services_->provides(ImageEngineServices::Feature::masks))
        throw StudioError(std::string(kUnsupportedEditMessage) + featureName(ImageEngineServices::Feature::masks));
    MaskAdjustments own = mask->adjustments;
    // The mask's own grading is taken out so that the picture holds the colours this grading
    // receives, not the ones it produces.
    own.advancedColor.reset();
    // The range ends before the chosen mask, so neither it nor any later mask is applied here. For
    // the first mask that range would be empty and the picture is used as it is.
    const Image before = mask == masks.begin() ? picture : services_->applyMasks(picture, {masks.begin(), mask});
    return services_->applyMaskAdjustments(before, own);
}

// Builds the layer's picture, optionally takes it through the masks up to maskID, crops it and
// centres it in a frame with the canvas's proportions. A project ID that does not match ends in
// the same error as an unknown layer.
imaging::Image ImageEngine::renderColorSamplingInput(const StudioProject& project, const Uuid& projectID, const Uuid& layerID,
                                                     int maxDimension, bool actualPixels, bool withRetouchAndEffects,
                                                     const std::optional<Uuid>& maskID) {
    const ImageLayer* layer = nullptr;
    if (projectID == project.id)
        for (const ImageLayer& l : project.layers)
            if (l.id == layerID) {
                layer = &l;
                break;
            }
    if (!layer) throw StudioError(kNoLayerForColorMessage);
    const MediaAsset* asset = project.asset(layer->assetID);
    const std::optional<int> dimension = asset ? layerDecodeSize(*asset, layer->crop, maxDimension) : std::optional<int>(maxDimension);
    const std::optional<std::int64_t> budget = actualPixels ? std::optional<std::int64_t>(kFullSizePixelBudget) : std::nullopt;
    Image picture = layerImage(project, layer->id, dimension, withRetouchAndEffects, withRetouchAndEffects, budget);
    // Masks go on before the crop, so they are laid over the uncropped picture.
    if (maskID) picture = maskGradingInput(*layer, *maskID, picture);
    picture = applyImageCrop(picture, layer->crop);

    // The canvas is usually larger than the preview edge: the scale is a fraction.
    double s = double(std::clamp(maxDimension, 1, kMaxPictureSide)) /
               double(std::max<std::int64_t>({project.canvasWidth, project.canvasHeight, 1}));
    if (!actualPixels && s >= 1) s = 1;
    const double w = std::max(1.0, std::round(s * project.canvasWidth)), h = std::max(1.0, std::round(s * project.canvasHeight));
    const imaging::Rect frame{0, 0, w, h};
    if (actualPixels && !photoRectFitsPixelBudget(kFullSizePixelBudget, frame)) throw StudioError(kColorPreviewTooLargeMessage);
    const imaging::Rect e = picture.extent();
    if (!isUsableExtent(e) || e.isEmpty()) return Image::constant(imaging::Color{}).cropped(frame);
    // The smaller ratio fits the whole picture: 2000 by 1000 in a 1000 by 750 frame gives f = 0.5
    // and an offset of 125 above and below.
    const double f = std::min(w / e.width, h / e.height);
    picture = picture.transformed(AffineTransform::translation(-e.x, -e.y)
                                      .then(AffineTransform::scale(f, f))
                                      .then(AffineTransform::translation((w - f * e.width) / 2, (h - f * e.height) / 2)));
    // The backdrop gives the result the full frame as its extent, so fractions of the extent count
    // across the canvas, bars included.
    return picture.composited(Image::constant(imaging::Color{}).cropped(frame)).cropped(frame);
}

}  // namespace kavri
