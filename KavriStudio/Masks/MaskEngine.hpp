#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Masks/LayerMask.hpp"
#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/ColorSpace.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// Turns masks into coverage pictures and applies them. A coverage picture is grey: red, green
// and blue carry 0 where the mask does not act and 1 where it acts fully, alpha is 1. Results are
// lazy image graphs over the rectangle asked for; nothing is computed until the caller renders.
//
// Every renderer owns its engine. An engine keeps the last mask pictures it built (keyed by
// everything that shapes them) and the decoded raster selections (by digest); both caches are
// locked, so one engine may serve several threads.
class MaskEngine {
public:
    // Automatic per-frame mattes of a clip, by the id of the component they belong to.
    using AutomaticMattes = std::unordered_map<Uuid, imaging::Image>;
    // Texture, clarity and vibrance on a picture (the image engine's local detail).
    using LocalDetailRenderer = std::function<imaging::Image(const imaging::Image&, double texture, double clarity, double vibrance)>;

    static constexpr std::size_t kCachedMasks = 24;
    static constexpr std::size_t kRasterPixelBudget = 33'554'432;

    // Pictures handed in hold linear values of workingSpace. Without a local detail renderer,
    // masks' texture, clarity and vibrance are left out.
    explicit MaskEngine(imaging::ColorSpace workingSpace = imaging::ColorSpace::extendedLinearDisplayP3,
                        LocalDetailRenderer localDetail = {});
    MaskEngine(const MaskEngine&) = delete;
    MaskEngine& operator=(const MaskEngine&) = delete;

    // The coverage of a mask over extent. `source` is the picture under the mask (needed by
    // colour and luminance ranges only); `time` is the mask clock of a clip or colour node (none
    // for photos). Never fails: an unusable extent or invalid mask gives black over the extent;
    // so does an enabled range component without a source. An enabled automatic component
    // without its matte selects nothing while the other components draw (a mask of such
    // components alone gives black); a component that cannot be drawn is skipped.
    imaging::Image maskImage(const LayerMask& mask, const std::optional<imaging::Image>& source,
                             std::optional<double> time, const AutomaticMattes& mattes, const imaging::Rect& extent) const;
    // The coverage of one shape or raster component before its inversion and opacity, or none.
    std::optional<imaging::Image> componentImage(const MaskComponent& component, const imaging::Rect& extent) const;
    // Text equal exactly when everything that shapes an (evaluated) mask's picture is equal.
    static std::optional<std::string> cacheKey(const LayerMask& evaluated, const imaging::Rect& extent);
    static bool isRenderableExtent(const imaging::Rect& extent);
    // A translucent red where the mask acts, clear elsewhere.
    imaging::Image overlayImage(const LayerMask& mask, const std::optional<imaging::Image>& source, const imaging::Rect& extent) const;

    // Applies an owner's masks in order: an adjustment mask adjusts the picture inside itself, a
    // visibility mask cuts it (what it leaves out keeps 1 − density of its visibility). Disabled
    // and invalid masks are skipped; range components judge the unadjusted input.
    imaging::Image applyMasks(const imaging::Image& image, const std::vector<LayerMask>& masks,
                              std::optional<double> time = std::nullopt, const AutomaticMattes& mattes = {}) const;
    // The whole picture with one adjustment set applied everywhere.
    imaging::Image adjustedImage(const imaging::Image& image, const MaskAdjustments& adjustments) const;
    // foreground where mask is 1, background where it is 0, mixed in between; over the
    // background's extent.
    static imaging::Image blendThroughMask(const imaging::Image& foreground, const imaging::Image& background,
                                           const imaging::Image& mask);

    imaging::ColorSpace workingColorSpace() const { return workingSpace_; }

private:
    std::optional<imaging::Image> rasterImage(const MaskRaster& raster) const;

    imaging::ColorSpace workingSpace_;
    LocalDetailRenderer localDetail_;
    mutable LruCache<std::string, imaging::Image> cache_{kCachedMasks};
    mutable LruCache<std::string, imaging::Image> rasterCache_{0, kRasterPixelBudget};
};

}  // namespace kavri
