#include "ImageEngine/AdjustmentStageCache.hpp"

#include <cstdio>

#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

using imaging::Image;

Image AdjustmentStageCache::stage(const Image& input, const std::string& settings, const std::function<Image()>& make) {
    const std::shared_ptr<const imaging::ImageNode>& node = input.node();
    char address[32];
    std::snprintf(address, sizeof address, "%p|", static_cast<const void*>(node.get()));
    const std::string key = address + settings;
    // A node freed and another built at its address leaves the old entry expired, never matching.
    if (std::optional<Kept> kept = results_.get(key); kept && kept->input.lock() == node) return kept->result;
    Image result = make();
    // Kept only when this picture's previous render had the same settings: a slider after the filter
    // is moving. While a slider before it moves, every render differs from the one before.
    std::optional<Seen> before = seen_.get(address);
    if (!before || before->input.lock() != node || before->settings != settings) {
        seen_.insert(address, Seen{node, settings});
        return result;
    }
    const imaging::Rect e = result.extent();
    if (e.isEmpty() || e.isInfinite()) return result;
    const imaging::PixelRect rect = imaging::PixelRect::enclosing(e);
    const std::size_t cost = std::size_t(rect.area()) * sizeof(imaging::Color);
    if (cost > results_.totalCostLimit()) return result;
    // Rendered over the same rectangle and strips as a render of the whole picture, so the kept
    // pixels are those that render would have computed.
    Image rendered = imaging::materialized(result);
    seen_.remove(address);
    results_.insert(key, Kept{node, rendered}, cost);
    return rendered;
}

}  // namespace kavri
