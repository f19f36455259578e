// Single layers, the canvas composite of a photo project and its preview bitmap.

#include <algorithm>
#include <cmath>

#include "ImageEngine/ImageEngine.hpp"
#include "Layers/LayerStyleRenderer.hpp"
#include "Model/ProjectValidation.hpp"
#include "Platform/Imaging/Compositing.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

using imaging::Image;
using Feature = ImageEngineServices::Feature;

namespace {

imaging::BlendMode imagingMode(BlendMode m) {
    switch (m) {
    case BlendMode::normal: return imaging::BlendMode::normal;
    case BlendMode::multiply: return imaging::BlendMode::multiply;
    case BlendMode::screen: return imaging::BlendMode::screen;
    case BlendMode::overlay: return imaging::BlendMode::overlay;
    case BlendMode::softLight: return imaging::BlendMode::softLight;
    }
    return imaging::BlendMode::normal;
}

// Nearest whole number (halves away from zero), at least 1.
int pixelCount(double v) { return std::max(1, int(std::lround(v))); }

// Neutral detail settings with no strokes do not count, so such a layer renders even when nobody
// provides the retouch feature. Validation and rendering share this test and therefore agree on
// when the feature is needed.
bool hasRetouch(const ImageLayer& layer) {
    return (layer.detailRetouch && layer.detailRetouch->hasAdjustments()) ||
           (layer.retouchStrokes && !layer.retouchStrokes->empty());
}

// Disabled effects neither require the effects feature nor trigger a call to its renderer.
bool hasEnabledEffects(const ImageLayer& layer) {
    return layer.effects && std::any_of(layer.effects->begin(), layer.effects->end(), [](const EditorEffect& e) { return e.isEnabled; });
}

bool hasEnabledMasks(const ImageLayer& layer) {
    return layer.masks && std::any_of(layer.masks->begin(), layer.masks->end(), [](const LayerMask& m) { return m.isEnabled; });
}

// The neutral corrections shown when comparing with the original: the defaults of Adjustments.
Adjustments originalAdjustments() { return Adjustments{}; }

// Fits the picture into V × W pixels with its proportions kept, enlarging if necessary, and
// centres it. A 4000 × 3000 picture in 1920 × 1080 gets f = min(0.48, 0.36) = 0.36, so it covers
// 1440 × 1080 with 240 pixels free on the left and right. The extent must not be empty, because
// its sides are divisors.
Image placed(const Image& picture, int V, int W) {
    imaging::Rect e = picture.extent();
    double f = std::min(V / e.width, W / e.height);
    // The extent may start away from zero, for example after a crop, so it is moved to the origin
    // before scaling; otherwise its offset would be scaled too and the picture would land off
    // centre.
    auto t = AffineTransform::translation(-e.x, -e.y)
                 .then(AffineTransform::scale(f, f))
                 .then(AffineTransform::translation((V - f * e.width) / 2, (W - f * e.height) / 2));
    return picture.transformed(t);
}

}  // namespace

// Refuses a layer whose edits cannot be rendered, before its source is loaded. The two flags let a
// caller skip checks for stages it will not run. Masks are not checked here: layerImage does not
// apply them, and renderCanvas checks them itself.
void ImageEngine::validateLayer(const StudioProject&, const ImageLayer& layer, bool includeRetouch, bool includeEffects) {
    validateAdjustments(layer.adjustments);
    auto require = [&](Feature f) {
        if (!services_->provides(f)) throw StudioError(std::string(kUnsupportedEditMessage) + featureName(f));
    };
    if (layer.textRecipe) require(Feature::textLayers);
    if (includeRetouch && hasRetouch(layer)) require(Feature::detailRetouch);
    if (includeEffects && hasEnabledEffects(layer)) {
        require(Feature::effects);
        services_->validateEffects(*layer.effects);
    }
}

// Gives the picture a layer starts from, before the adjustment pipeline. Text layers are drawn at
// width × height; photos ignore those two values and take their decode size from the asset, the
// crop and maxPixelSize.
Image ImageEngine::layerSource(const StudioProject& project, const ImageLayer& layer, const MediaAsset& asset,
                               std::optional<int> maxPixelSize, std::optional<std::int64_t> pixelBudget, bool showsOriginal,
                               int width, int height) {
    if (layer.textRecipe) {
        if (!services_->provides(Feature::textLayers))
            throw StudioError(std::string(kUnsupportedEditMessage) + featureName(Feature::textLayers));
        return services_->textImage(*layer.textRecipe, width, height);
    }
    // Left empty for the original view, so the layer's own settings do not reach the loader.
    std::optional<Adjustments> development;
    if (!showsOriginal) development = layer.adjustments;
    return loadSource(asset, layerDecodeSize(asset, layer.crop, maxPixelSize), development, pixelBudget);
}

