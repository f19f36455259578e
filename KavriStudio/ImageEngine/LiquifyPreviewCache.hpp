#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ImageEngine/LiquifyEngine.hpp"
#include "Model/Adjustments.hpp"
#include "Platform/Foundation/Uuid.hpp"

namespace kavri {

// Keeps the warp of a prefix of a layer's strokes while the stroke list grows (a drag appends
// strokes), so a render warps at most 32 strokes on top of the kept prefix. The prefix length is
// a multiple of 32; any other change (layer, adjustments, source picture, extent, time, a stroke
// inside the prefix) replaces the entry. One entry per engine; every operation holds the lock.
class LiquifyPreviewCache {
public:
    static constexpr std::size_t kPrefixStep = 32;

    // The picture warped by all strokes: the pixels of applyLiquify(image, strokes, region), the kept
    // prefix stored at half precision (8 bytes a pixel, as the estimate counts).
    // `source` is the layer's source picture, compared by identity (never by content).
    imaging::Image apply(const imaging::Image& image, const imaging::Image& source, const Uuid& layerID,
                         const Adjustments& adjustments, const std::vector<LiquifyStroke>& strokes,
                         LiquifyEngine::SamplingRegion region, double time);
    // Drops the entry; counts a reset when there was one.
    void reset();

    // 2 × the bytes of the extent at 8 bytes per pixel (rows rounded up to 256 bytes) + 1024 per
    // stroke; none for an unusable extent, a side above 16384, more than 8192 strokes or an
    // estimate above 64 MiB (those renders skip the cache).
    static std::optional<std::int64_t> estimate(std::size_t strokeCount, const imaging::Rect& extent);

    int prefixReuseCount() const;
    int resetCount() const;
    // Strokes held by the entry; none without an entry.
    std::optional<std::size_t> entryStrokeCount() const;

private:
    struct Key {
        std::weak_ptr<const imaging::ImageNode> source;  // identity that survives address reuse
        Uuid layerID;
        Adjustments adjustments;
        double time = 0;
        bool localized = true;
        imaging::Rect extent;
    };
    struct Entry {
        Key key;
        std::vector<LiquifyStroke> strokes;  // the prefix rawPrefix holds
        imaging::Image rawPrefix;
        std::int64_t estimatedBytes = 0;
    };
    void resetLocked();
    bool reusable(const Entry& e, const Key& k, const imaging::Image& source, const std::vector<LiquifyStroke>& strokes,
                  std::size_t prefix) const;

    mutable std::mutex lock_;
    std::optional<Entry> entry_;
    int prefixReuseCount_ = 0;
    int resetCount_ = 0;
};

}  // namespace kavri
