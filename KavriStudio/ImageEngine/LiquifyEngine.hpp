#pragma once

#include <optional>
#include <vector>

#include "Model/LiquifyStroke.hpp"
#include "Platform/Imaging/Image.hpp"

namespace kavri {

// The liquify brush: each stroke moves the picture inside a disc around its start point.
// Stroke positions are fractions of the picture measured from its left and bottom edges (as the
// canvas records them); the engine's pictures run downwards, so y is flipped when it becomes a
// pixel position.
struct LiquifyEngine {
    // localized: a warp reads only what it can move; conservative: its whole output area grown
    // by the brush radius.
    enum class SamplingRegion { localized, conservative };

    // One stroke in pixels of the current picture.
    struct Parameters {
        Point center;
        Point delta;  // the push movement, at most 0.45 of the radius
        double radius = 0;     // at least 0.1 pixel
        double strength = 0;   // at most 1
        int mode = 0;          // 0 push, 1 expand, 2 pinch
        imaging::Rect extent;
    };

    // None unless the extent is usable and every value finite, with radius and strength above 0.
    static std::optional<Parameters> strokeParameters(const LiquifyStroke& stroke, const imaging::Rect& extent);
    // The rectangle of the input the warp reads to produce `output`.
    static imaging::Rect regionOfInterest(const Parameters& p, SamplingRegion region, const imaging::Rect& output);
    // The brush kernel: where the picture is sampled for a destination point. With d = p − centre
    // and r = |d| ÷ radius, weight = max(0, 1 − r²)² × strength; push samples p − delta × weight,
    // expand p − d × 0.35 × weight and pinch p + d × 0.35 × weight.
    static Point sourcePoint(const Parameters& p, Point destination);
};

// The picture warped by every stroke in order, each against the previous result clamped to its
// extent; the picture itself when no stroke applies. The warped pixels are computed at once
// (one pass over the picture, then only the discs of the strokes), so a caller that keeps the
// result keeps pixels, not a chain of warps.
imaging::Image applyLiquify(const imaging::Image& image, const std::vector<LiquifyStroke>& strokes,
                            LiquifyEngine::SamplingRegion region);

}  // namespace kavri
