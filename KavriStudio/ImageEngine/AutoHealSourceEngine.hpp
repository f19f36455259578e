#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/ImageContext.hpp"
#include "Retouch/RetouchStroke.hpp"

namespace kavri {

// Finds a source patch for heal, clone and reflection strokes that ask for one: the photo is
// rendered once into a small float atlas, the retouched spots are marked in a summed-area table,
// and candidates on four rings around each spot are scored by colour statistics.
class AutoHealSourceEngine {
public:
    using Colour = std::array<double, 3>;  // red, green, blue, not premultiplied

    // The picture at most 512 pixels on its longer side: premultiplied linear Display P3 floats,
    // 4 per pixel. Row r holds the picture's row r counted up from its bottom edge, so a stroke's
    // normalised position (x, y up from the bottom) lies at (x × width, y × height).
    struct Atlas {
        int width = 1;
        int height = 1;
        std::vector<float> pixels;

        struct MaskTable {
            int width = 0;
            int height = 0;
            std::vector<std::int32_t> sums;  // (width + 1) × (height + 1): masked pixels left of and below each corner
            std::int32_t at(int column, int row) const { return sums[std::size_t(row) * (width + 1) + column]; }
        };
        struct SourceMatch {
            double x = 0, y = 0;  // the source centre, normalised like the stroke
            Colour sourceMean;    // the mean colour of the source patch
            Colour ringMean;      // the mean colour around the spot
        };

        // The spots of heal, clone and reflection strokes, each grown by 15 %.
        MaskTable spotMask(const std::vector<RetouchStroke>& strokes) const;
        // The best candidate on rings 2.6, 3.8, 5.4 and 7.5 spot radii away, or none.
        std::optional<SourceMatch> findSourcePatch(const RetouchStroke& stroke, const MaskTable& mask) const;
        // One pixel's colour at atlas position (x, y); none outside, or where alpha is 0.9 or less.
        std::optional<Colour> sample(double x, double y) const;
        // 16 samples on a circle; none as soon as one is none.
        std::optional<std::array<Colour, 16>> ringSamples(double cx, double cy, double r) const;
        // 13 samples on a disc (a 5 × 5 grid at 0.4 r steps, inside radius 2 steps).
        std::optional<std::array<Colour, 13>> discSamples(double cx, double cy, double r) const;
    };

    static constexpr std::size_t kCacheCountLimit = 2;
    static constexpr std::size_t kCacheCostLimit = 8'388'608;

    // The atlas of `image`, cached when both an identity picture and a key text are given: a later
    // request with the same identity (the same picture object, still alive), key and extent gets
    // the same atlas without rendering. None for an unusable extent.
    std::shared_ptr<const Atlas> atlas(const imaging::Image& image, const imaging::ImageContext& context,
                                       const std::optional<imaging::Image>& identity, const std::optional<std::string>& key);
    // Whether the rectangle (atlas pixels) holds a masked pixel.
    static bool maskHasPixels(const Atlas::MaskTable& mask, double x, double y, double width, double height);
    // Atlases actually rendered (cache hits do not count).
    int renderCount() const;

private:
    struct Entry {
        std::weak_ptr<const imaging::ImageNode> source;  // compared by identity; survives address reuse
        std::shared_ptr<const Atlas> atlas;
    };
    mutable std::mutex lock_;  // the cache, the count and the render
    LruCache<std::string, Entry> cache_{kCacheCountLimit, kCacheCostLimit};
    int renderCount_ = 0;
};

}  // namespace kavri
