/*
 * Splits a layer's stroke list into a leading part, whose warped picture is kept between calls,
 * and a tail that is warped afresh each time. apply drops an entry that no longer matches, extends
 * the kept picture to the new prefix length and warps the remaining strokes on top. It holds the
 * lock throughout, warping included, so concurrent calls wait for one another. resetLocked and
 * reusable expect the caller to hold that lock.
 */
#include "ImageEngine/LiquifyPreviewCache.hpp"

#include <cmath>

#include "Platform/Imaging/ImageRenderer.hpp"

namespace kavri {

std::optional<std::int64_t> LiquifyPreviewCache::estimate(std::size_t n, const imaging::Rect& e) {
    if (e.isEmpty() || e.isInfinite() || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.width) ||
        !std::isfinite(e.height))
        return std::nullopt;
    // Checked before the conversions below, so the integer arithmetic cannot overflow.
    if (e.width > 16384 || e.height > 16384 || n > 8192) return std::nullopt;
    std::int64_t rowBytes = std::int64_t(std::ceil(e.width)) * 8;
    // A width of 1000 needs 8000 bytes, rounded up to 8192. With 800 rows and 10 strokes the
    // estimate is 2 × 6,553,600 + 10,240 = 13,117,440.
    rowBytes = (rowBytes + 255) / 256 * 256;
    std::int64_t bytes = rowBytes * std::int64_t(std::ceil(e.height));
    std::int64_t estimate = 2 * bytes + 1024 * std::int64_t(n);
    // 2048 × 2048 reaches the limit exactly with its pixels, so a single stroke already takes it
    // over.
    if (estimate > 67'108'864) return std::nullopt;
    return estimate;
}

void LiquifyPreviewCache::resetLocked() {
    if (entry_) ++resetCount_;
    entry_.reset();
}

void LiquifyPreviewCache::reset() {
    std::lock_guard lock(lock_);
    resetLocked();
}

bool LiquifyPreviewCache::reusable(const Entry& e, const Key& k, const imaging::Image& source,
                                   const std::vector<LiquifyStroke>& strokes, std::size_t prefix) const {
    // A warp cannot be taken back out of the kept picture, so an entry holding 64 strokes is
    // useless once the list needs a prefix of 32. This test also keeps the index below within
    // strokes.
    if (e.strokes.size() > prefix) return false;
    for (std::size_t i = 0; i < e.strokes.size(); ++i)
        if (!(e.strokes[i] == strokes[i])) return false;
    // The weak pointer expires with the old source, so a new picture at the same address does not
    // match.
    auto held = e.key.source.lock();
    if (!held || held.get() != source.node().get()) return false;
    return e.key.layerID == k.layerID && e.key.adjustments == k.adjustments && e.key.time == k.time &&
           e.key.localized == k.localized && e.key.extent == k.extent;
}

imaging::Image LiquifyPreviewCache::apply(const imaging::Image& image, const imaging::Image& source, const Uuid& layerID,
                                          const Adjustments& adjustments, const std::vector<LiquifyStroke>& strokes,
                                          LiquifyEngine::SamplingRegion region, double time) {
    std::lock_guard lock(lock_);
    const std::size_t n = strokes.size();
    std::optional<std::int64_t> bytes = estimate(n, image.extent());
    if (n == 0 || !std::isfinite(time) || !bytes) {
        // Renders that bypass the cache also release the entry, so its pixels do not stay behind
        // unused.
        resetLocked();
        return applyLiquify(image, strokes, region);
    }
    Key key{source.node(), layerID, adjustments, time, region == LiquifyEngine::SamplingRegion::localized, image.extent()};
    // 32 strokes give prefix 0, 33 to 64 give 32, and 65 gives 64. Subtracting 1 first leaves
    // between 1 and 32 strokes for the final warp.
    const std::size_t prefix = (n - 1) / kPrefixStep * kPrefixStep;
    if (entry_) {
        // Counts even while the prefix is empty, as the stored pixels of the unwarped picture are
        // still reused.
        if (reusable(*entry_, key, source, strokes, prefix)) ++prefixReuseCount_;
        else resetLocked();
    }
    // The picture before the warps is kept as pixels: the renders of a drag start from them.
    if (!entry_) entry_ = Entry{key, {}, imaging::materialized(image, imaging::PixelStorage::half), 0};
    // Only the missing strokes are warped: going from 32 to 64 applies strokes 32 to 63 to the
    // kept picture. The stroke list has to follow rawPrefix, because reusable judges the picture
    // by it.
    if (entry_->strokes.size() < prefix) {
        std::vector<LiquifyStroke> more(strokes.begin() + std::ptrdiff_t(entry_->strokes.size()), strokes.begin() + std::ptrdiff_t(prefix));
        entry_->rawPrefix = applyLiquify(entry_->rawPrefix, more, region);
        entry_->strokes.assign(strokes.begin(), strokes.begin() + std::ptrdiff_t(prefix));
    }
    entry_->estimatedBytes = *bytes;
    std::vector<LiquifyStroke> rest(strokes.begin() + std::ptrdiff_t(prefix), strokes.end());
    return applyLiquify(entry_->rawPrefix, rest, region);
}

int LiquifyPreviewCache::prefixReuseCount() const {
    std::lock_guard lock(lock_);
    return prefixReuseCount_;
}

int LiquifyPreviewCache::resetCount() const {
    std::lock_guard lock(lock_);
    return resetCount_;
}

std::optional<std::size_t> LiquifyPreviewCache::entryStrokeCount() const {
    std::lock_guard lock(lock_);
    if (!entry_) return std::nullopt;
    return entry_->strokes.size();
}

}  // namespace kavri
