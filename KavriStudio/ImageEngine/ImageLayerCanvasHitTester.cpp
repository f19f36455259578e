#include "ImageEngine/ImageLayerCanvasHitTester.hpp"

#include <algorithm>
#include <cmath>

#include "ImageEngine/ApplicationImageServices.hpp"
#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

ImageLayerCanvasHitTester& ImageLayerCanvasHitTester::shared() {
    // Layers render as the preview shows them, so a layer with advanced colour can be hit too.
    static ImageLayerCanvasHitTester tester([] {
        ImageEngine::Options options;
        options.services = ApplicationImageServices::shared();
        return ImageEngine::make(std::move(options));
    }());
    return tester;
}

std::optional<Uuid> ImageLayerCanvasHitTester::hitLayer(const StudioProject& project, int maxPreviewDimension, double x,
                                                        double y, const dispatch::CancellationToken& token) {
    std::lock_guard lock(oneAtATime_);
    if (project.workspace != Workspace::image) return std::nullopt;
    if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || x > 1 || y < 0 || y > 1) return std::nullopt;
    StudioProject copy = project;
    if (copy.imageCanvas) {
        copy.canvasWidth = copy.imageCanvas->width;
        copy.canvasHeight = copy.imageCanvas->height;
    }
    const int dimension = std::clamp(maxPreviewDimension, 256, 4096);
    const LayerLuminanceRange unrestricted;
    for (std::size_t i = project.layers.size(); i-- > 0;) {
        const ImageLayer& layer = project.layers[i];
        if (!layer.isVisible || !(layer.opacity > 0.001)) continue;
        token.throwIfCancelled();
        StudioProject alone = copy;
        alone.layers = {layer};
        ImageEngine::CanvasOptions options;
        options.maxPixelSize = dimension;
        // A range on the pixels beneath would hide a layer that has nothing beneath it here.
        if (layer.layerStyles && layer.layerStyles->isEnabled && !(layer.layerStyles->destinationLuminance == unrestricted))
            options.isolatedLayerID = layer.id;
        imaging::Image picture = engine_->renderCanvas(alone, options);
        const imaging::Rect e = picture.extent();
        // Positions run up from the bottom edge; the picture's rows run down.
        const double column = std::clamp(std::floor(x * e.width), e.x, e.maxX() - 1);
        const double rowUp = std::clamp(std::floor(y * e.height), e.y, e.maxY() - 1);
        const int px = int(column), py = int(e.y + e.maxY() - 1 - rowUp);
        const float alpha = imaging::renderPixels(picture, {px, py, 1, 1}).at(px, py).a;
        token.throwIfCancelled();
        if (std::isfinite(alpha) && alpha > 0.01f) return layer.id;
    }
    return std::nullopt;
}

}  // namespace kavri