// Renders one layer in its own picture space: adjustments, then retouch, then effects, the last
// two only on request. Crop, masks, layer style, opacity and placement on the canvas are left out.
// Throws when the layer or its asset is not in the project.
Image ImageEngine::layerImage(const StudioProject& project, const Uuid& layerID, std::optional<int> maxPixelSize,
                              bool includeRetouch, bool includeEffects, std::optional<std::int64_t> pixelBudget) {
    const ImageLayer* layer = nullptr;
    for (const ImageLayer& l : project.layers)
        if (l.id == layerID) {
            layer = &l;
            break;
        }
    const MediaAsset* asset = layer ? project.asset(layer->assetID) : nullptr;
    if (!layer || !asset) throw StudioError(kNoLayerForColorMessage);
    validateLayer(project, *layer, includeRetouch, includeEffects);

    int width = 1, height = 1;
    // A text layer has no pixel size of its own, so it takes the canvas proportions, scaled to the
    // wanted edge and never enlarged. A 1920 × 1080 canvas with maxPixelSize 960 gives scale 0.5
    // and a 960 × 540 text picture. With neither limit set, edge stays 0 and the full canvas size
    // is used.
    if (layer->textRecipe) {
        double edge = 0;
        if (pixelBudget) edge = fittedPhotoPixelSize(maxPixelSize, *pixelBudget, project.canvasWidth, project.canvasHeight);
        else if (maxPixelSize) edge = *maxPixelSize;
        double scale = edge > 0 ? std::min(std::max(edge, 1.0) / std::max(project.canvasWidth, project.canvasHeight), 1.0) : 1.0;
        width = pixelCount(scale * project.canvasWidth);
        height = pixelCount(scale * project.canvasHeight);
    }
    Image source = layerSource(project, *layer, *asset, maxPixelSize, pixelBudget, false, width, height);
    Adjustments adjustments = layer->adjustments;
    // A RAW file was developed with the layer's white balance; the pipeline must not shift it again.
    if (asset->kind == MediaKind::raw) {
        adjustments.temperature = 6500;
        adjustments.tint = 0;
    }
    std::vector<LiquifyStroke> strokes = scaledLiquifyStrokes(*layer);
    std::optional<RetouchPreviewKey> key;
    // Only size-limited renders get a key; others pass none to the retouch renderer. The key is
    // built after the RAW reset so that it describes the adjustments actually applied.
    if (includeRetouch && maxPixelSize && needsRetouchDetection(*layer)) key = retouchPreviewKey(source, adjustments, strokes);
    Image picture = applyAdjustments(source, adjustments, strokes, std::nullopt, 0);
    if (includeRetouch && hasRetouch(*layer))
        picture = services_->renderDetailRetouch(picture, layer->detailRetouch.value_or(DetailRetouchSettings{}),
                                                   layer->retouchStrokes ? layer->retouchStrokes->toVector() : std::vector<RetouchStroke>{}, key);
    if (includeEffects && hasEnabledEffects(*layer)) picture = services_->renderEffects(picture, *layer->effects);
    return picture;
}

