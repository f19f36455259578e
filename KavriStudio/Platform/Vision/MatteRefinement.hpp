#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kavri::vision {

// A matte enlarged from a coarse answer, given at the picture's size, with edges that follow the
// picture's own: a colour guided filter of `radius` picture pixels (regularisation on 0…1 colour)
// pulls each transition onto the nearest colour edge, so a network's 256 × 256 answer does not
// step in blocks on a large frame. `rgb` is width × height × 3 bytes; values stay 0…1. The matte
// is refined in place, and left as it is when the sizes do not match.
void refineMatte(std::vector<float>& matte, const std::vector<std::uint8_t>& rgb, int width, int height, int radius);

// The radius for a coarse matte enlarged by `scale`: twice the enlargement, at least 2.
int matteRefinementRadius(double scale);

// One 8-connected region of the pixels at or above a threshold: its pixel count, the mean of its
// values and its bounds (inclusive, in pixels).
struct MatteRegion {
    std::size_t area = 0;
    double meanValue = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The regions of a width × height plane; `labels` holds 0 outside every region and i + 1 inside
// regions[i].
struct MatteRegions {
    std::vector<int> labels;
    std::vector<MatteRegion> regions;
};
MatteRegions matteRegions(const std::vector<float>& values, int width, int height, float threshold = 0.5f);

}  // namespace kavri::vision
