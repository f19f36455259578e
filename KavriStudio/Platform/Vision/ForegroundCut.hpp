#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace kavri::vision {

// The foreground of an RGB picture (width × height × 3 bytes) by OpenCV's GrabCut, started from a
// rectangle (pixels) that holds the subject and whose outside is background: 255 for foreground
// pixels, 0 for the rest. At most `iterations` rounds; the cut stops earlier once a round moves
// fewer than one pixel in a thousand between foreground and background. A picture at least 96
// pixels on each side is cut halved first, and its cut at its own size starts from that answer
// (at most two rounds more): a round costs more than in proportion to the pixels, and the first
// rounds from the rectangle move most of the cut. The same picture gets
// the same cut every time, on any thread. Empty when the rectangle does not lie inside the
// picture, or when `stop` (if given) is set before a round: a cut made in case it is needed is
// given up between rounds once it is not.
std::vector<std::uint8_t> grabCutForeground(const std::vector<std::uint8_t>& rgb, int width, int height, int rectX, int rectY,
                                            int rectWidth, int rectHeight, int iterations = 4,
                                            const std::atomic<bool>* stop = nullptr);

// The background that reaches the picture's edge without crossing an edge of its own: 255 for the
// pixels joined to the outermost rows and columns by steps of at most `tolerance` levels per
// channel between neighbours (after a slight blur against noise), 0 for the rest. A sky that
// brightens smoothly towards the middle is background through and through; a subject's outline
// stops the fill.
std::vector<std::uint8_t> edgeConnectedBackground(const std::vector<std::uint8_t>& rgb, int width, int height, int tolerance);

}  // namespace kavri::vision
