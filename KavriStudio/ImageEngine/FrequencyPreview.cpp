// The frequency-separation view of one layer on the photo monitor.

#include <algorithm>
#include <cmath>

#include "ImageEngine/ImageEngine.hpp"

namespace kavri {

// Shows one frequency band of a layer, centred in a bitmap with the canvas's proportions. A
// missing layer or asset, another workspace and the composite mode, which has no single band, all
// raise the same error.
imaging::Bitmap ImageEngine::renderFrequencyPreview(const StudioProject& project, const FrequencyPreviewRequest& request,
                                                    int maxPixelSize, bool actualPixels) {
    const ImageLayer* layer = nullptr;
    for (const ImageLayer& l : project.layers)
        if (l.id == request.layerID) {
            layer = &l;
            break;
        }
    const MediaAsset* asset = layer ? project.asset(layer->assetID) : nullptr;
    if (project.workspace != Workspace::image || request.mode == FrequencyPreviewMode::composite || !asset)
        throw StudioError(kFrequencyLayerMessage);
    // A 6000 by 4000 canvas with maxPixelSize 1500 gives s = 0.25 and a bitmap of 1500 by 1000. A
    // scale above 1 is kept only with actualPixels.
    double s = std::min(std::max(maxPixelSize, 1), kMaxPictureSide) / double(std::max(project.canvasWidth, project.canvasHeight));
    if (s >= 1 && !actualPixels) s = 1;
    const int w = std::max(1, int(std::lround(s * project.canvasWidth))), h = std::max(1, int(std::lround(s * project.canvasHeight)));
    // Widening the first factor makes the product 64-bit, so a large size is compared correctly
    // instead of overflowing.
    if (std::int64_t(w) * h > kFullSizePixelBudget) throw StudioError(kFrequencyTooLargeMessage);

    Image picture = layerImage(project, layer->id, layerDecodeSize(*asset, layer->crop, maxPixelSize), true, false, kFullSizePixelBudget);
    // The band is computed before the crop because its radius is a fraction of the picture's
    // shorter side; cropping first would change the blur and the view.
    Image band = applyImageCrop(frequencyPreviewImage(picture, request.mode, request.radius), layer->crop);
    const imaging::Rect e = band.extent();
    const imaging::Rect canvas{0, 0, double(w), double(h)};
    const double f = std::min(w / e.width, h / e.height);
    band = band.transformed(AffineTransform::translation(-e.x, -e.y)
                                .then(AffineTransform::scale(f, f))
                                .then(AffineTransform::translation((w - f * e.width) / 2, (h - f * e.height) / 2)));
    band = band.composited(Image::constant(imaging::Color{}).cropped(canvas)).cropped(canvas);
    imaging::Bitmap bitmap = context_.render(band, canvas, imaging::PixelFormat::rgba8, previewColorSpace(project));
    if (bitmap.width <= 0 || bitmap.height <= 0) throw StudioError(kFrequencyFailedMessage);
    return bitmap;
}

}  // namespace kavri