// Composites the visible layers in project order, the first at the bottom. Each layer passes
// through adjustments, retouch, effects, masks, crop, placement, style and opacity before it is
// blended onto the canvas so far. The original view skips retouch, effects, masks and style but
// keeps crop, opacity and blend mode.
Image ImageEngine::renderCanvas(const StudioProject& project, const CanvasOptions& o) {
    validate(project);
    if (project.layers.empty()) throw StudioError(kNoPhotoLoadedMessage);
    const double longer = std::max(project.canvasWidth, project.canvasHeight);
    double s = 1;
    if (o.maxPixelSize) {
        // The longer canvas side is brought to the requested size: 6000 × 4000 with maxPixelSize
        // 1500 gives s = 0.25 and a 1500 × 1000 canvas. Only actualPixels lets s exceed 1.
        s = std::min(std::max(*o.maxPixelSize, 1), kMaxPictureSide) / longer;
        if (!o.actualPixels) s = std::min(s, 1.0);
    }
    const int V = pixelCount(s * project.canvasWidth), W = pixelCount(s * project.canvasHeight);
    // The product is taken in 64 bits because two int sides can overflow an int: 50,000 × 50,000
    // is 2.5 billion.
    if (o.actualPixels && std::int64_t(V) * W > kFullSizePixelBudget) throw StudioError(kActualPixelsTooLargeMessage);
    std::optional<std::int64_t> budget;
    if (o.actualPixels) budget = kFullSizePixelBudget;
    const imaging::Rect canvasRect{0, 0, double(V), double(W)};
    Image canvas = Image::constant(imaging::Color{}).cropped(canvasRect);

    for (const ImageLayer& layer : project.layers) {
        const MediaAsset* asset = project.asset(layer.assetID);
        // Hidden layers are skipped before validateLayer, so a feature nobody provides does not
        // stop the render there. A missing asset is skipped as well, whereas layerImage throws for
        // it.
        if (!layer.isVisible || !asset) continue;
        Adjustments adjustments = originalAdjustments();
        if (!o.showsOriginal) {
            validateLayer(project, layer, true, true);
            if (hasEnabledMasks(layer) && !services_->provides(Feature::masks))
                throw StudioError(std::string(kUnsupportedEditMessage) + featureName(Feature::masks));
            adjustments = layer.adjustments;
        } else if (layer.textRecipe && !services_->provides(Feature::textLayers)) {
            throw StudioError(std::string(kUnsupportedEditMessage) + featureName(Feature::textLayers));
        }
        Image source = layerSource(project, layer, *asset, o.maxPixelSize, budget, o.showsOriginal, V, W);
        // The source was developed with the layer's temperature and tint through layerSource, so
        // they are neutralised here just as in layerImage.
        if (asset->kind == MediaKind::raw) {
            adjustments.temperature = 6500;
            adjustments.tint = 0;
        }
        std::vector<LiquifyStroke> strokes;
        if (!o.showsOriginal) strokes = scaledLiquifyStrokes(layer);
        std::optional<RetouchPreviewKey> key;
        if (o.maxPixelSize && !o.showsOriginal && needsRetouchDetection(layer)) key = retouchPreviewKey(source, adjustments, strokes);
        std::optional<Uuid> liquifyLayer;
        // Marks the layer being liquified only in a size-limited, edited render; otherwise
        // applyAdjustments gets no such layer.
        if (o.maxPixelSize && !o.showsOriginal && o.liquifyLayerID == layer.id) liquifyLayer = layer.id;

        Image picture = applyAdjustments(source, adjustments, strokes, liquifyLayer, 0);
        if (!o.showsOriginal) {
            if (o.insertsLayerIntermediates) picture = imaging::materialized(picture);
            if (hasRetouch(layer))
                picture = services_->renderDetailRetouch(picture, layer.detailRetouch.value_or(DetailRetouchSettings{}),
                                                           layer.retouchStrokes ? layer.retouchStrokes->toVector() : std::vector<RetouchStroke>{}, key);
            if (hasEnabledEffects(layer)) picture = services_->renderEffects(picture, *layer.effects);
            // Masks are applied before the crop because they belong to the uncropped picture; the
            // overlay in renderProject follows the same order.
            if (hasEnabledMasks(layer)) picture = services_->applyMasks(picture, layer.masks->toVector());
        }
        picture = applyImageCrop(picture, layer.crop);
        // A crop may leave nothing to show. Such a layer is dropped here, since placed would
        // divide by its sides.
        if (!isUsableExtent(picture.extent())) continue;
        picture = placed(picture, V, W);
        // Styling needs the composite beneath, because a style can depend on the pixels under the
        // layer, and s, the ratio of rendered to project canvas size. It runs before the opacity,
        // which therefore fades the style together with the picture.
        if (!o.showsOriginal) picture = renderLayerStyle(picture, canvas, layer.layerStyles, canvasRect, s);
        picture = imaging::withOpacity(picture, float(layer.opacity));
        // Returns the finished layer without blending it. The layers below have already been
        // composited, so its style has seen them.
        if (o.isolatedLayerID == layer.id) return picture.cropped(canvasRect);
        canvas = imaging::blended(picture, canvas, imagingMode(layer.blendMode)).cropped(canvasRect);
    }
    return canvas;
}

