#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Foundation/LruCache.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// Rendered results of the adjustment chain's neighbourhood filter, kept for the picture and the
// settings up to it. While a slider after the filter is dragged, every frame reads the kept pixels
// instead of filtering again; a slider before it changes the settings and so the key.
//
// A result is only rendered and kept when a picture comes again with the settings of its previous
// render: a picture rendered once (a video frame, an export) keeps streaming through the filter tile
// by tile and costs nothing extra. Pictures are told apart by their image node, which is never
// changed once built; an entry whose picture is gone no longer matches. Thread-safe.
class AdjustmentStageCache {
public:
    AdjustmentStageCache(std::size_t countLimit, std::size_t costLimit)
        : results_(countLimit, costLimit), seen_(kSeenLimit) {}

    // The stage for `input` and `settings`: kept pixels when there are some, otherwise `make()`,
    // rendered whole and kept when the input's previous render had these settings.
    imaging::Image stage(const imaging::Image& input, const std::string& settings, const std::function<imaging::Image()>& make);

    std::size_t count() const { return results_.count(); }
    void clear() {
        results_.clear();
        seen_.clear();
    }

private:
    static constexpr std::size_t kSeenLimit = 16;
    struct Kept {
        std::weak_ptr<const imaging::ImageNode> input;
        imaging::Image result;
    };
    struct Seen {
        std::weak_ptr<const imaging::ImageNode> input;
        std::string settings;
    };
    LruCache<std::string, Kept> results_;
    LruCache<std::string, Seen> seen_;  // each picture's last settings, by its node's address
};

}  // namespace kavri
