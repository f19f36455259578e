#pragma once

#include <cstdint>
#include <vector>

namespace kavri::vision {

// The foreground of an RGB picture (width × height × 3 bytes) by OpenCV's GrabCut, started from a
// rectangle (pixels) that holds the subject and whose outside is background: 255 for foreground
// pixels, 0 for the rest. Empty when the rectangle does not lie inside the picture.
std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations = 4);

}  // namespace kavri::vision