// Renders the canvas to an RGBA bitmap, with the overlay of one mask on top if requested. The
// overlay is added after compositing, so no layer's style or blending is affected by it.
imaging::Bitmap ImageEngine::renderProject(const StudioProject& project, const ProjectOptions& o, std::vector<std::uint8_t> reused) {
    std::optional<Uuid> liquifyLayer;
    if (!o.showsOriginal && o.maxPixelSize && o.liquifyLayerID) {
        // The liquify layer counts only if it exists and is visible. Otherwise the cached liquify
        // preview is released before rendering.
        for (const ImageLayer& l : project.layers)
            if (l.id == *o.liquifyLayerID && l.isVisible) liquifyLayer = l.id;
    }
    if (!liquifyLayer) liquifyPreviewCache_.reset();
    CanvasOptions canvasOptions;
    canvasOptions.maxPixelSize = o.maxPixelSize;
    canvasOptions.showsOriginal = o.showsOriginal;
    canvasOptions.actualPixels = o.actualPixels;
    canvasOptions.liquifyLayerID = liquifyLayer;
    Image canvas = renderCanvas(project, canvasOptions);

    if (!o.showsOriginal && o.overlayMaskID) {
        const ImageLayer* layer = nullptr;
        const LayerMask* mask = nullptr;
        // The first mask with this id wins, and hidden layers are searched too. The inner break
        // leaves only the mask loop, hence the second one below.
        for (const ImageLayer& l : project.layers) {
            if (!l.masks) continue;
            for (const LayerMask& m : *l.masks)
                if (m.id == *o.overlayMaskID) {
                    layer = &l;
                    mask = &m;
                    break;
                }
            if (layer) break;
        }
        const MediaAsset* asset = layer ? project.asset(layer->assetID) : nullptr;
        // Without a matching mask, or with an asset that has no pixel size, the canvas is shown
        // without an overlay.
        if (asset && asset->width >= 1 && asset->height >= 1) {
            if (!services_->provides(Feature::masks))
                throw StudioError(std::string(kUnsupportedEditMessage) + featureName(Feature::masks));
            std::optional<std::int64_t> budget;
            if (o.actualPixels) budget = kFullSizePixelBudget;
            // layerImage leaves out masks and crop, so the mask is evaluated on the full edited
            // picture.
            Image picture = layerImage(project, layer->id, layerDecodeSize(*asset, layer->crop, o.maxPixelSize), true, true, budget);
            const imaging::Rect c = canvas.extent();
            Image overlay;
            if (!layer->crop) {
                double w0 = layer->textRecipe ? project.canvasWidth : asset->width;
                double h0 = layer->textRecipe ? project.canvasHeight : asset->height;
                // Same centred fit as placed, but computed from the asset or canvas size instead
                // of the rendered extent. A 4000 × 3000 photo on a 1920 × 1080 canvas gets the
                // target 1440 × 1080 at x = 240, even if it was decoded smaller.
                double f = std::min(c.height / h0, c.width / w0);
                imaging::Rect target{(c.width - f * w0) / 2, (c.height - f * h0) / 2, f * w0, f * h0};
                imaging::Rect e = picture.extent();
                auto t = AffineTransform::translation(-e.x, -e.y)
                             .then(AffineTransform::scale(target.width / e.width, target.height / e.height))
                             .then(AffineTransform::translation(target.x, target.y));
                overlay = services_->maskOverlay(*mask, picture.transformed(t), target);
            } else {
                // With a crop, the overlay is made on the uncropped picture, then cropped and
                // placed exactly like the layer, so that both line up.
                overlay = applyImageCrop(services_->maskOverlay(*mask, picture, picture.extent()), layer->crop);
                if (isUsableExtent(overlay.extent())) overlay = placed(overlay, int(c.width), int(c.height));
            }
            canvas = overlay.composited(canvas).cropped(c);
        }
    }
    imaging::Rect e = canvas.extent();
    // The caller's old byte buffer is moved into the renderer and must not be relied on
    // afterwards.
    imaging::Bitmap bitmap = context_.render(canvas, e, imaging::PixelFormat::rgba8, previewColorSpace(project), true, std::move(reused));
    if (bitmap.width <= 0 || bitmap.height <= 0) throw StudioError(kPhotoRenderFailedMessage);
    return bitmap;
}

// Gives the plain composite for analysis, edited or original. Unlike renderProject it adds no mask
// overlay, leaves the liquify preview cache in place and returns an Image instead of a bitmap.
Image ImageEngine::renderAnalysisImage(const StudioProject& project, int maxSide, bool original) {
    CanvasOptions options;
    options.maxPixelSize = maxSide;
    options.showsOriginal = original;
    return renderCanvas(project, options);
}

}  // namespace kavri
