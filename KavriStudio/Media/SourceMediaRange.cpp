/*
 * Checks a range against its asset and throws one StudioError for any failed condition.
 */
#include "Media/SourceMediaRange.hpp"

#include <cmath>

namespace kavri {

void SourceMediaRange::validated(const MediaAsset& asset) const {
    const bool timed = asset.kind == MediaKind::video || asset.kind == MediaKind::audio;
    // NaN and infinity are tested explicitly, because an infinite duration would accept any finite
    // end.
    const bool ok = timed && std::isfinite(start) && std::isfinite(end) && start >= 0 && end > start &&
                    std::isfinite(asset.duration) && end <= asset.duration + kSourceRangeEndTolerance;
    if (!ok) throw StudioError(kSourceRangeMessage);
}

}  // namespace kavri
