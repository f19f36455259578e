// Background preparation of a layer's liquify renders while the brush is on.

#include "ImageEngine/ImageEngine.hpp"

namespace kavri {

void ImageEngine::prepareLiquify(const StudioProject& project, const Uuid& layerID, int maxPreviewDimension,
                                 const std::optional<LiquifyStroke>& probe) {
    auto refuse = [this] { liquifyPreparation_.cancel(); };
    if (usesTimeline(project.workspace) || maxPreviewDimension < 1 || maxPreviewDimension > 2560) return refuse();
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < project.layers.size(); ++i)
        if (project.layers[i].id == layerID && project.layers[i].isVisible) {
            target = i;
            break;
        }
    if (!target) return refuse();
    const ImageLayer& layer = project.layers[*target];
    if (layer.liquifyAmount && *layer.liquifyAmount == 0) return refuse();
    for (const ImageLayer& l : project.layers) {
        if (!l.isVisible) continue;
        const Adjustments& a = l.adjustments;
        if (a.skinSmoothing != 0 || a.eyeEnhancement != 0 || a.jawSlimming != 0) return refuse();
        if (l.detailRetouch && l.detailRetouch->hasAdjustments()) return refuse();
        if (l.retouchStrokes && !l.retouchStrokes->empty()) return refuse();
    }
    LiquifyStroke chosen;
    if (probe) chosen = *probe;
    else if (!layer.strokes.empty()) chosen = layer.strokes.back();
    else chosen = LiquifyStroke{{0.49, 0.5}, {0.5, 0.5}, 0.1, 0.5, LiquifyMode::push};
    std::weak_ptr<ImageEngine> weak = weak_from_this();
    liquifyPreparation_.schedule([weak, project, index = *target, chosen, maxPreviewDimension](const auto& isCancelled) {
        if (auto engine = weak.lock()) engine->warmUpLiquify(isCancelled, project, index, chosen, maxPreviewDimension);
    });
}

// Builds the layer's picture once, with the probe appended, through the liquify cache of the
// target layer: the source is decoded into the source cache and the picture before the warps is
// kept as pixels, which is what the first renders of a drag start from. Nothing is compiled
// ahead on this renderer, so further passes with more probes would only repeat the same work.
void ImageEngine::warmUpLiquify(const LiquifyPreparationQueue::IsCancelled& isCancelled, StudioProject project,
                                std::size_t target, const LiquifyStroke& probe, int maxPreviewDimension) {
    if (isCancelled()) return;
    ImageLayer& layer = project.layers.mutableAt(target);
    layer.strokes.push_back(probe);
    CanvasOptions options;
    options.maxPixelSize = maxPreviewDimension;
    options.liquifyLayerID = layer.id;
    try {
        renderCanvas(project, options);
    } catch (const std::exception&) {
        // A preparation that fails ends silently; the preview reports its own errors.
    }
}

}  // namespace kavri
