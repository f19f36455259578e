/*
 * Runs one picture through a graph of colour nodes. Rendering first gets the evaluation order from
 * the graph's validation, then readies an engine for each enabled correction node, and only then
 * walks the order, storing every node's image for the nodes after it. Grades are computed in the
 * engine's working space and brought back to the picture's space. Engines live on between calls,
 * while node images last for one call.
 */
#include "VideoEngine/VideoColorGraphRenderer.hpp"

#include <unordered_map>

#include "Platform/Imaging/Compositing.hpp"

namespace kavri::videoengine {

imaging::Image weightedColorMix(const std::vector<std::pair<imaging::Image, double>>& inputs,
                                const imaging::Rect& extent) {
    std::optional<imaging::Image> accumulated;
    double total = 0;
    for (const auto& [image, weight] : inputs) {
        // Written as a negation so that a NaN weight is skipped along with zero and negative ones.
        if (!(weight > 0)) continue;
        if (!accumulated) {
            // The first weighted image is taken unscaled, so a mix with a single usable input
            // returns that input whatever its weight.
            accumulated = image;
            total = weight;
            continue;
        }
        // a·w + b·(1 − w) with w the share of what came before: the running mean stays exact.
        const float share = static_cast<float>(total / (total + weight));
        // With weights 1, 1 and 2 the shares are 1/2 and then 2/4, which leaves the images at 1/4,
        // 1/4 and 1/2.
        accumulated = imaging::mapPixels2(
            *accumulated, image,
            [share](imaging::Color a, imaging::Color b) { return a * share + b * (1.0f - share); }, extent);
        // Added only after the blend, since the share needs the weight of the earlier images
        // alone.
        total += weight;
    }
    // An empty list ends here too, as does one whose weights are all zero.
    if (!accumulated) throw StudioError(kParallelMixFailedMessage);
    return accumulated->cropped(extent);
}

VideoColorGraphRenderer::MaskRenderer nodeMaskRenderer(const MaskEngine& masks, imaging::ColorSpace pictureSpace) {
    return [&masks, pictureSpace](const LayerMask& mask, const imaging::Image& source, std::optional<double> time,
                                  const std::map<Uuid, imaging::Image>& mattes, const imaging::Rect& extent) {
        const imaging::Image crossed = imaging::convertFromWorkingSpace(source, pictureSpace, masks.workingColorSpace());
        const MaskEngine::AutomaticMattes byComponent(mattes.begin(), mattes.end());
        return masks.maskImage(mask, crossed, time, byComponent, extent);
    };
}

VideoColorGraphRenderer::VideoColorGraphRenderer(EngineMaker makeEngine, MaskRenderer masks)
    : makeEngine_(std::move(makeEngine)), masks_(std::move(masks)) {
    // Filling in the default here means `render` can call the maker untested. The mask renderer
    // gets no default and may stay empty.
    if (!makeEngine_) makeEngine_ = [] { return ImageEngine::make(); };
}

imaging::Image VideoColorGraphRenderer::render(const imaging::Image& image, const VideoColorGraph& graph,
                                               std::optional<double> maskTime,
                                               const std::map<Uuid, imaging::Image>& automaticMattes,
                                               double frameTime, imaging::ColorSpace pictureSpace) {
    // Validation comes before the enabled test, so a broken graph throws even while it is switched
    // off.
    const std::vector<Uuid> order = graph.validated();
    // A disabled graph returns before the clean-up below, so its engines are still there when it
    // is switched on again.
    if (!graph.isEnabled) return image;

    std::unordered_map<Uuid, const VideoColorNode*> nodes;
    for (const VideoColorNode& node : graph.nodes) nodes.emplace(node.id, &node);
    // Goes by presence in the graph, not by the enabled flag: a node that is merely disabled keeps
    // its engine, a removed one loses it.
    std::erase_if(engines_, [&](const auto& entry) { return !nodes.count(entry.first); });

    const auto grades = [](const VideoColorNode& node) {
        return node.kind == VideoColorNodeKind::correction && node.isEnabled;
    };
    // Every enabled correction node gets its engine and has its adjustments (its LUT among them)
    // checked before anything is drawn, whether or not it feeds the output.
    for (const Uuid& id : order) {
        const VideoColorNode& node = *nodes.at(id);
        if (!grades(node)) continue;
        auto& engine = engines_[id];
        if (!engine) engine = makeEngine_();
        engine->validateAdjustments(node.adjustments);
        // Refusing here guarantees that the mask call in the second loop never meets an empty
        // function.
        if (node.mask && node.mask->isEnabled && !masks_) throw StudioError(kNodeMaskUnsupportedMessage);
    }

    const imaging::Rect extent = image.extent();
    std::unordered_map<Uuid, imaging::Image> results;
    for (const Uuid& id : order) {
        const VideoColorNode& node = *nodes.at(id);
        // Relies on the order placing a node after its inputs; otherwise `at` would throw.
        const auto input = [&](std::size_t i) { return results.at(node.inputs[i].nodeID); };
        switch (node.kind) {
            case VideoColorNodeKind::source:
                results[id] = image;
                break;
            case VideoColorNodeKind::correction: {
                const imaging::Image picture = input(0);
                // A disabled correction must leave before the engine lookup, because the loop
                // above makes no engine for it.
                if (!node.isEnabled) {
                    results[id] = picture;
                    break;
                }
                ImageEngine& engine = *engines_.at(id);
                const imaging::ColorSpace engineSpace = engine.context().workingColorSpace();
                const imaging::Image crossed = imaging::convertFromWorkingSpace(picture, pictureSpace, engineSpace);
                const imaging::Image graded = imaging::convertToWorkingSpace(
                    engine.applyAdjustments(crossed, node.adjustments, {}, std::nullopt, frameTime), engineSpace,
                    pictureSpace);
                if (node.mask && node.mask->isEnabled) {
                    const imaging::Rect area = picture.extent();
                    // The mask is read from the node's input rather than the graded result, so
                    // changing the grade does not shift the area a colour range selects.
                    const imaging::Image coverage = masks_(*node.mask, picture, maskTime, automaticMattes, area);
                    results[id] = imaging::blendedWithMask(graded, picture, coverage).cropped(area);
                } else {
                    results[id] = graded;
                }
                break;
            }
            case VideoColorNodeKind::parallel: {
                // A disabled mix passes on its first input and ignores the weights, even if that
                // input's weight is zero.
                if (!node.isEnabled) {
                    results[id] = input(0);
                    break;
                }
                std::vector<std::pair<imaging::Image, double>> weighted;
                // Weights need not add up to 1: inputs weighted 3 and 1 contribute 75% and 25%.
                for (std::size_t i = 0; i < node.inputs.size(); ++i) weighted.emplace_back(input(i), node.inputs[i].weight);
                results[id] = weightedColorMix(weighted, extent);
                break;
            }
            case VideoColorNodeKind::output:
                results[id] = input(0);
                break;
        }
    }
    // Every node in the order has been evaluated, but only the output node's image leaves. The
    // crop also trims an unmasked grade that reaches past the input's extent.
    return results.at(graph.outputID).cropped(extent);
}

}  // namespace kavri::videoengine
